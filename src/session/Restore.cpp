/*
 * Turns a saved diagram, held as JSON, back into model records, canvas items and port links. Small
 * readers fetch members with a fallback, and IdAssigner hands out ids for each kind of element
 * before load_state builds it. load_state first checks the document, then clears the old diagram,
 * sets zoom and field definitions, and builds boxes, rhombs, frames, swimlanes, meanders, sums and
 * connectors in that order. Connector ends are docked once their targets exist. Last come the
 * world size, a geometry pass over the elements and the link, layer and fixation updates, which
 * need the finished model.
 */
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "fields/FieldJson.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "fields/UserDataFile.h"
#include "persistence/FileFormat.h"
#include "persistence/MetricsJson.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "view/WorldLimits.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quom {

namespace {

// A member that is there and not null, found in one search: records are
// ordered maps, searched member by member, and a large map reads hundreds of
// thousands of them.
const ordered_json* member(const ordered_json& o, const char* key) {
    const ordered_json* m = find_member(o, key);
    return m && !m->is_null() ? m : nullptr;
}

// True only for a member that is not null, so a stored null is treated like a missing one and the
// caller takes its default.
bool present(const ordered_json& o, const char* key) { return member(o, key) != nullptr; }

// A member of another type reads like a missing one. An empty string is returned as it is, so
// callers that need visible text test for empty themselves.
std::string text_or(const ordered_json& o, const char* key, const std::string& fallback) {
    const ordered_json* m = member(o, key);
    return m && m->is_string() ? m->get<std::string>() : fallback;
}

// Accepts whole and fractional numbers alike; a number written as text gives the fallback.
double num_or(const ordered_json& o, const char* key, double fallback) {
    const ordered_json* m = member(o, key);
    return m && m->is_number() ? m->get<double>() : fallback;
}

// Only a JSON integer counts: 7 gives 7, while 7.0 and "7" give nothing, which callers treat as no
// id or no index.
std::optional<int> int_of(const ordered_json& o, const char* key) {
    const ordered_json* m = member(o, key);
    if (!m || !m->is_number_integer()) return std::nullopt;
    return static_cast<int>(m->get<long long>());
}

// The first of the keys that is present, for members renamed over the years.
const ordered_json* first_of(const ordered_json& o, std::initializer_list<const char*> keys) {
    // The order of the keys is their rank: when a record holds two of the names, the earlier one
    // in the list wins, and a null under it lets the next be tried.
    for (const char* k : keys)
        if (const ordered_json* m = member(o, k)) return m;
    return nullptr;
}

bool is_connector_type(const std::string& t) { return connector_kind(t) != ConnectorKind::Unknown; }

// Persistent ids of one kind: a repeated or missing id gets a fresh one, so
// no record overwrites another.
class IdAssigner {
public:
    // Looks through the whole list before any id is given out, so that a fresh id lies above every
    // stored one, including those of records not reached yet. A null list leaves the maximum at 0,
    // and the first fresh id would be 1.
    IdAssigner(const char* kind, const ordered_json* list, const char* key) : kind_(kind) {
        if (list)
            for (const auto& e : *list)
                if (auto id = int_of(e, key)) max_ = std::max(max_, *id);
    }
    // The first record with a positive id keeps it, and a later twin moves. With stored ids 3, 3,
    // 7 the maximum starts at 7, so the results are 3, 8, 7. Links in the file that name 3
    // therefore reach the first of the two. Zero, negative and missing ids also get a fresh one.
    int assign(std::optional<int> stored) {
        // The insert runs only for a positive id, and its result tells whether the id was still
        // unused, so test and reservation are one step.
        if (stored && *stored > 0 && used_.insert(*stored).second) return *stored;
        const int fresh = ++max_;
        used_.insert(fresh);
        qCWarning(lcFiles).noquote() << qs(kind_) + ": doppelte oder fehlende ID" << (stored ? QString::number(*stored) : "-")
                                  << ", neue ID" << fresh;
        return fresh;
    }

private:
    const char* kind_;
    int max_ = 0;
    std::set<int> used_;
};

// Gives null for a missing member and for one that is not an array. Callers then skip their loop,
// and IdAssigner accepts the null too.
const ordered_json* list_of(const ordered_json& state, const char* key) {
    const ordered_json* m = member(state, key);
    return m && m->is_array() ? m : nullptr;
}

}  // namespace

// Returns false after showing a message when the document is refused, and this happens before the
// diagram is cleared, so the one on screen stays. Past the checks it runs to the end and returns
// true. The member restoring_ decides whether the world size and the history are kept or started
// anew.
bool ValueStreamTool::load_state(const ordered_json& state) {
    // What is read is the diagram's start, no change to record.
    struct Unrecorded {
        DocumentEditor& editor;
        bool was;
        // Runs on every way out, the early refusals included: the earlier pause setting comes
        // back, and changes noted so far are dropped.
        ~Unrecorded() {
            editor.pause_recording(was);
            editor.forget_changes();
        }
    } unrecorded{editor, editor.recording_paused()};
    // The guard above has to read the old setting before this line changes it; the other way
    // round, recording would stay paused after the load.
    editor.pause_recording(true);
    if (!state.is_object()) {
        platform.show_error("Fehler", "Die Datei kann nicht geöffnet werden.\nSie enthält keine Wertstrom-Darstellung.");
        return false;
    }
    // The version is read once, as everything below uses it.
    const std::optional<long long> version = diagram_version(state);
    // An empty optional never equals 1, so a document without a readable version passes on to the
    // next test and is refused there.
    if (version == 1) {
        platform.show_info("Hinweis",
                           "Die JSON-Speicher-Version 1 wird nicht mehr unterstützt.\nBitte nutzen Sie dafür die "
                           "damaligen Programm-Version.");
        return false;
    }
    if (!version || *version < 2 || *version > 4) {
        platform.show_error("Fehler", "Unbekannte JSON-Speicher-Version: " + state["version"].dump() +
                                          "\nDiese Datei kann mit dieser Programmversion nicht geladen werden.");
        return false;
    }
    // Refuse a broken file before anything is cleared.
    if (auto reason = validate_diagram(state)) {
        platform.show_error("Fehler", *reason);
        return false;
    }
    // From here on, members such as log_x and type are read without a fallback or a type test. A
    // new required member therefore needs its check in the validation above, not here.
    const long long v = *version;

    // A zoom the drawing code cannot use is read as the nearest limit.
    double zoom = 1.0;
    if (present(state, "zoom_level") && state["zoom_level"].is_number()) {
        zoom = state["zoom_level"].get<double>();
        // Clamping comes before rounding, and a value that is not finite becomes 1.0. A stored
        // 1.26, if within the limits, ends as 1.3.
        zoom = std::isfinite(zoom) ? std::clamp(zoom, ZOOM_MIN, ZOOM_MAX) : 1.0;
        zoom = std::round(zoom * 10) / 10;  // zoom steps keep the level on tenths
    }

    clear_diagram();
    // The zoom has to be in place before the first element is built, since drawing code such as
    // build_rhomb multiplies logical positions by it.
    world.zoom_level = zoom;
    editor.set_zoom_level(zoom);
    editor.set_metrics_basis(metrics_basis_from_json(state));
    // Files do not store the world's size: an opened file gets the size a
    // fresh start gives it, grown below to fit, whatever was open before.
    if (!restoring_) {
        // The default-built WorldState supplies the starting size. When restoring, the current
        // size is left alone and can only grow further down.
        world.canvas_width_log = WorldState{}.canvas_width_log;
        world.canvas_height_log = WorldState{}.canvas_height_log;
    }

    const ordered_json empty = ordered_json::object();
    // The order matters: the definitions from the state and from the user's file are stored in
    // fields first, because the order, merge and visibility steps that follow are handed fields
    // and work from it. Boxes come later still, as their values are completed against these
    // definitions.
    fields.state_box_field_definitions = normalize_box_field_definitions_by_box_type(
        present(state, "state_box_field_definitions") ? state["state_box_field_definitions"] : empty, "state");
    fields.user_box_field_definitions = load_user_box_field_definitions();
    fields.box_field_order_by_type = normalize_box_field_order_by_type(
        fields, present(state, "box_field_order_by_type") ? state["box_field_order_by_type"] : empty);
    merge_box_field_definitions_from_sources(fields);
    if (present(state, "field_visibility_rules"))
        fields.field_visibility_rules = migrate_field_visibility_rules_to_field_ids(fields, state["field_visibility_rules"]);
    else
        reset_field_visibility_rules(fields);

    draw_grid();

    // Boxes and circleboxes.
    const ordered_json* boxes = list_of(state, "boxes");
    IdAssigner box_numbers("Kästchen", boxes, "id");
    if (boxes)
        for (const auto& b : *boxes) {
            // The id handed out here, not the one in the file, goes to the build call and the
            // counter, so a record with a repeated id becomes a box of its own.
            const BoxId id{box_numbers.assign(int_of(b, "id"))};
            const std::string type = b["type"].get<std::string>();
            const double x = b["log_x"].get<double>(), y = b["log_y"].get<double>();
            const ordered_json* stored_data = member(b, "data");
            const FieldTextMap data = stored_data ? field_text_map_from_json(*stored_data) : FieldTextMap{};
            BoxId key{};
            if (is_circlebox_type(type)) {
                const auto look = circlebox_look(type);
                key = build_circlebox(id, type, x, y, num_or(b, "log_radius_circlebox", GRID_SIZE), look.fill,
                                      look.letter);
                BoxData& r = *editor.box(key);
                r.data = data;
                if (is_marker_type(type)) {
                    // The later names in each list are read only when the first is absent, so
                    // older files keep their marker targets.
                    if (auto* t = first_of(b, {"fixated_target_type", "fixed_target_type"})) r.fixated_target_type = t->get<std::string>();
                    if (auto* t = first_of(b, {"fixated_target_id", "fixed_target_id"})) r.fixated_target_id = t->get<long long>();
                    if (auto* t = first_of(b, {"fixpoint_key", "fixated_point_key", "fixed_anchor"})) r.fixpoint_key = t->get<std::string>();
                    r.fixated_target_persistent_id = int_of(b, "fixated_target_persistent_id");
                    const ordered_json* fixated = member(b, "is_marker_fixated");
                    const bool flagged = fixated && fixated->get<bool>();
                    // A target type, a point key and at least one of the two ids make a marker
                    // fixated even if the flag is false or missing. A flag alone is enough at this
                    // point, but the next check can still withdraw it for connector targets.
                    const bool complete = r.fixated_target_type &&
                                          (r.fixated_target_id || r.fixated_target_persistent_id) && r.fixpoint_key;
                    r.is_marker_fixated = flagged || complete;
                    // A connector target is named by its persistent id only: a
                    // drawing item id from another run means nothing.
                    if (r.fixated_target_type == std::string("connection")) {
                        // Without a persistent id there is no connector to find again, so the
                        // marker becomes free even when its flag was set.
                        if (!r.fixated_target_persistent_id) r.is_marker_fixated = false;
                    } else {
                        // Only a flow target is named by it; saves leave it out elsewhere.
                        r.fixated_target_persistent_id.reset();
                    }
                    // The ring is painted only after the checks above have settled the state, and
                    // only for a marker whose view has a ring item.
                    if (r.is_marker_fixated && views.box(BoxId{r.id})->circle_ring) paint_marker_ring(BoxId{r.id});
                }
            } else {
                key = build_rect_box(id, type, x, y);
                BoxData& r = *editor.box(key);
                r.log_width = num_or(b, "log_width", BOX_DEFAULT_WIDTH);
                // The layout below sets the height from the text; the stored
                // one is only a start, whatever it says.
                r.log_height = BOX_DEFAULT_HEIGHT;
                const ordered_json* stored_values = member(b, "field_values");
                if (!is_standard_box_type(type)) {
                    // A type from a later version: its values are kept as
                    // stored, to be written back unchanged.
                    if (stored_values) r.field_values = field_text_map_from_json(*stored_values);
                    r.data = data;
                } else if (stored_values) {
                    // The values and the older data map are both passed in, so that the field
                    // definitions of the type can be filled from either.
                    r.field_values = complete_field_values_from_data(fields, type, field_text_map_from_json(*stored_values), data);
                } else {
                    r.field_values = build_field_values_from_legacy_data(fields, type, data);
                }
                // The older data map is rebuilt from the final field values, so the two forms
                // agree whichever one the file held. Unknown types are left out, because
                // rebuilding would replace what has to be written back.
                if (is_standard_box_type(type)) r.data = build_legacy_data_from_field_values(fields, type, r.field_values);
                // Comes after the field values are set, since the height is worked out from their
                // text.
                layout_box_fields(key);
            }
            // The counter only moves up: after ids 9 and 4 it is at least 10, so a box made later
            // by the user cannot take a loaded id.
            reg.next_box_id = std::max(reg.next_box_id, raw(id) + 1);
        }

    // Rhombs arrived with version 3.
    const ordered_json* rhombs = v >= 3 ? list_of(state, "rhombs") : nullptr;
    IdAssigner rhomb_ids("Raute", rhombs, "dict_rhomb_id");
    if (rhombs)
        for (const auto& r : *rhombs) {
            const int id = rhomb_ids.assign(int_of(r, "dict_rhomb_id"));
            const std::string type = text_or(r, "dict_rhomb_type", "raute_material");
            std::string symbol = "unklar_blau";
            // Three cases: without the key the symbol is unklar_blau for every type; with a key
            // that is null, empty or not text it follows the kind, so an information rhomb gets
            // unklar_gelb; any other text is used as stored.
            if (r.contains("dict_rhomb_symbol_key")) {
                symbol = text_or(r, "dict_rhomb_symbol_key", "");
                if (symbol.empty()) symbol = rhomb_kind(type) == RhombKind::Information ? "unklar_gelb" : "unklar_blau";
            }
            std::string label = text_or(r, "dict_rhomb_label_text", "");
            if (label.empty()) label = "Name/Menge";
            build_rhomb(id, type, num_or(r, "dict_rhomb_log_x", 0), num_or(r, "dict_rhomb_log_y", 0),
                        num_or(r, "dict_rhomb_log_size", 2 * GRID_SIZE), symbol, label);
            // build_rhomb takes the id as given and does not touch the counter, so it is moved
            // past the id here.
            reg.next_rhomb_id = std::max(reg.next_rhomb_id, id + 1);
        }

    // Frames, swimlanes, meanders and sums are made by their palette
    // creation with the stored id and then given the stored values.
    const ordered_json* frames = list_of(state, "frames");
    IdAssigner frame_ids("Rahmen", frames, "id");
    if (frames)
        for (const auto& f : *frames) {
            const int id = frame_ids.assign(int_of(f, "id"));
            // The counter is lent to create_frame so that the new frame takes the stored id, then
            // set to the value worked out beforehand. With the counter at 6 and a stored id of 2,
            // it is 2 during the call and 6 again afterwards; with a stored id of 8 it ends at 9.
            const int next = std::max(reg.next_frame_id, id + 1);
            reg.next_frame_id = id;
            create_frame(0, 0);
            reg.next_frame_id = next;
            // The frame is made at 0, 0 and found as the last one in the model, so nothing may add
            // a frame between the two lines. Its drawing moves to the stored place in the geometry
            // pass near the end.
            FrameData& r = *editor.frame(typed_id(model.frames.back()));
            r.log_x = f["log_x"].get<double>();
            r.log_y = f["log_y"].get<double>();
            r.log_width = f["log_width"].get<double>();
            r.log_height = f["log_height"].get<double>();
            set_shown_text(r.title, views.frame(typed_id(r))->text, text_or(f, "title", "Rahmen"));
        }

    const ordered_json* swimlanes = list_of(state, "swimlanes");
    IdAssigner swimlane_ids("Swimlane", swimlanes, "dict_swimlane_id");
    if (swimlanes)
        for (const auto& s : *swimlanes) {
            const int id = swimlane_ids.assign(int_of(s, "dict_swimlane_id"));
            const int next = std::max(reg.next_swimlane_id, id + 1);
            reg.next_swimlane_id = id;
            const SwimlaneId key = create_swimlane(0, 0);
            reg.next_swimlane_id = next;
            SwimlaneData& r = *editor.swimlane(key);
            // Only the record is filled here; the drawing made at 0, 0 follows in
            // update_swimlane_canvas_geometry below.
            r.dict_swimlane_log_x = s["dict_swimlane_log_x"].get<double>();
            r.dict_swimlane_log_y = s["dict_swimlane_log_y"].get<double>();
            r.dict_swimlane_log_width = s["dict_swimlane_log_width"].get<double>();
            r.dict_swimlane_log_height = s["dict_swimlane_log_height"].get<double>();
            r.dict_swimlane_text = text_or(s, "dict_swimlane_text", "Swimlane Fachbereich ABC (neu)");
        }

    const ordered_json* meanders = list_of(state, "meanders");
    IdAssigner meander_ids("Meander", meanders, "dict_meander_id");
    if (meanders)
        for (const auto& m : *meanders) {
            const int id = meander_ids.assign(int_of(m, "dict_meander_id"));
            const int next = std::max(reg.next_meander_id, id + 1);
            reg.next_meander_id = id;
            // The type is needed at creation, while both corner points are set afterwards and
            // drawn by the later geometry pass.
            const int key = create_meander(m["dict_meander_type"].get<std::string>(), 0, 0);
            reg.next_meander_id = next;
            MeanderData& r = *editor.meander(key);
            r.dict_meander_log_x1 = m["dict_meander_log_x1"].get<double>();
            r.dict_meander_log_y1 = m["dict_meander_log_y1"].get<double>();
            r.dict_meander_log_x2 = m["dict_meander_log_x2"].get<double>();
            r.dict_meander_log_y2 = m["dict_meander_log_y2"].get<double>();
            set_shown_text(r.dict_meander_text, views.meander(key)->text, text_or(m, "dict_meander_text", "Durchlaufzeit"));
        }

    const ordered_json* sums = list_of(state, "meander_sums");
    IdAssigner sum_ids("DLZ-Summen-Box", sums, "id");
    if (sums)
        for (const auto& m : *sums) {
            const int id = sum_ids.assign(int_of(m, "id"));
            const int next = std::max(reg.next_meander_sum_id, id + 1);
            reg.next_meander_sum_id = id;
            const int key = create_meander_sum(0, 0);
            reg.next_meander_sum_id = next;
            MeanderSumData& r = *editor.meander_sum(key);
            r.log_x = m["log_x"].get<double>();
            r.log_y = m["log_y"].get<double>();
            r.log_width = m["log_width"].get<double>();
            r.log_height = m["log_height"].get<double>();
            set_shown_text(r.title, views.meander_sum(key)->title, text_or(m, "title", "DLZ-Meander Summen"));
            const ordered_json field_texts = present(m, "fields") ? m["fields"] : ordered_json::object();
            auto field = [&](const char* name) { return text_or(field_texts, name, ""); };
            // Goes through the fixed list of field names rather than the members of the file: a
            // name missing there becomes empty, and an extra one in the file is not taken over.
            for (const char* name : MEANDER_SUM_FIELD_NAMES) set_meander_sum_field(r, name, field(name));
            // A file without separate manual values gets them from the field that showed them, so
            // a left_top of "12" also becomes the manual top value.
            r.manual_top_value = text_or(m, "manual_top_value", field("left_top"));
            r.manual_bottom_value = text_or(m, "manual_bottom_value", field("left_bottom"));
            r.auto_top_value = text_or(m, "auto_top_value", "");
            r.auto_bottom_value = text_or(m, "auto_bottom_value", "");
            r.auto_top_meander_ids = present(m, "auto_top_meander_ids") ? m["auto_top_meander_ids"].get<std::vector<int>>()
                                                                       : std::vector<int>{};
            r.auto_bottom_meander_ids = present(m, "auto_bottom_meander_ids")
                                            ? m["auto_bottom_meander_ids"].get<std::vector<int>>()
                                            : std::vector<int>{};
            r.display_top_mode = text_or(m, "display_top_mode", "manual");
            r.display_bottom_mode = text_or(m, "display_bottom_mode", "manual");
            // These calls follow the meander ids, manual values and modes because they work on the
            // record by its key. The automatic values are recalculated before the display fields
            // are refreshed, and the drawn fields are updated last.
            recalculate_meander_sum_auto_value(key, "auto_top");
            recalculate_meander_sum_auto_value(key, "auto_bottom");
            refresh_meander_sum_display_fields(key);
            update_meander_sum_fields(key);
        }

    // Connectors, then their docking links: box ports, then (in a second
    // pass, so the order of connectors in the file does not matter) ports of
    // other connectors, then rhomb corners.
    struct PendingEnd {
        ConnectorId line;
        std::string end;
        std::optional<int> conn_id, conn_index, rhomb_id, rhomb_index;
    };
    std::vector<PendingEnd> pending;
    // False where the port does not exist.
    auto dock = [&](ConnectorId line, const std::string& end, const PortRef& port) {
        // The port is looked up before anything is changed, so a failed attempt leaves no link
        // behind and the caller can try another target for the same end.
        const std::optional<ItemId> item = views.port_item(port);
        if (!item) return false;
        // The line is new, so its end is in no port's list yet: no search for
        // a twin, which made a crowd of ends on one port quadratic.
        reg.port_links[port].connections.emplace_back(line, end);
        connector_set_end_port_fields(line, side_named(end), *item);
        connector_paint_port_used(*item);
        connector_paint_dot_idle(line, side_named(end));
        return true;
    };
    const ordered_json* connections = list_of(state, "connections");
    IdAssigner conn_ids("Verbinder", connections, "id");
    if (connections)
        for (const auto& c : *connections) {
            const int id = conn_ids.assign(int_of(c, "id"));
            const std::string type = c["type"].get<std::string>();
            const double z = world.zoom_level;
            const int next = std::max(reg.next_conn_id, id + 1);
            // Same loan of the counter as for frames, so the connector is created under the id
            // chosen above.
            reg.next_conn_id = id;
            create_connector(type, 0, 0, 0, 0, false);
            reg.next_conn_id = next;
            connector_reset_state();
            const ConnectorId line{model.connectors.back().id};
            ConnectorData& r = *editor.connector(line);
            // A type this program does not know is still loaded and drawn, but its line carries a
            // general tag in place of the type's own name.
            if (!is_connector_type(type)) {
                const ItemId shape = connector_view(line)->line;
                canvas.remove_tag(shape, type);
                canvas.add_tag(shape, "unbekannter_typ");
            }
            // The end points are stored even for ends that are about to be docked, so an end whose
            // port is not found still has a position.
            r.start.log_x = c["log_x1"].get<double>();
            r.start.log_y = c["log_y1"].get<double>();
            r.end.log_x = c["log_x2"].get<double>();
            r.end.log_y = c["log_y2"].get<double>();
            r.circle_radius_log = num_or(c, "circle_radius_log", CONNECTOR_CIRCLE_RADIUS);
            std::string symbol = text_or(c, "symbol_key", "");
            // A missing symbol is chosen from the type's name, with material tested before info; a
            // name containing neither gets the connector symbol.
            if (symbol.empty())
                symbol = type.find("material") != std::string::npos ? "unklar_blau"
                         : type.find("info") != std::string::npos   ? "unklar_gelb"
                                                                    : "verbinder";
            r.symbol_key = symbol;
            auto label = [&](std::string& text, std::optional<ItemId> item, const char* key, const char* fallback) {
                // Not every connector has each label. Without the item, the text in the record
                // stays as create_connector left it and the file's text is not read.
                if (item) set_shown_text(text, item, text_or(c, key, fallback));
            };
            const ConnectorView& shown = *views.connector(ConnectorId{r.id});
            label(r.top_text, shown.top_label, "top_text", "Bedingung");
            label(r.fifo_text, shown.fifo_label, "fifo_text", "mit/ohne FIFO");
            label(r.menge_text, shown.menge_label, "menge_text", "T&B-Mengen");
            label(r.haeufigkeit_text, shown.haeufigkeit_label, "häufigkeit_text", "Häufigkeit");
            (void)z;
            for (const ConnectorSide side : {ConnectorSide::Start, ConnectorSide::End}) {
                const std::string e = connector_side_name(side);
                const auto box_id = int_of(c, (e + "_box_id").c_str());
                const auto box_index = int_of(c, (e + "_port_index").c_str());
                // Boxes are all built by now, so a box port can be docked at once. Both the id and
                // the index are needed; a docked end skips the rest and never enters the pending
                // list.
                if (box_id && box_index && dock(line, e, {{ElementKind::Box, *box_id}, *box_index})) continue;
                // A free end keeps the box pair read from the file.
                if (side == ConnectorSide::Start) {
                    r.start_box_id = box_id;
                    r.start_port_index = box_index;
                } else {
                    r.end_box_id = box_id;
                    r.end_port_index = box_index;
                }
                pending.push_back({line, e, int_of(c, (e + "_conn_id").c_str()), int_of(c, (e + "_conn_port_index").c_str()),
                                   int_of(c, (e + "_rhomb_id").c_str()), int_of(c, (e + "_rhomb_port_index").c_str())});
            }
        }
    // Every connector exists now, so an end may name one that stands later in the file. A
    // connector is not docked to itself. If the connector port is missing or refused, the rhomb is
    // tried, and if that fails too the end stays free.
    for (const PendingEnd& p : pending) {
        if (p.conn_id && p.conn_index && ConnectorId{*p.conn_id} != p.line &&
            dock(p.line, p.end, {element_ref(ConnectorId{*p.conn_id}), *p.conn_index}))
            continue;
        if (p.rhomb_id && p.rhomb_index) dock(p.line, p.end, {{ElementKind::Rhomb, *p.rhomb_id}, *p.rhomb_index});
    }

    // The world size is not stored: grow it until every element fits.
    double max_x = 0, max_y = 0;
    auto extend = [&](double x, double y) {
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    };
    for (const auto& b : model.boxes)
        extend(b.log_x + std::max(b.log_width, b.log_radius_circlebox.value_or(0)),
               b.log_y + std::max(b.log_height, b.log_radius_circlebox.value_or(0)));
    for (const RhombData& r : model.rhombs) extend(r.dict_rhomb_log_x + r.dict_rhomb_log_size, r.dict_rhomb_log_y + r.dict_rhomb_log_size);
    for (const auto& c : model.connectors) extend(std::max(c.start.log_x, c.end.log_x), std::max(c.start.log_y, c.end.log_y));
    for (const FrameData& f : model.frames) extend(f.log_x + f.log_width, f.log_y + f.log_height);
    for (const SwimlaneData& s : model.swimlanes) extend(s.dict_swimlane_log_x + s.dict_swimlane_log_width, s.dict_swimlane_log_y + s.dict_swimlane_log_height);
    for (const MeanderData& m : model.meanders)
        extend(std::max(m.dict_meander_log_x1, m.dict_meander_log_x2), std::max(m.dict_meander_log_y1, m.dict_meander_log_y2));
    for (const MeanderSumData& m : model.meander_sums) extend(m.log_x + m.log_width, m.log_y + m.log_height);
    // In whole steps of the menu's enlargement, computed at once.
    auto grow = [](double& size, double needed) {
        if (needed <= size) return false;
        // Rounds the missing part up to whole steps. If the step were 500, a size of 2000 and a
        // need of 2600 would give 1.2 steps, taken as 2, so 3000. A size that is already enough is
        // never reduced.
        size += std::ceil((needed - size) / WORLD_EXPAND_STEP) * WORLD_EXPAND_STEP;
        return true;
    };
    // Capped like the menu's enlargement: only a box grown by a huge text
    // reaches past it, and its top stays within reach.
    const bool grown_x = grow(world.canvas_width_log, std::min(max_x + 2 * GRID_SIZE, MAX_WORLD_SIZE));
    // Each direction is grown in its own statement: joined in one condition with ||, a grown width
    // would skip the height.
    const bool grown_y = grow(world.canvas_height_log, std::min(max_y + 2 * GRID_SIZE, MAX_WORLD_SIZE));
    if (grown_x || grown_y) draw_grid();

    // Every rectangular box was laid out as it was made, and nothing since
    // changed a box: laying its fields out again would place each text where
    // it is.
    for (BoxId k : box_ids(model)) update_box_canvas_geometry(k, true);
    for (FrameId k : typed_ids(model.frames)) update_frame_canvas_geometry(k);
    for (SwimlaneId k : typed_ids(model.swimlanes)) update_swimlane_canvas_geometry(k);
    for (int k : ids_of(model.meanders)) update_meander_canvas_geometry(k);
    for (int k : ids_of(model.meander_sums)) update_meander_sum_canvas_geometry(k);
    // Connectors come last in this pass, after the elements they may be docked to have been
    // placed.
    for (ConnectorId k : connector_ids(model)) update_connector_canvas_geometry(k);
    // Box heights were recomputed, so side and bottom ports may have moved.
    reconnect_all_connections_to_ports();

    set_scroll_region();
    shell.zoom_label = std::to_string(static_cast<int>(world.zoom_level * 100)) + " %";
    if (hooks.labels_changed) hooks.labels_changed();
    ensure_layering_order();
    // Follows the geometry and relinking steps, since the points have to lie on the final shapes.
    rebuild_all_fixation_points();
    if (!restoring_) reset_history();  // an opened file starts an empty history
    return true;
}

}  // namespace quom
