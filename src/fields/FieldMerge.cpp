/*
 * Combines the built-in, user and state field definitions into one ordered list of active fields
 * per box type. JSON input is first normalised into typed lists and orders, and the functions then
 * work on the members of FieldsState. The steps depend on each other: the field order is completed
 * from the sources, the merge follows that order, and the visibility rules are built from the
 * merged lists. After a change to a source they therefore have to run in this sequence. A field is
 * active when the built-in or the state definitions have it; the user definitions can rename and
 * mark such a field but not activate one.
 */
#include "fields/FieldMerge.h"

#include "fields/FieldJson.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace quom {

using nlohmann::ordered_json;

namespace {

// A definition without an index sorts as 9999, so behind the usual small positions.
int sort_index(const FieldDefinition& def) {
    return def.order_index.value_or(FIELD_ORDER_INDEX_MISSING);
}

// Primary entries first, then ascending index; stable so that equal indexes
// keep their stored order.
FieldDefinitionList sorted_primary_first(FieldDefinitionList list) {
    // A primary entry with index 7 comes before another entry with index 0; an absent `is_primary`
    // counts as not primary.
    std::stable_sort(list.begin(), list.end(), [](const FieldDefinition& a, const FieldDefinition& b) {
        bool pa = a.is_primary.value_or(false);
        bool pb = b.is_primary.value_or(false);
        if (pa != pb) return pa;
        return sort_index(a) < sort_index(b);
    });
    return list;
}

// Leaves `is_primary` out of account, so a field of the state definitions does not move ahead
// because of that flag.
FieldDefinitionList sorted_by_index(FieldDefinitionList list) {
    std::stable_sort(list.begin(), list.end(), [](const FieldDefinition& a, const FieldDefinition& b) {
        return sort_index(a) < sort_index(b);
    });
    return list;
}

// Callers can loop over the result without a null check, as an unknown type gives a shared empty
// list. Otherwise the reference points into the map and must not be kept across a change to it.
const FieldDefinitionList& list_of(const BoxFieldDefinitionsByType& by_type, const std::string& box_type) {
    static const FieldDefinitionList empty;
    const FieldDefinitionList* list = by_type.get(box_type);
    return list ? *list : empty;
}

// The first appearance of an id decides its place. `seen` may hold more than `out` does: an id put
// there beforehand is kept out of the list, which the merge uses for the primary field.
void append_unique(std::vector<std::string>& out, std::set<std::string>& seen, const std::string& id) {
    if (id.empty() || seen.count(id)) return;
    seen.insert(id);
    out.push_back(id);
}

void append_type(std::vector<std::string>& types, const std::string& box_type) {
    if (std::find(types.begin(), types.end(), box_type) == types.end()) types.push_back(box_type);
}

// Standard types in table order, then further keys of the user and then the
// state definitions in order of first appearance.
std::vector<std::string> box_types_of_sources(const FieldsState& state) {
    std::vector<std::string> types = standard_box_types();
    for (const auto& [box_type, list] : state.user_box_field_definitions) append_type(types, box_type);
    for (const auto& [box_type, list] : state.state_box_field_definitions) append_type(types, box_type);
    return types;
}

}  // namespace

// The sources must be set first, since the order and the merge read them, and the rules come last
// because they are made for the merged fields. Clearing the state definitions and the order drops
// what an earlier diagram left there.
void initialize_fields_state(FieldsState& state, BoxFieldDefinitionsByType user_definitions) {
    state.standard_box_field_definitions = built_in_box_field_definitions();
    state.user_box_field_definitions = std::move(user_definitions);
    state.state_box_field_definitions.clear();
    state.box_field_order_by_type.clear();
    ensure_box_field_order_by_type(state);
    merge_box_field_definitions_from_sources(state);
    reset_field_visibility_rules(state);
}

// Returns a copy, which stays valid when the state is merged again; an unknown type gives an empty
// list.
MergedFieldDefinitionList get_box_field_definitions(const FieldsState& state, const std::string& box_type) {
    const MergedFieldDefinitionList* list = state.box_field_definitions.get(box_type);
    return list ? *list : MergedFieldDefinitionList{};
}

// Turns stored records into complete definitions sorted primary first. Entries that are not
// objects, or whose id or name is missing or blank, are left out. Repeated ids are kept here; the
// functions that build id lists and the merge reduce them to one.
FieldDefinitionList normalize_field_definition_list(const ordered_json& definitions,
                                                     const std::string& source_name) {
    FieldDefinitionList out;
    if (!definitions.is_array()) return out;

    std::vector<std::size_t> unreadable;  // positions in `out` whose index could not be read
    std::optional<int> largest;
    int position = 0;
    for (const auto& entry : definitions) {
        // Skipped entries use up a position too. If entry 0 is unusable, entry 1 still gets the
        // default index 1 and does not become primary by default.
        const int pos = position++;
        if (!entry.is_object()) continue;
        auto member = [&](const char* key) -> const ordered_json* {
            auto it = entry.find(key);
            return it == entry.end() ? nullptr : &*it;
        };
        std::string id, name;
        if (const auto* v = member("field_id")) id = trim_field_text(json_scalar_text(*v).value_or(""));
        if (const auto* v = member("field_name")) name = trim_field_text(json_scalar_text(*v).value_or(""));
        if (id.empty() || name.empty()) continue;

        FieldDefinition def;
        def.field_id = std::move(id);
        def.field_name = std::move(name);
        const auto* source = member("source");
        def.source = (source && source->is_string()) ? source->get<std::string>() : source_name;
        const auto* primary = member("is_primary");
        // Only a real JSON boolean is taken; a text such as "true" falls back to the rule that the
        // first position is primary.
        def.is_primary = (primary && primary->is_boolean()) ? primary->get<bool>() : pos == 0;

        const auto* index = member("order_index");
        // A missing or null index means the entry's position, while one that is present but
        // unreadable waits until the largest readable index is known.
        if (!index || index->is_null()) {
            def.order_index = pos;
        } else if (auto parsed = parse_order_index(*index)) {
            def.order_index = *parsed;
        } else {
            unreadable.push_back(out.size());
        }
        if (def.order_index) largest = std::max(largest.value_or(*def.order_index), *def.order_index);
        out.push_back(std::move(def));
    }

    // Unreadable indexes go past every readable one, in file order.
    int next = largest ? *largest + 1 : 0;
    // Stored indexes 0, "x", 4, "y" become 0, 5, 4, 6; if none can be read, numbering starts at 0.
    // The limit in parse_order_index keeps the addition from overflowing.
    for (std::size_t i : unreadable) out[i].order_index = next++;

    return sorted_primary_first(std::move(out));
}

// The result has exactly the standard box types, in table order, with an empty list where the
// input has nothing usable. Other keys of the input are dropped.
BoxFieldDefinitionsByType normalize_box_field_definitions_by_box_type(const ordered_json& definitions_by_type,
                                                                       const std::string& source_name) {
    BoxFieldDefinitionsByType out;
    for (const auto& box_type : standard_box_types()) {
        FieldDefinitionList list;
        if (definitions_by_type.is_object()) {
            auto it = definitions_by_type.find(box_type);
            if (it != definitions_by_type.end()) list = normalize_field_definition_list(*it, source_name);
        }
        out.insert_or_assign(box_type, std::move(list));
    }
    return out;
}

// Built-in ids come first in their stored order, then those the state definitions add, by index.
// An id in both keeps its built-in place, and the user definitions are not consulted.
std::vector<std::string> get_active_field_ids_for_box_type(const FieldsState& state, const std::string& box_type) {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (const auto& def : list_of(state.standard_box_field_definitions, box_type))
        append_unique(ids, seen, def.field_id);
    for (const auto& def : sorted_by_index(list_of(state.state_box_field_definitions, box_type)))
        append_unique(ids, seen, def.field_id);
    return ids;
}

// The order used where nothing else is stored: built-in fields with the primary first, then the
// added fields of the state definitions. A type that occurs only in the user definitions gets an
// empty list.
BoxFieldOrderByType build_default_box_field_order_by_type(const FieldsState& state) {
    BoxFieldOrderByType out;
    for (const auto& box_type : box_types_of_sources(state)) {
        std::vector<std::string> ids;
        std::set<std::string> seen;
        for (const auto& def : sorted_primary_first(list_of(state.standard_box_field_definitions, box_type)))
            append_unique(ids, seen, def.field_id);
        for (const auto& def : sorted_by_index(list_of(state.state_box_field_definitions, box_type)))
            append_unique(ids, seen, def.field_id);
        out.insert_or_assign(box_type, std::move(ids));
    }
    return out;
}

// Reads the JSON into a plain order and leaves trimming, duplicates and gaps to the overload
// below. Ids stored as numbers are accepted as their text; other elements that are not text are
// skipped.
BoxFieldOrderByType normalize_box_field_order_by_type(const FieldsState& state, const ordered_json& raw_order) {
    BoxFieldOrderByType order;
    if (raw_order.is_object()) {
        for (auto it = raw_order.begin(); it != raw_order.end(); ++it) {
            // Creates the entry even if its value is no array, so the box type stays in the result
            // and gets its default order.
            std::vector<std::string>& ids = order[it.key()];
            if (!it.value().is_array()) continue;
            for (const auto& element : it.value())
                if (auto text = json_scalar_text(element)) ids.push_back(*text);
        }
    }
    return normalize_box_field_order_by_type(state, order);
}

// Wanted ids keep their order and missing defaults follow: with defaults a, b, c, the stored order
// "c", " a " becomes c, a, b. Ids that no source defines are kept as well; the merge passes over
// them.
BoxFieldOrderByType normalize_box_field_order_by_type(const FieldsState& state, const BoxFieldOrderByType& order) {
    BoxFieldOrderByType defaults = build_default_box_field_order_by_type(state);
    std::vector<std::string> types = defaults.keys();
    std::set<std::string> known(types.begin(), types.end());
    // Types that occur only in the stored order are kept too, behind those of the sources.
    for (const auto& [box_type, ids] : order)
        if (known.insert(box_type).second) types.push_back(box_type);

    BoxFieldOrderByType out;
    for (const auto& box_type : types) {
        std::vector<std::string> ids;
        std::set<std::string> seen;
        if (const auto* wanted = order.get(box_type))
            for (const auto& id : *wanted) append_unique(ids, seen, trim_field_text(id));
        if (const auto* fallback = defaults.get(box_type))
            for (const auto& id : *fallback) append_unique(ids, seen, id);
        out.insert_or_assign(box_type, std::move(ids));
    }
    return out;
}

// An existing order keeps its sequence, and fields defined since then join at the end of their
// type's list.
void ensure_box_field_order_by_type(FieldsState& state) {
    state.box_field_order_by_type = normalize_box_field_order_by_type(state, state.box_field_order_by_type);
}

// Only the built-in definitions decide this, so a primary flag in the user or state definitions
// has no effect here. Without a flagged entry the lowest index wins; a box type with no built-in
// fields has no primary field.
std::optional<std::string> primary_field_id(const FieldsState& state, const std::string& box_type) {
    for (const auto& def : sorted_primary_first(list_of(state.standard_box_field_definitions, box_type)))
        if (!def.field_id.empty()) return def.field_id;
    return std::nullopt;
}

// Gathers what the sources say about each id, then emits the primary field and after it the other
// active ones in the stored order, numbered anew. With built-in fields a (primary), b, c, an added
// field x and the order x, c, a, the result is a, x, c, b with indexes 0 to 3.
void merge_box_field_definitions_from_sources(FieldsState& state) {
    ensure_box_field_order_by_type(state);

    struct Collected {
        std::string field_name;
        bool is_primary = false;
        int order_index = FIELD_ORDER_INDEX_MISSING;
        bool source_standard = false;
        bool source_user = false;
        bool source_state = false;
    };
    enum class Source { Standard, User, State };

    MergedBoxFieldDefinitions merged;
    for (const auto& box_type : box_types_of_sources(state)) {
        OrderedMap<std::string, Collected> collected;
        auto collect = [&](const FieldDefinitionList& list, Source source) {
            for (const auto& def : list) {
                if (def.field_id.empty()) continue;
                Collected* entry = collected.get(def.field_id);
                if (!entry) {
                    Collected fresh;
                    fresh.field_name = def.field_name;
                    fresh.is_primary = def.is_primary.value_or(false);
                    fresh.order_index = sort_index(def);
                    collected.insert_or_assign(def.field_id, fresh);
                    // `entry` has to point at the stored record, because the name and the source
                    // marks set below would be lost on `fresh`.
                    entry = collected.get(def.field_id);
                }
                // Later sources rename: a diagram's name beats the user's, which beats the built-in one.
                if (!def.field_name.empty()) entry->field_name = def.field_name;
                switch (source) {
                    case Source::Standard:
                        entry->source_standard = true;
                        entry->is_primary = def.is_primary.value_or(false);
                        entry->order_index = sort_index(def);
                        break;
                    case Source::User: entry->source_user = true; break;
                    case Source::State: entry->source_state = true; break;
                }
            }
        };
        // The sequence of these calls settles the name, as the last one that is not empty stays.
        collect(list_of(state.standard_box_field_definitions, box_type), Source::Standard);
        collect(list_of(state.user_box_field_definitions, box_type), Source::User);
        collect(list_of(state.state_box_field_definitions, box_type), Source::State);

        const std::optional<std::string> primary = primary_field_id(state, box_type);
        const std::vector<std::string> active = get_active_field_ids_for_box_type(state, box_type);
        // Ids known only from the user definitions were collected above but are not in this set,
        // so they do not reach the merged list.
        const std::set<std::string> active_set(active.begin(), active.end());

        std::vector<std::string> ordered;
        std::set<std::string> seen;
        // Keeps the primary field out of `ordered`, whatever place the stored order gives it, so
        // it is emitted once and at the head.
        if (primary) seen.insert(*primary);
        if (const auto* wanted = state.box_field_order_by_type.get(box_type))
            for (const auto& id : *wanted)
                if (active_set.count(id)) append_unique(ordered, seen, id);
        for (const auto& id : active) append_unique(ordered, seen, id);

        MergedFieldDefinitionList list;
        auto emit = [&](const std::string& id, const Collected& c, bool is_primary) {
            MergedFieldDefinition def;
            def.field_id = id;
            def.field_name = c.field_name;
            def.is_primary = is_primary;
            // The size before the append is the entry's own position, so the indexes run from 0
            // without gaps whatever the sources stored.
            def.order_index = static_cast<int>(list.size());
            def.source_standard = is_primary ? true : c.source_standard;
            def.source_user = c.source_user;
            def.source_state = c.source_state;
            list.push_back(std::move(def));
        };
        if (primary)
            if (const Collected* c = collected.get(*primary)) emit(*primary, *c, true);
        for (const auto& id : ordered)
            if (const Collected* c = collected.get(id)) emit(id, *c, false);
        merged.insert_or_assign(box_type, std::move(list));
    }
    // The former lists stay in place until all the new ones are built.
    state.box_field_definitions = std::move(merged);
}

// Walks the merged definitions, so the merge has to run first. Each merged field gets a rule,
// "immer" if none is stored, and stored rules for other box types or fields are dropped.
FieldVisibilityRules migrate_field_visibility_rules_to_field_ids(const FieldsState& state,
                                                                  const ordered_json& raw_rules) {
    FieldVisibilityRules out;
    for (const auto& [box_type, definitions] : state.box_field_definitions) {
        const ordered_json* loaded = nullptr;
        if (raw_rules.is_object()) {
            auto it = raw_rules.find(box_type);
            if (it != raw_rules.end() && it->is_object()) loaded = &*it;
        }
        // The stored rules by key, found in one step each however many a
        // file holds (the object itself searches linearly).
        std::unordered_map<std::string, const ordered_json*> stored;
        // The map holds pointers into `raw_rules`, which stays unchanged for the length of this
        // function.
        if (loaded)
            for (auto it = loaded->begin(); it != loaded->end(); ++it) stored.try_emplace(it.key(), &it.value());
        FieldTextMap rules;
        for (const auto& def : definitions) {
            std::string rule = FIELD_VISIBILITY_IMMER;
            // Newer files key by id; older ones by the field's name.
            auto it = stored.find(def.field_id);
            // The name is tried only if the id has no rule, so with both present the id wins.
            if (it == stored.end()) it = stored.find(def.field_name);
            // A value that is no text is kept as its JSON text, so true becomes "true". The
            // replace handler keeps invalid UTF-8 inside such a value from throwing.
            if (it != stored.end())
                rule = it->second->is_string()
                           ? it->second->get<std::string>()
                           : it->second->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            rules.insert_or_assign(def.field_id, std::move(rule));
        }
        out.insert_or_assign(box_type, std::move(rules));
    }
    return out;
}

// A null JSON value holds no rules, so each field of the merged lists falls back to "immer".
void reset_field_visibility_rules(FieldsState& state) {
    state.field_visibility_rules = migrate_field_visibility_rules_to_field_ids(state, ordered_json());
}

// An unknown box type or field counts as "immer". The reference may point into the state, so it
// must not be kept once the rules are replaced.
const std::string& field_visibility_rule(const FieldsState& state, const std::string& box_type,
                                         const std::string& field_id) {
    static const std::string always = FIELD_VISIBILITY_IMMER;
    if (const FieldTextMap* rules = state.field_visibility_rules.get(box_type))
        if (const std::string* rule = rules->get(field_id)) return *rule;
    return always;
}

}  // namespace quom
