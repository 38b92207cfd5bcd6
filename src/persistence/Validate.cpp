/*
 * Decides whether the parsed JSON of a diagram file can be opened, and answers with a German
 * message for the first thing that is wrong, or with nothing. The checks go from coarse to fine:
 * types of the top-level members, then counts, then the metrics settings, then the elements list
 * by list, and later steps rely on what earlier ones established. Apart from that, it offers a
 * nesting test on the raw text, the reading of the version number, and a repair that releases
 * markers whose target the restore would not find. Only the repair changes the state it is given.
 */
#include "persistence/FileFormat.h"
#include "persistence/MetricsJson.h"
#include "document/DiagramLimits.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"

#include <cmath>
#include <functional>
#include <set>

namespace quom {

namespace {

// The world grows to hold what a file holds only up to its largest size, so
// coordinates and sizes need no tight bound; this one keeps every value far
// from where arithmetic on it could overflow. The editor moves nothing this
// far (the world ends at MAX_WORLD_SIZE), and the writer holds values to it.
constexpr double MAX_COORDINATE = MAX_FILE_COORDINATE;
// Sizes share the coordinate bound but must also be greater than zero; coordinates may be zero or
// negative.
constexpr double MAX_SIZE = MAX_FILE_COORDINATE;
// Radii and line widths the editor never changes; a symbol image is drawn at
// this size, so a huge one would take gigabytes.
constexpr double MAX_SYMBOL_SIZE = 1000;

// `Recomputed`: any number, for values the restore derives anew (a box's
// height follows its text), so that no text can make a file unreadable.
enum class Kind { Number, Size, SymbolSize, Recomputed, Integer, Text, Bool, Object, Array, IntList };

// One row of the tables given to check_members. A member that is not required may be absent or
// null, but once it has a value, that value must fit `kind`.
struct Member {
    std::string_view name;  // its length known, for find_member
    Kind kind;
    bool required;
};

// Each case tests the JSON type before it calls get, which throws on a value of another type. Both
// ends of the ranges are inclusive, except that sizes exclude zero.
bool valid(const ordered_json& v, Kind kind) {
    switch (kind) {
    case Kind::Number:
        return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= MAX_COORDINATE;
    case Kind::Size:
        return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0 && v.get<double>() <= MAX_SIZE;
    case Kind::SymbolSize:
        return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0 && v.get<double>() <= MAX_SYMBOL_SIZE;
    case Kind::Recomputed:
        return v.is_number();
    case Kind::Integer:
        // The upper bound fits a 32-bit int, to which the ids are narrowed further down. An
        // unsigned value beyond the signed range turns negative in get<long long>() and fails the
        // first comparison: 18446744073709551615 reads as -1. A float such as 3.0 is no integer
        // here.
        return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 2000000000LL;
    case Kind::Text:
        return v.is_string();
    case Kind::Bool:
        return v.is_boolean();
    case Kind::Object:
        return v.is_object();
    case Kind::Array:
        return v.is_array();
    case Kind::IntList:
        if (!v.is_array()) return false;
        // An empty list passes; otherwise a single bad entry refuses the whole list.
        for (const auto& e : v)
            if (!valid(e, Kind::Integer)) return false;
        return true;
    }
    return false;
}

// Names the element by its id when it has a usable one. A box with id 7 and a bad log_x gives
// "Kästchen 7: Das Feld "log_x" fehlt ...", and without an integer id just "Kästchen: ...". The id
// may itself be the bad member, so its type is tested before it is printed.
std::string refusal(const std::string& what, const ordered_json& element, const char* id_key, const std::string& member) {
    std::string who = what;
    if (element.is_object() && element.contains(id_key) && element[id_key].is_number_integer())
        who.append(" ").append(std::to_string(element[id_key].get<long long>()));
    // Appended piece by piece: the chain of operator+ trips a false -Wrestrict
    // of GCC 12 in optimised builds.
    std::string text = "Die Datei kann nicht geöffnet werden.\n";
    text.append(who).append(": Das Feld \"").append(member).append("\" fehlt oder hat einen ungültigen Wert.");
    return text;
}

// Goes through the table in order and reports the first member that does not fit. Null counts as
// absent: it refuses a required member and passes an optional one. Members of the element that the
// table does not list are not looked at, so they never cause a refusal here.
std::optional<std::string> check_members(const std::string& what, const ordered_json& element, const char* id_key,
                                         std::initializer_list<Member> members) {
    // Without an object there is no member or id to name, hence the separate wording.
    if (!element.is_object()) return "Die Datei kann nicht geöffnet werden.\n" + what + ": kein gültiger Eintrag.";
    for (const Member& m : members) {
        const ordered_json* found = find_member(element, m.name);
        if (!found || found->is_null()) {
            if (m.required) return refusal(what, element, id_key, std::string(m.name));
            continue;
        }
        if (!valid(*found, m.kind)) return refusal(what, element, id_key, std::string(m.name));
    }
    return std::nullopt;
}

// These lists count together against one bound in check_counts. A new kind of element has to be
// added here, or its list would not be counted.
const char* const ELEMENT_LISTS[] = {"boxes", "rhombs", "connections", "frames", "swimlanes", "meanders", "meander_sums"};
// Each of these maps a box type to a list or map of its text fields, so check_counts bounds both
// the number of types and the number of fields per type.
const char* const BY_TYPE_MEMBERS[] = {"state_box_field_definitions", "box_field_order_by_type", "field_visibility_rules"};

// `what` brings its own verb, so that callers can form different sentences: "Sie enthält" and
// "Elemente" give "Sie enthält <count> Elemente; höchstens <bound> sind möglich."
std::string beyond_bound(const std::string& what, std::size_t count, const char* noun, std::size_t bound) {
    std::string text = "Die Datei kann nicht geöffnet werden.\n";
    text.append(what).append(" ").append(german_count(count)).append(" ").append(noun);
    text.append("; höchstens ").append(german_count(bound));
    text.append(" sind möglich.");
    return text;
}

// A name from the file as a message shows it: a crafted one may be megabytes long.
std::string shown_name(const std::string& name) {
    // Counted in bytes, not characters, so a name with umlauts is cut after fewer than 60 letters.
    constexpr std::size_t SHOWN = 60;
    if (name.size() <= SHOWN) return name;
    // The name is longer than SHOWN here, so name[cut] exists. The loop steps back while the first
    // byte left out is a continuation byte: if an "ü" occupies bytes 59 and 60, cut goes from 60
    // to 59 and the whole letter is dropped, instead of leaving half of it in the message.
    std::size_t cut = SHOWN;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    return name.substr(0, cut) + "…";
}

// The counts that the diagram's bounds limit, checked before any element is
// looked at, so that a file asking for too much is refused at once.
std::optional<std::string> check_counts(const ordered_json& state) {
    std::size_t elements = 0;
    for (const char* list : ELEMENT_LISTS) {
        auto it = state.find(list);
        // An absent or null list adds nothing. The sum is what counts: no list is bounded by
        // itself.
        if (it != state.end() && it->is_array()) elements += it->size();
    }
    if (elements > MAX_DIAGRAM_ELEMENTS)
        return beyond_bound("Sie enthält", elements, "Elemente", MAX_DIAGRAM_ELEMENTS);
    for (const char* member : BY_TYPE_MEMBERS) {
        auto it = state.find(member);
        if (it == state.end() || !it->is_object()) continue;
        const std::string named = std::string("Das Feld \"") + member + "\"";
        // The number of types is tested before the loop over them, which therefore makes at most
        // MAX_BOX_TYPES rounds.
        if (it->size() > MAX_BOX_TYPES) return beyond_bound(named + " nennt", it->size(), "Kästchentypen", MAX_BOX_TYPES);
        for (auto t = it->begin(); t != it->end(); ++t)
            if ((t.value().is_array() || t.value().is_object()) && t.value().size() > MAX_FIELDS_PER_BOX_TYPE)
                return beyond_bound(named + " nennt für den Kästchentyp \"" + shown_name(t.key()) + "\"",
                                    t.value().size(), "Textfelder", MAX_FIELDS_PER_BOX_TYPE);
    }
    return std::nullopt;
}

// A map or list member of an element holding more entries than the bound.
std::optional<std::string> check_entries(const std::string& what, const ordered_json& element, const char* id_key,
                                         const char* member, std::size_t bound) {
    // Absent and null members pass, and so does a value of another type: judging the type is left
    // to the caller's other checks. Exactly `bound` entries are still allowed.
    auto it = element.find(member);
    if (it == element.end() || !(it->is_object() || it->is_array()) || it->size() <= bound) return std::nullopt;
    std::string who = what;
    if (element.contains(id_key) && element[id_key].is_number_integer())
        who.append(" ").append(std::to_string(element[id_key].get<long long>()));
    return beyond_bound(who + ": Das Feld \"" + member + "\" enthält", it->size(), "Einträge", bound);
}

// Numbers and null are accepted beside text. A boolean, list or nested object as a value refuses
// the map; an empty map passes.
bool is_text_map(const ordered_json& v) {
    if (!v.is_object()) return false;
    for (const auto& [k, e] : v.items())
        if (!e.is_string() && !e.is_number() && !e.is_null()) return false;
    return true;
}

}  // namespace

// Works on the raw text, so the depth is known without building any value. With max_depth 2,
// "[[1]]" passes and "[[[1]]]" stops at the third bracket. Whether brackets match or the text is
// JSON at all is not judged here.
bool json_nesting_within(const std::string& text, int max_depth) {
    int depth = 0;
    // Brackets inside strings do not nest, so the scan has to know where a string ends.
    bool in_string = false, escaped = false;
    for (char ch : text) {
        if (in_string) {
            // The character after a backslash is skipped whatever it is. In "a\"[" the escaped
            // quote does not end the string, so the bracket is not counted; in "a\\" the second
            // backslash is used up by the first, and the quote after it does end the string.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') in_string = false;
            continue;
        }
        if (ch == '"') in_string = true;
        else if (ch == '[' || ch == '{') {
            if (++depth > max_depth) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

// A missing version means 1, whereas a version that is present but unusable (text, null, 2.5)
// gives nothing. Callers here turn that into 1 as well, with value_or(1). Negative integers are
// returned as they stand.
std::optional<long long> diagram_version(const ordered_json& state) {
    const auto it = state.find("version");
    if (it == state.end()) return 1;
    if (it->is_number_integer()) {
        // Unsigned values beyond the signed range are no version either.
        if (it->is_number_unsigned() && it->get<unsigned long long>() > 1000000000ULL) return std::nullopt;
        return it->get<long long>();
    }
    if (!it->is_number_float()) return std::nullopt;
    const double v = it->get<double>();
    // A float counts when it is whole: 3.0 is version 3. The range test has to come before the
    // cast below, since converting a double that long long cannot hold is undefined.
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1.0e9) return std::nullopt;
    return static_cast<long long>(v);
}

namespace {

// Gives nothing for an absent member, for null and for a float such as 3.0. The range is not
// tested.
std::optional<long long> integer_member(const ordered_json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

// The order of `keys` is their priority, and a null falls through to the next name. The result
// points into `o` and holds only until members of `o` are added or erased.
const ordered_json* first_present(const ordered_json& o, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = o.find(k);
        if (it != o.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

// The persistent ids the restore gives the elements of `list` that `takes`
// accepts: a stored id unless repeated or missing, else one past the largest.
template <class Takes>
std::set<long long> restored_ids(const ordered_json& state, const char* list, const char* id_key, Takes takes) {
    std::set<long long> ids;
    auto it = state.find(list);
    if (it == state.end() || !it->is_array()) return ids;
    // The largest stored id is found over the whole list before any id is handed out. A new id
    // therefore cannot collide with one stored further down. Stored ids 5, 5, none, 2 become 5, 6,
    // 7, 2.
    long long max = 0;
    for (const auto& e : *it)
        if (e.is_object())
            if (auto id = integer_member(e, id_key)) max = std::max<long long>(max, static_cast<int>(*id));
    std::set<long long> used;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        std::optional<long long> stored = integer_member(e, id_key);
        // Narrowed the same way as the target ids in free_dangling_markers, so that both sides of
        // the comparison agree.
        if (stored) stored = static_cast<int>(*stored);
        long long id;
        // Zero and negative ids are replaced like missing ones. The insert fails for a repeated
        // id, so the first element in the list keeps it.
        if (stored && *stored > 0 && used.insert(*stored).second) {
            id = *stored;
        } else {
            id = ++max;
            used.insert(id);
        }
        // Asked only after the id is settled: an element that `takes` rejects still uses up its
        // id, and leaving it out earlier would shift the new ids of those after it.
        if (takes(e)) ids.insert(id);
    }
    return ids;
}

// An absent member and one that is no text both read as an empty string, so callers can compare
// types without testing first.
std::string text_member(const ordered_json& e, const char* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Works in two stages: it collects the ids that boxes, rhombs and connectors will have after the
// restore, then looks up the target of each marker among them. Types are tested at each step, so
// odd values lead to a released marker or are passed over. The result is the number of markers
// released; with 0 the state is unchanged.
std::size_t free_dangling_markers(ordered_json& state) {
    if (!state.is_object()) return 0;
    auto boxes = state.find("boxes");
    if (boxes == state.end() || !boxes->is_array()) return 0;
    // Boxes of a circlebox type are no targets, yet they take part in the numbering.
    const std::set<long long> box_targets = restored_ids(state, "boxes", "id", [](const ordered_json& b) {
        auto t = b.find("type");
        return t != b.end() && t->is_string() && !is_circlebox_type(t->get<std::string>());
    });
    // Rhombs arrived with version 3; older files' rhombs are not read.
    const std::set<long long> rhomb_targets = diagram_version(state).value_or(1) >= 3
                                                  ? restored_ids(state, "rhombs", "dict_rhomb_id",
                                                                 [](const ordered_json&) { return true; })
                                                  : std::set<long long>{};
    // Only these four connector types can hold a marker; a marker bound to any other connection is
    // released.
    const std::set<long long> flow_targets = restored_ids(state, "connections", "id", [](const ordered_json& c) {
        const std::string t = text_member(c, "type");
        return t == "pushmaterialconnector" || t == "pullmaterialconnector" || t == "pushinfoconnector" ||
               t == "pullinfoconnector";
    });

    std::size_t freed = 0;
    for (auto& b : *boxes) {
        if (!b.is_object() || !is_marker_type(text_member(b, "type"))) continue;
        // In each list the current name comes first and the older ones serve as fallback.
        const ordered_json* type = first_present(b, {"fixated_target_type", "fixed_target_type"});
        const ordered_json* id = first_present(b, {"fixated_target_id", "fixed_target_id"});
        const ordered_json* key = first_present(b, {"fixpoint_key", "fixated_point_key", "fixed_anchor"});
        const std::optional<long long> persistent = integer_member(b, "fixated_target_persistent_id");
        auto flag = b.find("is_marker_fixated");
        const bool flagged = flag != b.end() && flag->is_boolean() && flag->get<bool>();
        // A marker counts as bound when it is flagged, or when type, id and point are all there
        // even without the flag. One that is neither stays as it is. A flagged marker with
        // incomplete data finds no target below and is released.
        const bool complete = type && (id || persistent) && key;
        if (!flagged && !complete) continue;

        // `type`, `id` and `key` point into `b`, and the writes further down may add or erase
        // members and move the rest. What is needed is copied out here, before the first write.
        const std::string target = type && type->is_string() ? type->get<std::string>() : std::string();
        const std::string point = key && key->is_string() ? key->get<std::string>() : std::string();
        const std::optional<long long> target_id =
            id && id->is_number_integer() ? std::optional<long long>(static_cast<int>(id->get<long long>())) : std::nullopt;
        // Boxes and rhombs hold markers at their corners, connectors at the ends "W" and "E". A
        // marker on box 12 at "NW" stays if 12 is among box_targets; the same marker at "W" is
        // released. An unknown target type leaves `found` false.
        const bool corner = point == "NW" || point == "NE" || point == "SW" || point == "SE";
        bool found = false;
        if (target == "box") found = corner && target_id && box_targets.count(*target_id);
        else if (target == "rhomb") found = corner && target_id && rhomb_targets.count(*target_id);
        // A connector is found by its persistent id only: the drawing item id
        // beside it is from the run that wrote the file.
        else if (target == "connection")
            found = (point == "W" || point == "E") && persistent && flow_targets.count(static_cast<int>(*persistent));
        if (found) continue;

        // The current names are set to null, and thereby added where the file lacked them.
        b["is_marker_fixated"] = false;
        for (const char* member : {"fixated_target_type", "fixated_target_id", "fixpoint_key", "fixated_target_persistent_id"})
            b[member] = nullptr;
        // The older names must go too: first_present skips the nulls just written and would
        // otherwise find the old binding again.
        for (const char* older : {"fixed_target_type", "fixed_target_id", "fixated_point_key", "fixed_anchor"}) b.erase(older);
        ++freed;
    }
    return freed;
}

// Returns the first refusal, so a file with several faults reports one at a time. It looks at
// types, ranges and sizes; whether an id refers to an existing element is not checked here.
std::optional<std::string> validate_diagram(const ordered_json& state) {
    if (!state.is_object()) return std::string("Die Datei kann nicht geöffnet werden.\nSie enthält keine Wertstrom-Darstellung.");
    // Once this has passed, each list is an array, null or absent, which check_counts and `each`
    // build on.
    if (auto r = check_members("Datei", state, "", {{"field_visibility_rules", Kind::Object, false},
                                                    {"state_box_field_definitions", Kind::Object, false},
                                                    {"box_field_order_by_type", Kind::Object, false},
                                                    {"boxes", Kind::Array, false},
                                                    {"rhombs", Kind::Array, false},
                                                    {"connections", Kind::Array, false},
                                                    {"frames", Kind::Array, false},
                                                    {"swimlanes", Kind::Array, false},
                                                    {"meanders", Kind::Array, false},
                                                    {"meander_sums", Kind::Array, false}}))
        return r;
    // Comes before the loops over the elements, so their length is bounded by the time they run.
    if (auto r = check_counts(state)) return r;
    if (auto r = metrics_basis_refusal(state)) return r;
    // The checks follow the version the loader will use.
    const long long version = diagram_version(state).value_or(1);
    // Runs `check` on the elements of one list and stops at the first refusal. It tests only for
    // absent and null, because the type of the list has been settled above.
    auto each = [&](const char* list, const std::function<std::optional<std::string>(const ordered_json&)>& check)
        -> std::optional<std::string> {
        auto it = state.find(list);
        if (it == state.end() || it->is_null()) return std::nullopt;
        for (const auto& e : *it)
            if (auto r = check(e)) return r;
        return std::nullopt;
    };

    // Id, type and position are required. The marker's binding is checked under its current and
    // its older names, since free_dangling_markers reads both.
    if (auto r = each("boxes", [](const ordered_json& b) -> std::optional<std::string> {
            if (auto r = check_members("Kästchen", b, "id",
                                       {{"id", Kind::Integer, true},
                                        {"type", Kind::Text, true},
                                        {"log_x", Kind::Number, true},
                                        {"log_y", Kind::Number, true},
                                        {"log_width", Kind::Size, false},
                                        {"log_height", Kind::Recomputed, false},
                                        {"log_radius_circlebox", Kind::SymbolSize, false},
                                        {"is_marker_fixated", Kind::Bool, false},
                                        {"fixated_target_type", Kind::Text, false},
                                        {"fixed_target_type", Kind::Text, false},
                                        {"fixated_target_id", Kind::Integer, false},
                                        {"fixed_target_id", Kind::Integer, false},
                                        {"fixpoint_key", Kind::Text, false},
                                        {"fixated_point_key", Kind::Text, false},
                                        {"fixed_anchor", Kind::Text, false},
                                        {"fixated_target_persistent_id", Kind::Integer, false}}))
                return r;
            // The size of both maps is tested before is_text_map walks through either of them. A
            // short array gets past check_entries and is refused in the second loop.
            for (const char* map : {"data", "field_values"})
                if (auto r = check_entries("Kästchen", b, "id", map, MAX_FIELDS_PER_BOX_TYPE)) return r;
            for (const char* map : {"data", "field_values"})
                if (b.contains(map) && !b[map].is_null() && !is_text_map(b[map])) return refusal("Kästchen", b, "id", map);
            return std::nullopt;
        }))
        return r;

    // A malformed rhomb in an older file does not refuse it, in line with free_dangling_markers,
    // which ignores rhombs below version 3 too. The list still counts in check_counts.
    if (version >= 3)
        if (auto r = each("rhombs", [](const ordered_json& e) {
                // Nothing is required of a rhomb, not even its id; restored_ids likewise hands out
                // a new id where none is stored.
                return check_members("Raute", e, "dict_rhomb_id",
                                     {{"dict_rhomb_id", Kind::Integer, false},
                                      {"dict_rhomb_type", Kind::Text, false},
                                      {"dict_rhomb_log_x", Kind::Number, false},
                                      {"dict_rhomb_log_y", Kind::Number, false},
                                      {"dict_rhomb_log_size", Kind::SymbolSize, false},
                                      {"dict_rhomb_symbol_key", Kind::Text, false},
                                      {"dict_rhomb_label_text", Kind::Text, false}});
            }))
            return r;

    // Both end points are required as coordinates, while the ids and ports of what the ends attach
    // to are optional.
    if (auto r = each("connections", [](const ordered_json& e) -> std::optional<std::string> {
            if (auto r = check_members("Verbinder", e, "id",
                                       {{"id", Kind::Integer, true},
                                        {"type", Kind::Text, true},
                                        {"log_x1", Kind::Number, true},
                                        {"log_y1", Kind::Number, true},
                                        {"log_x2", Kind::Number, true},
                                        {"log_y2", Kind::Number, true},
                                        {"symbol_key", Kind::Text, false},
                                        {"circle_radius_log", Kind::SymbolSize, false},
                                        {"top_text", Kind::Text, false},
                                        {"fifo_text", Kind::Text, false},
                                        {"menge_text", Kind::Text, false},
                                        {"häufigkeit_text", Kind::Text, false},
                                        {"start_box_id", Kind::Integer, false},
                                        {"start_port_index", Kind::Integer, false},
                                        {"end_box_id", Kind::Integer, false},
                                        {"end_port_index", Kind::Integer, false},
                                        {"start_conn_id", Kind::Integer, false},
                                        {"start_conn_port_index", Kind::Integer, false},
                                        {"end_conn_id", Kind::Integer, false},
                                        {"end_conn_port_index", Kind::Integer, false},
                                        {"start_rhomb_id", Kind::Integer, false},
                                        {"start_rhomb_port_index", Kind::Integer, false},
                                        {"end_rhomb_id", Kind::Integer, false},
                                        {"end_rhomb_port_index", Kind::Integer, false},
                                        {"line_width", Kind::SymbolSize, false}}))
                return r;
            if (e.contains("dash") && !e["dash"].is_null()) {
                const auto& d = e["dash"];
                // Exactly two lengths, each above 0 and at most MAX_SYMBOL_SIZE: [6, 4] passes,
                // [6] and [6, 0] do not. The size is tested before d[0] and d[1] are read, which
                // must exist on a const array.
                if (!d.is_array() || d.size() != 2 || !valid(d[0], Kind::SymbolSize) || !valid(d[1], Kind::SymbolSize))
                    return refusal("Verbinder", e, "id", "dash");
            }
            return std::nullopt;
        }))
        return r;

    // Width and height are both required here, unlike a box's, which may be missing.
    if (auto r = each("frames", [](const ordered_json& e) {
            return check_members("Rahmen", e, "id",
                                 {{"id", Kind::Integer, true},
                                  {"log_x", Kind::Number, true},
                                  {"log_y", Kind::Number, true},
                                  {"log_width", Kind::Size, true},
                                  {"log_height", Kind::Size, true},
                                  {"title", Kind::Text, false}});
        }))
        return r;

    // The id goes by another name in this list, so the same name is passed as id_key for the
    // message.
    if (auto r = each("swimlanes", [](const ordered_json& e) {
            return check_members("Swimlane", e, "dict_swimlane_id",
                                 {{"dict_swimlane_id", Kind::Integer, true},
                                  {"dict_swimlane_log_x", Kind::Number, true},
                                  {"dict_swimlane_log_y", Kind::Number, true},
                                  {"dict_swimlane_log_width", Kind::Size, true},
                                  {"dict_swimlane_log_height", Kind::Size, true},
                                  {"dict_swimlane_text", Kind::Text, false}});
        }))
        return r;

    // check_members has to pass first: the subtraction below reads both x values without testing
    // that they exist and are numbers.
    if (auto r = each("meanders", [](const ordered_json& e) -> std::optional<std::string> {
            if (auto r = check_members("Meander", e, "dict_meander_id",
                                       {{"dict_meander_id", Kind::Integer, true},
                                        {"dict_meander_type", Kind::Text, true},
                                        {"dict_meander_log_x1", Kind::Number, true},
                                        {"dict_meander_log_y1", Kind::Number, true},
                                        {"dict_meander_log_x2", Kind::Number, true},
                                        {"dict_meander_log_y2", Kind::Number, true},
                                        {"dict_meander_text", Kind::Text, false}}))
                return r;
            // The end lies at least 80 units right of the start, as the handle
            // drag keeps it; otherwise both corners would hook outwards.
            constexpr double MIN_MEANDER_WIDTH = 4 * GRID_SIZE;
            // With a start at 100, an end at 179 is refused and one at 180 passes. An end left of
            // the start gives a negative width and is refused as well.
            if (e["dict_meander_log_x2"].get<double>() - e["dict_meander_log_x1"].get<double>() < MIN_MEANDER_WIDTH)
                return refusal("Meander", e, "dict_meander_id", "dict_meander_log_x2");
            return std::nullopt;
        }))
        return r;

    if (auto r = each("meander_sums", [](const ordered_json& e) -> std::optional<std::string> {
            if (auto r = check_members("DLZ-Summen-Box", e, "id",
                                       {{"id", Kind::Integer, true},
                                        {"log_x", Kind::Number, true},
                                        {"log_y", Kind::Number, true},
                                        {"log_width", Kind::Size, true},
                                        {"log_height", Kind::Size, true},
                                        {"title", Kind::Text, false},
                                        {"manual_top_value", Kind::Text, false},
                                        {"manual_bottom_value", Kind::Text, false},
                                        {"auto_top_value", Kind::Text, false},
                                        {"auto_bottom_value", Kind::Text, false},
                                        {"auto_top_meander_ids", Kind::IntList, false},
                                        {"auto_bottom_meander_ids", Kind::IntList, false},
                                        {"display_top_mode", Kind::Text, false},
                                        {"display_bottom_mode", Kind::Text, false}}))
                return r;
            // check_members has already made sure that these hold integers; what remains is their
            // length. Repeated ids are not refused.
            for (const char* list : {"auto_top_meander_ids", "auto_bottom_meander_ids"})
                if (auto r = check_entries("DLZ-Summen-Box", e, "id", list, MAX_DIAGRAM_ELEMENTS)) return r;
            // `fields` is missing from the table above because no Kind describes a text map; its
            // size and then its content are tested here, as for the maps of a box.
            if (auto r = check_entries("DLZ-Summen-Box", e, "id", "fields", MAX_FIELDS_PER_BOX_TYPE)) return r;
            if (e.contains("fields") && !e["fields"].is_null() && !is_text_map(e["fields"]))
                return refusal("DLZ-Summen-Box", e, "id", "fields");
            return std::nullopt;
        }))
        return r;
    return std::nullopt;
}

}  // namespace quom
