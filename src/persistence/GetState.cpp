/*
 * Builds the JSON state of a diagram for saving. _get_state walks the registries one element kind
 * at a time, combines record values with texts read from the canvas, and adds the file's header
 * data and field settings. Numbers pass through json_number, which keeps them within the range the
 * file format accepts, and diagram_to_text turns the finished state into the file's text. Members
 * are written in the order they are assigned, because ordered_json keeps insertion order, so
 * moving an assignment changes the file layout.
 */
#include "elements/BoxTypes.h"
#include "fields/FieldJson.h"
#include "fields/FieldMerge.h"
#include "persistence/FileFormat.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quom {

namespace {

// Written word for word into every file as meta_features. Neighbouring literals without a comma
// between them join into one entry, so a lost or added comma changes the number of entries.
const char* const META_FEATURES[] = {
    "vorhandene Elemente:- Kästchen (Wertstrom-Überschrift, Kunde/liefernat, Produktion, Logistik, Steuerung, "
    "Verwaltung, Problem, Hinweis/Frage, Wertstrom-Informationen)",
    "- Rauten (Material-Symbole, Informations-Symbole)",
    "- Verbinder (Push-Materialfluss, Pull-Materialfluss, Push, Infofluss, Pull-Infofluss, Kästchenverbinder, "
    "Knotenpunt)",
    "- Marker (Schrittmaxcher, Zeitspreizung, Wartezeit, Engpass, Priorität)",
    "- Bereiche (Rahmen, Swimlanes)",
    "- Durchlaufzeiten-Menander (Meanderbogen oben, Meanderbogen unten, DLZ-Summenkästchen)",
    "vorhanden Funktionen:",
    "- Elemente im Wertstrombereich erstellen",
    "- Verbinder-Dots könnnen an Kästchen-Ports und Verbinder-Ports andocken und wandern beim Verschieben mit",
    "- Größe von Rahmen, Swimlanes und Meandern einstellbar",
    "- Texte und Symbole editierbar",
    "- Textefelder in Kästchen gezielt ausblendbar (nie, immer, wenn nichtgefüllt)",
    "- Wertstrombereiche in 4 Richtungen in 400 Pixel-Sprüngen erweiterbar",
    "- Swimmlane-Rechtecke schweben über allen anderen Elementen und bleiben beim horizontalen Scrollen immer am "
    "linken Rand",
    "- alles unter ZOOM bearbeitbar",
    "- Elemente mit 'Gummiband-Rechteck' und STRG-Taste für gemeinsames Verschieben gruppierbar",
    "- Speichern, Speichern unter, Datei Öffnen zur Weiterbearbetung, Speichern als PNG und Warnhinweise vor dem "
    "Schließen eingerichtet",
    "- Hinweise zur Bedienung, zu Nutzungsbedingungen, zum Datenschutz und zum Warum-Wozu-Weshalb als PDF ergänzt",
    "- Anzeige der Textfelddaten und Export der Textfelddaten in EXCEL-Format ergänzt",
};

// An empty optional becomes an explicit null, so the member is present in the file either way.
template <class T>
ordered_json opt(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

}  // namespace

// Examples: 40.0 is written as 40, 12.5 stays 12.5, 5.0e9 is cut to 1000000000, and NaN or
// infinity becomes 0.
ordered_json json_number(double value) {
    // Held to what the reader takes, so every file the program writes opens
    // again; no gesture moves an element this far.
    value = std::isfinite(value) ? std::clamp(value, -MAX_FILE_COORDINATE, MAX_FILE_COORDINATE) : 0.0;
    // After the clamp a whole number always fits a long long exactly, so the cast loses nothing.
    // Negative zero passes the test as well and is written as 0.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15)
        return ordered_json(static_cast<long long>(value));
    return ordered_json(value);
}

std::string diagram_to_text(const ordered_json& state) {
    // Text with invalid UTF-8 is written with replacement characters. The default handler would
    // throw and the diagram could not be saved.
    return state.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// Collects the element arrays first and puts the state together at the end, in file order. Texts
// edited on the canvas are read from their text items, so those items must still exist when this
// runs.
ordered_json ValueStreamTool::_get_state() {
    // An element without the text item gives an empty string, not null.
    auto text_of = [&](std::optional<ItemId> item) { return item ? canvas.text(*item) : std::string(); };

    // The array follows the iteration order of the registry, as do the arrays of the other element
    // kinds below.
    ordered_json boxes = ordered_json::array();
    for (const auto& [key, b] : reg.boxes) {
        ordered_json r;
        r["id"] = b.id;
        r["type"] = b.type;
        r["log_x"] = json_number(b.log_x);
        r["log_y"] = json_number(b.log_y);
        // Circle boxes have a radius in place of a width and height. The two size members are
        // still written, as null, and field_values is an empty object for them.
        const bool circle = is_circlebox_type(b.type);
        r["log_width"] = circle ? ordered_json(nullptr) : json_number(b.log_width);
        r["log_height"] = circle ? ordered_json(nullptr) : json_number(b.log_height);
        r["data"] = field_text_map_to_json(b.data);
        r["field_values"] = circle ? ordered_json::object() : field_text_map_to_json(b.field_values);
        // Only circle boxes get this member; 20 stands in when the record has no radius.
        if (circle) r["log_radius_circlebox"] = json_number(b.log_radius_circlebox.value_or(20));
        // Other boxes do not get the fixation members at all, whereas a free marker has them with
        // null targets.
        if (circle && is_marker_type(b.type)) {
            r["is_marker_fixated"] = b.is_marker_fixated;
            r["fixated_target_type"] = opt(b.fixated_target_type);
            r["fixated_target_id"] = opt(b.fixated_target_id);
            r["fixpoint_key"] = opt(b.fixpoint_key);
            // For a connector target, fixated_target_id is the registry key, a canvas item id. The
            // connector's own id is looked up and written beside it, because that is the id the
            // connector carries in the file. For other targets, or a connector no longer
            // registered, this stays null.
            ordered_json persistent = nullptr;
            if (b.fixated_target_type == std::string("connection") && b.fixated_target_id)
                if (const ConnectionRecord* c = reg.connections.find(static_cast<ItemId>(*b.fixated_target_id)))
                    persistent = c->id;
            r["fixated_target_persistent_id"] = persistent;
        }
        boxes.push_back(std::move(r));
    }

    ordered_json rhombs = ordered_json::array();
    for (const auto& [id, r] : reg.rhombs) {
        ordered_json o;
        o["dict_rhomb_id"] = r.dict_rhomb_id;
        o["dict_rhomb_type"] = r.dict_rhomb_type;
        o["dict_rhomb_log_x"] = json_number(r.dict_rhomb_log_x);
        o["dict_rhomb_log_y"] = json_number(r.dict_rhomb_log_y);
        o["dict_rhomb_log_size"] = json_number(r.dict_rhomb_log_size);
        o["dict_rhomb_symbol_key"] = r.dict_rhomb_symbol_key;
        // The record holds only the item id of the label, so the wording comes from the canvas.
        o["dict_rhomb_label_text"] = canvas.text(r.dict_rhomb_label_text_id);
        rhombs.push_back(std::move(o));
    }

    // Connector and rhomb pairs come from the port item an end is docked on.
    // Indexed once, so writing stays linear; the first owner found wins, the
    // connectors before the rhombs.
    struct PortOwner {
        // True for a connector, false for a rhomb. `id` is the owner's id as written to the file,
        // and `index` is the port's place in the owner's list, counted from 0.
        bool connector;
        long long id;
        std::ptrdiff_t index;
    };
    // emplace leaves an existing entry alone, which is what makes the first owner win. The
    // connector loop must therefore stay before the rhomb loop. As an example, item 57 as the
    // second port of connector 4 is stored as {true, 4, 1}.
    std::unordered_map<ItemId, PortOwner> port_owners;
    for (const auto& [line, c] : reg.connections)
        for (std::size_t i = 0; i < c.conn_ports.size(); ++i)
            port_owners.emplace(c.conn_ports[i], PortOwner{true, c.id, static_cast<std::ptrdiff_t>(i)});
    for (const auto& [id, r] : reg.rhombs)
        for (std::size_t i = 0; i < r.dict_rhomb_ports.size(); ++i)
            port_owners.emplace(r.dict_rhomb_ports[i], PortOwner{false, r.dict_rhomb_id, static_cast<std::ptrdiff_t>(i)});
    // Fills one pair at most and leaves the other null, since a port has a single owner in the
    // map. With item 57 owned by connector 4 at index 1, conn_id becomes 4, conn_index 1, and both
    // rhomb values stay null. An end that is not docked, or is docked on a port of neither kind,
    // gives four nulls.
    auto port_pairs = [&](std::optional<ItemId> port, ordered_json& conn_id, ordered_json& conn_index,
                          ordered_json& rhomb_id, ordered_json& rhomb_index) {
        conn_id = conn_index = rhomb_id = rhomb_index = nullptr;
        if (!port) return;
        const auto it = port_owners.find(*port);
        if (it == port_owners.end()) return;
        (it->second.connector ? conn_id : rhomb_id) = it->second.id;
        (it->second.connector ? conn_index : rhomb_index) = it->second.index;
    };
    ordered_json connections = ordered_json::array();
    for (const auto& [line, c] : reg.connections) {
        ordered_json o;
        o["id"] = c.id;
        o["type"] = c.type;
        o["label"] = "";
        o["symbol_key"] = c.symbol_key;
        o["log_x1"] = json_number(c.log_x1);
        o["log_y1"] = json_number(c.log_y1);
        o["log_x2"] = json_number(c.log_x2);
        o["log_y2"] = json_number(c.log_y2);
        // 25 is written when the record has no radius of its own.
        o["circle_radius_log"] = json_number(c.circle_radius_log.value_or(25));
        o["top_text"] = text_of(c.top_text);
        o["fifo_text"] = text_of(c.fifo_text);
        o["menge_text"] = text_of(c.menge_text);
        o["häufigkeit_text"] = text_of(c.haeufigkeit_text);
        // Docking on a box is taken straight from the record; only docking on connectors and
        // rhombs needs the port lookup below.
        o["start_box_id"] = opt(c.start_box_id);
        o["start_port_index"] = opt(c.start_port_index);
        o["end_box_id"] = opt(c.end_box_id);
        o["end_port_index"] = opt(c.end_port_index);
        // Names read as start or end, then connector or rhomb, with a trailing i for the port
        // index. They are collected first because the file lists both connector pairs before the
        // rhomb pairs, while each lookup yields one end at a time.
        ordered_json sc, sci, sr, sri, ec, eci, er, eri;
        port_pairs(c.start_port, sc, sci, sr, sri);
        port_pairs(c.end_port, ec, eci, er, eri);
        o["start_conn_id"] = sc;
        o["start_conn_port_index"] = sci;
        o["end_conn_id"] = ec;
        o["end_conn_port_index"] = eci;
        o["start_rhomb_id"] = sr;
        o["start_rhomb_port_index"] = sri;
        o["end_rhomb_id"] = er;
        o["end_rhomb_port_index"] = eri;
        connections.push_back(std::move(o));
    }

    ordered_json frames = ordered_json::array();
    for (const auto& [key, f] : reg.frames) {
        ordered_json o;
        o["id"] = f.id;
        o["log_x"] = json_number(f.log_x);
        o["log_y"] = json_number(f.log_y);
        o["log_width"] = json_number(f.log_width);
        o["log_height"] = json_number(f.log_height);
        // Frame titles come from the canvas item, unlike the swimlane texts below, which are kept
        // in the record.
        o["title"] = canvas.text(f.frame_text_id);
        frames.push_back(std::move(o));
    }

    ordered_json swimlanes = ordered_json::array();
    for (const auto& [id, s] : reg.swimlanes) {
        ordered_json o;
        o["dict_swimlane_id"] = s.dict_swimlane_id;
        o["dict_swimlane_log_x"] = json_number(s.dict_swimlane_log_x);
        o["dict_swimlane_log_y"] = json_number(s.dict_swimlane_log_y);
        o["dict_swimlane_log_width"] = json_number(s.dict_swimlane_log_width);
        o["dict_swimlane_log_height"] = json_number(s.dict_swimlane_log_height);
        o["dict_swimlane_text"] = s.dict_swimlane_text;
        swimlanes.push_back(std::move(o));
    }

    ordered_json meanders = ordered_json::array();
    for (const auto& [id, m] : reg.meanders) {
        ordered_json o;
        o["dict_meander_id"] = m.dict_meander_id;
        o["dict_meander_type"] = m.dict_meander_type;
        o["dict_meander_log_x1"] = json_number(m.dict_meander_log_x1);
        o["dict_meander_log_y1"] = json_number(m.dict_meander_log_y1);
        o["dict_meander_log_x2"] = json_number(m.dict_meander_log_x2);
        o["dict_meander_log_y2"] = json_number(m.dict_meander_log_y2);
        // Read from the canvas like the frame titles, so the file gets the text as it is
        // displayed.
        o["dict_meander_text"] = canvas.text(m.dict_meander_text_id);
        meanders.push_back(std::move(o));
    }

    ordered_json sums = ordered_json::array();
    for (const auto& [id, m] : reg.meander_sums) {
        ordered_json o;
        o["id"] = m.id;
        o["log_x"] = json_number(m.log_x);
        o["log_y"] = json_number(m.log_y);
        o["log_width"] = json_number(m.log_width);
        o["log_height"] = json_number(m.log_height);
        o["title"] = canvas.text(m.title);
        // The five names serve both as keys in the file and as arguments to
        // meander_sum_field_text, so renaming one changes the file format as well as the lookup.
        ordered_json f = ordered_json::object();
        for (const char* name : {"left_top", "left_bottom", "mid", "right_top", "right_bottom"})
            f[name] = meander_sum_field_text(m.id, name);
        o["fields"] = std::move(f);
        // Manual values, automatic values and display modes are all saved side by side; no choice
        // between them is made here.
        o["manual_top_value"] = m.manual_top_value;
        o["manual_bottom_value"] = m.manual_bottom_value;
        o["auto_top_value"] = m.auto_top_value;
        o["auto_bottom_value"] = m.auto_bottom_value;
        o["auto_top_meander_ids"] = m.auto_top_meander_ids;
        o["auto_bottom_meander_ids"] = m.auto_bottom_meander_ids;
        o["display_top_mode"] = m.display_top_mode;
        o["display_bottom_mode"] = m.display_bottom_mode;
        sums.push_back(std::move(o));
    }

    // Only the first heading box in registry order counts, because the loop breaks after it even
    // when its fields are missing. Without such a box both texts stay empty.
    std::string heading_title, heading_subtitle;
    for (const auto& [key, b] : reg.boxes) {
        if (b.type != "ueberschrift") continue;
        if (const std::string* v = b.data.get("Überschrift")) heading_title = *v;
        if (const std::string* v = b.data.get("Unternehmen & Bereich")) heading_subtitle = *v;
        break;
    }

    // Must come before the settings are written below, because box_field_order_by_type is taken
    // from the same `fields`.
    _ensure_box_field_order_by_type(fields);
    ordered_json state;
    state["version"] = DIAGRAM_FILE_VERSION;
    // Created as an array explicitly, so the member has the right type before the entries are
    // appended.
    state["meta_features"] = ordered_json::array();
    for (const char* f : META_FEATURES) state["meta_features"].push_back(f);
    // Local time at the moment of this call, so it changes with every save. The ISO form has 10
    // characters for the date, a T and 8 for the time, 19 together; left(19) drops anything after
    // the seconds.
    state["meta_created_at"] = QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toStdString();
    state["meta_file_name"] = shell.current_filename;
    state["meta_program_title"] = window_title();
    state["meta_heading_title"] = heading_title;
    state["meta_heading_subtitle"] = heading_subtitle;
    state["meta_user_email"] = shell.current_user_email;
    state["field_visibility_rules"] = field_visibility_rules_to_json(fields.field_visibility_rules);
    state["state_box_field_definitions"] = field_definitions_to_json(fields.state_box_field_definitions);
    state["box_field_order_by_type"] = box_field_order_to_json(fields.box_field_order_by_type);
    // Goes through json_number like a coordinate, so a zoom of 1.0 is written as 1 and 1.25 as it
    // is.
    state["zoom_level"] = json_number(world.zoom_level);
    // The arrays are moved, not copied, which matters for large diagrams; the local variables must
    // not be used after this point.
    state["boxes"] = std::move(boxes);
    state["rhombs"] = std::move(rhombs);
    state["connections"] = std::move(connections);
    state["frames"] = std::move(frames);
    state["swimlanes"] = std::move(swimlanes);
    state["meanders"] = std::move(meanders);
    state["meander_sums"] = std::move(sums);
    return state;
}

}  // namespace quom
