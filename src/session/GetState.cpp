/*
 * Builds the JSON form of a diagram for saving and brings the model up to date before it is read.
 * get_state puts the kept field order right, then hands the model from document() and the header
 * data from document_meta() to to_json, which gathers them in one ordered object; diagram_to_text
 * turns such an object into text. to_json works only from its two arguments, so box heights, field
 * setup and zoom level must already be current, which document() sees to.
 */
#include "view/BoxTypes.h"
#include "fields/FieldJson.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "persistence/DocumentJson.h"
#include "persistence/MetricsJson.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quom {

namespace {

// Written unchanged into meta_features. Adjacent literals with no comma between them join into one
// entry, as the first does over two lines, so a dropped comma would silently merge two features.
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

// An empty optional becomes JSON null, so the key stays in the object and "not set" can be told
// from 0 or an empty text.
template <class T>
ordered_json opt(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

}  // namespace

// Whole values are written as integers and others as doubles: 120.0 becomes 120, 12.5 stays 12.5.
// NaN and infinities become 0, because JSON has no form for them.
ordered_json json_number(double value) {
    // Held to what the reader takes, so every file the program writes opens
    // again; no gesture moves an element this far.
    value = std::isfinite(value) ? std::clamp(value, -MAX_FILE_COORDINATE, MAX_FILE_COORDINATE) : 0.0;
    // The bound lies just under 2^53 (about 9.007e15), up to which a double holds each whole
    // number exactly. It also keeps the cast well inside long long; a cast out of range would be
    // undefined.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15)
        return ordered_json(static_cast<long long>(value));
    return ordered_json(value);
}

std::string diagram_to_text(const ordered_json& state) {
    return state.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// Builds one array per element kind, in document order, and puts them under the top-level keys at
// the end. ordered_json keeps keys in the order they are first assigned, so moving an assignment
// changes the text of saved files even when the values are the same.
ordered_json to_json(const Document& d, const DocumentMeta& meta) {
    ordered_json boxes = ordered_json::array();
    for (const BoxData& b : d.boxes) {
        ordered_json r;
        r["id"] = b.id;
        r["type"] = b.type;
        r["log_x"] = json_number(b.log_x);
        r["log_y"] = json_number(b.log_y);
        // A circle is described by its radius: its width and height are written as null and its
        // field_values as an empty object, so those keys exist for both shapes, while
        // log_radius_circlebox appears only on circles.
        const bool circle = is_circlebox_type(b.type);
        r["log_width"] = circle ? ordered_json(nullptr) : json_number(b.log_width);
        r["log_height"] = circle ? ordered_json(nullptr) : json_number(b.log_height);
        r["data"] = field_text_map_to_json(b.data);
        r["field_values"] = circle ? ordered_json::object() : field_text_map_to_json(b.field_values);
        if (circle) r["log_radius_circlebox"] = json_number(b.log_radius_circlebox.value_or(20));
        // Needs both tests: a circle that is no marker gets none of these keys. A marker gets all
        // five, with null for each target detail that is not set.
        if (circle && is_marker_type(b.type)) {
            r["is_marker_fixated"] = b.is_marker_fixated;
            r["fixated_target_type"] = opt(b.fixated_target_type);
            r["fixated_target_id"] = opt(b.fixated_target_id);
            r["fixpoint_key"] = opt(b.fixpoint_key);
            r["fixated_target_persistent_id"] = opt(b.fixated_target_persistent_id);
        }
        boxes.push_back(std::move(r));
    }

    ordered_json rhombs = ordered_json::array();
    for (const RhombData& r : d.rhombs) {
        ordered_json o;
        o["dict_rhomb_id"] = r.dict_rhomb_id;
        o["dict_rhomb_type"] = r.dict_rhomb_type;
        o["dict_rhomb_log_x"] = json_number(r.dict_rhomb_log_x);
        o["dict_rhomb_log_y"] = json_number(r.dict_rhomb_log_y);
        o["dict_rhomb_log_size"] = json_number(r.dict_rhomb_log_size);
        o["dict_rhomb_symbol_key"] = r.dict_rhomb_symbol_key;
        o["dict_rhomb_label_text"] = r.dict_rhomb_label_text;
        rhombs.push_back(std::move(o));
    }

    // The connector and rhomb pairs of an end come from the port it is
    // docked on; the box pair is written as stored.
    auto port_pair = [](const ConnectorEnd& end, ElementKind kind, ordered_json& id, ordered_json& index) {
        // Both are cleared first, so a free end, or one docked on another kind of element, gives
        // null for this pair. An end on port 2 of rhomb 7 yields two nulls when asked for
        // Connection, and 7 and 2 when asked for Rhomb.
        id = index = nullptr;
        if (end.port && end.port->owner.kind == kind) {
            id = end.port->owner.id;
            index = end.port->index;
        }
    };
    ordered_json connections = ordered_json::array();
    for (const ConnectorData& c : d.connectors) {
        ordered_json o;
        o["id"] = c.id;
        o["type"] = c.type;
        o["label"] = "";
        o["symbol_key"] = c.symbol_key;
        o["log_x1"] = json_number(c.start.log_x);
        o["log_y1"] = json_number(c.start.log_y);
        o["log_x2"] = json_number(c.end.log_x);
        o["log_y2"] = json_number(c.end.log_y);
        o["circle_radius_log"] = json_number(c.circle_radius_log);
        o["top_text"] = c.top_text;
        o["fifo_text"] = c.fifo_text;
        o["menge_text"] = c.menge_text;
        o["häufigkeit_text"] = c.haeufigkeit_text;
        o["start_box_id"] = opt(c.start_box_id);
        o["start_port_index"] = opt(c.start_port_index);
        o["end_box_id"] = opt(c.end_box_id);
        o["end_port_index"] = opt(c.end_port_index);
        ordered_json sc, sci, sr, sri, ec, eci, er, eri;
        // A port has a single owner, so at most one of the two pairs of each end is filled; the
        // other stays null.
        port_pair(c.start, ElementKind::Connection, sc, sci);
        port_pair(c.start, ElementKind::Rhomb, sr, sri);
        port_pair(c.end, ElementKind::Connection, ec, eci);
        port_pair(c.end, ElementKind::Rhomb, er, eri);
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
    for (const FrameData& f : d.frames) {
        ordered_json o;
        o["id"] = f.id;
        o["log_x"] = json_number(f.log_x);
        o["log_y"] = json_number(f.log_y);
        o["log_width"] = json_number(f.log_width);
        o["log_height"] = json_number(f.log_height);
        o["title"] = f.title;
        frames.push_back(std::move(o));
    }

    ordered_json swimlanes = ordered_json::array();
    for (const SwimlaneData& s : d.swimlanes) {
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
    for (const MeanderData& m : d.meanders) {
        ordered_json o;
        o["dict_meander_id"] = m.dict_meander_id;
        o["dict_meander_type"] = m.dict_meander_type;
        o["dict_meander_log_x1"] = json_number(m.dict_meander_log_x1);
        o["dict_meander_log_y1"] = json_number(m.dict_meander_log_y1);
        o["dict_meander_log_x2"] = json_number(m.dict_meander_log_x2);
        o["dict_meander_log_y2"] = json_number(m.dict_meander_log_y2);
        o["dict_meander_text"] = m.dict_meander_text;
        meanders.push_back(std::move(o));
    }

    ordered_json sums = ordered_json::array();
    for (const MeanderSumData& m : d.meander_sums) {
        ordered_json o;
        o["id"] = m.id;
        o["log_x"] = json_number(m.log_x);
        o["log_y"] = json_number(m.log_y);
        o["log_width"] = json_number(m.log_width);
        o["log_height"] = json_number(m.log_height);
        o["title"] = m.title;
        ordered_json f = ordered_json::object();
        // Runs over the fixed name list, not over m.fields, so each sum writes the same keys in
        // the same order. A name missing from m.fields gives an empty text, one found only in
        // m.fields is not written, and of duplicates the first counts.
        for (const char* name : MEANDER_SUM_FIELD_NAMES) {
            std::string text;
            for (const auto& [field, shown] : m.fields)
                if (field == name) {
                    text = shown;
                    break;
                }
            f[name] = text;
        }
        o["fields"] = std::move(f);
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

    std::string heading_title, heading_subtitle;
    // The search ends at the first headline box even when that box lacks one of the two fields;
    // the missing text then stays empty, as both do in a diagram without a headline.
    for (const BoxData& b : d.boxes) {
        if (box_kind(b.type) != BoxKind::Headline) continue;
        if (const std::string* v = b.data.get("Überschrift")) heading_title = *v;
        if (const std::string* v = b.data.get("Unternehmen & Bereich")) heading_subtitle = *v;
        break;
    }

    ordered_json state;
    state["version"] = DIAGRAM_FILE_VERSION;
    state["meta_features"] = ordered_json::array();
    for (const char* f : META_FEATURES) state["meta_features"].push_back(f);
    state["meta_created_at"] = meta.created_at;
    state["meta_file_name"] = meta.file_name;
    state["meta_program_title"] = meta.program_title;
    state["meta_heading_title"] = heading_title;
    state["meta_heading_subtitle"] = heading_subtitle;
    state["meta_user_email"] = meta.user_email;
    state["field_visibility_rules"] = field_visibility_rules_to_json(d.field_visibility_rules);
    state["state_box_field_definitions"] = field_definitions_to_json(d.state_box_field_definitions);
    state["box_field_order_by_type"] = box_field_order_to_json(d.box_field_order_by_type);
    state["zoom_level"] = json_number(d.zoom_level);
    if (d.metrics_basis) state["metrics_basis"] = metrics_basis_to_json(*d.metrics_basis);  // only where set: older files resave unchanged
    state["boxes"] = std::move(boxes);
    state["rhombs"] = std::move(rhombs);
    state["connections"] = std::move(connections);
    state["frames"] = std::move(frames);
    state["swimlanes"] = std::move(swimlanes);
    state["meanders"] = std::move(meanders);
    state["meander_sums"] = std::move(sums);
    return state;
}

FieldSetup ValueStreamTool::field_setup() const {
    FieldSetup s;
    // The diagram's own fields as a save writes them (rebuilt from the
    // boxes), every standard type listed as a file read back has them: a
    // diagram never saved and the same diagram reopened are the same document.
    const BoxFieldDefinitionsByType rebuilt = state_box_field_definitions_from_boxes(fields, model.boxes);
    // A type that rebuilt does not hold comes back as null here and gets an empty list instead of
    // being left out.
    for (const std::string& type : standard_box_types()) {
        const FieldDefinitionList* list = rebuilt.get(type);
        s.definitions.insert_or_assign(type, list ? *list : FieldDefinitionList{});
    }
    // Adds the types that are not standard ones and leaves the entries of the first loop alone.
    // With standard types A and B and rebuilt holding B and C, the first loop enters A (empty) and
    // B, and this one adds only C.
    for (const auto& [type, list] : rebuilt)
        if (!s.definitions.get(type)) s.definitions.insert_or_assign(type, list);
    s.order = normalize_box_field_order_by_type(fields, fields.box_field_order_by_type);
    s.rules = fields.field_visibility_rules;
    return s;
}

// Returns a reference to the live model, so later edits show through it; a caller that needs a
// fixed state has to copy it. Although const, a call may refresh the field setup and set the zoom
// level, so it must not be made on an object itself declared const: changing that through the
// const_cast would be undefined.
const Document& ValueStreamTool::document() const {
    // Heights of boxes not yet drawn at this zoom level are still those of an
    // earlier one.
    canvas.bring_all_up_to_date();
    // The field setup follows the boxes' field ids and the fields; it is read
    // anew only after one of those changed. Not a change of the diagram.
    ValueStreamTool& self = const_cast<ValueStreamTool&>(*this);
    self.refresh_field_setup();
    // Files keep the zoom level the world shows, a view setting.
    if (model.zoom_level != world.zoom_level) self.editor.set_zoom_level(world.zoom_level);
    return model;
}

DocumentMeta ValueStreamTool::document_meta() const {
    // created_at is the local time of this call, read anew each time. left(19) keeps
    // yyyy-MM-ddTHH:mm:ss, which is 14 digits, 4 separators and the T, and cuts off whatever might
    // follow the seconds.
    return {.file_name = shell.current_filename,
            .program_title = window_title(),
            .user_email = shell.current_user_email,
            .created_at = QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toStdString()};
}

ordered_json ValueStreamTool::get_state() {
    // Saving normalises the kept field order too, as it always has.
    ensure_box_field_order_by_type(fields);
    // The normalised order has to be in place before document() runs, since that refreshes the
    // field setup from the fields.
    return to_json(document(), document_meta());
}

}  // namespace quom
