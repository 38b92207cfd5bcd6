/*
 * Converts field definitions, orders, rules and value maps to JSON, and reads scalars, indexes and
 * value maps back. Reading is tolerant: a value of an unusable type gives an empty optional or is
 * left out of the map, so callers choose the fallback. Integer, float and text indexes are all
 * held to the same magnitude limit before they become an int. The writers build ordered objects,
 * so the members come out in the order in which the source container is walked.
 */
#include "fields/FieldJson.h"

#include <charconv>
#include <cmath>

namespace quom {

using nlohmann::ordered_json;

namespace {

// The range test has to come before the cast, because converting an out-of-range floating value to
// int is undefined. Truncation comes first, so 1000000000.9 still passes as 1000000000, while
// 1000000001 gives nothing.
std::optional<int> checked_index(long double value) {
    if (!std::isfinite(value)) return std::nullopt;
    long double truncated = std::trunc(value);
    if (truncated > static_cast<long double>(FIELD_ORDER_INDEX_LIMIT) ||
        truncated < -static_cast<long double>(FIELD_ORDER_INDEX_LIMIT))
        return std::nullopt;
    return static_cast<int>(truncated);
}

// Locale-independent: a German locale must not turn "4.0" into 40.
std::optional<int> parse_numeric_text(const std::string& raw) {
    std::string text = trim_field_text(raw);
    // std::from_chars accepts a leading minus but no plus, so one plus is removed by hand. The
    // sign check that follows is needed because "+-2" would otherwise be read as -2.
    bool had_plus = !text.empty() && text.front() == '+';
    if (had_plus) text.erase(0, 1);
    if (text.empty() || (had_plus && (text.front() == '+' || text.front() == '-'))) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    long long integer = 0;
    auto [ptr, ec] = std::from_chars(first, last, integer);
    // The whole text must be consumed: "4.0" stops at the dot as an integer and goes on to the
    // double parse, which gives 4, while "3 x" fails both.
    if (ec == std::errc() && ptr == last) return checked_index(static_cast<long double>(integer));
    double real = 0;
    auto [rptr, rec] = std::from_chars(first, last, real);
    if (rec == std::errc() && rptr == last) return checked_index(real);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> json_scalar_text(const ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

std::optional<int> parse_order_index(const ordered_json& value) {
    // Tested before the signed case because is_number_integer() is also true for unsigned values,
    // and a huge one would turn negative when read as long long.
    if (value.is_number_unsigned()) {
        auto v = value.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(FIELD_ORDER_INDEX_LIMIT)) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) return checked_index(static_cast<long double>(value.get<long long>()));
    if (value.is_number_float()) return checked_index(value.get<double>());
    if (value.is_string()) return parse_numeric_text(value.get<std::string>());
    return std::nullopt;
}

FieldTextMap field_text_map_from_json(const ordered_json& value) {
    FieldTextMap out;
    if (!value.is_object()) return out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (auto text = json_scalar_text(it.value())) out.insert_or_assign(it.key(), *text);
    }
    return out;
}

ordered_json field_text_map_to_json(const FieldTextMap& values) {
    ordered_json out = ordered_json::object();
    // The keys of the map are distinct, so each member is appended without
    // the search for a twin that the object's own insert makes.
    auto& members = static_cast<std::vector<std::pair<const std::string, ordered_json>>&>(
        out.get_ref<ordered_json::object_t&>());
    // The cast relies on the library's ordered object type deriving from a std::vector of
    // key/value pairs.
    members.reserve(values.size());
    for (const auto& [key, text] : values) members.emplace_back(key, text);
    return out;
}

ordered_json field_definition_to_json(const FieldDefinition& definition) {
    ordered_json out = ordered_json::object();
    out["field_id"] = definition.field_id;
    out["field_name"] = definition.field_name;
    // The tests look at the optional, not at its value: a held false is written, an absent member
    // leaves no key.
    if (definition.is_primary) out["is_primary"] = *definition.is_primary;
    if (definition.order_index) out["order_index"] = *definition.order_index;
    if (definition.source) out["source"] = *definition.source;
    if (definition.source_user) out["source_user"] = *definition.source_user;
    if (definition.source_state) out["source_state"] = *definition.source_state;
    return out;
}

ordered_json field_definitions_to_json(const BoxFieldDefinitionsByType& definitions) {
    ordered_json out = ordered_json::object();
    for (const auto& [box_type, list] : definitions) {
        ordered_json records = ordered_json::array();
        for (const auto& def : list) records.push_back(field_definition_to_json(def));
        out[box_type] = std::move(records);
    }
    return out;
}

ordered_json box_field_order_to_json(const BoxFieldOrderByType& order) {
    ordered_json out = ordered_json::object();
    for (const auto& [box_type, ids] : order) out[box_type] = ids;
    return out;
}

ordered_json field_visibility_rules_to_json(const FieldVisibilityRules& rules) {
    ordered_json out = ordered_json::object();
    for (const auto& [box_type, by_id] : rules) out[box_type] = field_text_map_to_json(by_id);
    return out;
}

}  // namespace quom
