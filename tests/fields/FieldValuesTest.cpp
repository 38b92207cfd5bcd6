/*
 * Checks how box values move between two forms, field_values keyed by field id and data keyed by
 * field name, and how they follow a change of the definitions. A definition change takes three
 * steps in a fixed order: keep the old merged definitions, merge the new ones, then synchronise
 * the boxes against both. Further tests cover dropping unticked fields, rebuilding the diagram's
 * own definitions and finding new ids. The last test runs OrderedMap beside a plain list through
 * the same operations.
 */
#include "fields/FieldValues.h"
#include "fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quom {
namespace {

using test::J;

// Stands in for a box record: the operations only touch these three members.
struct Box {
    // Selects the field definitions that apply to the box.
    std::string type;
    // Values by field id, which survive a renamed field.
    FieldTextMap field_values;
    // The same values by field name, so its keys change when a field is renamed.
    FieldTextMap data;
};

// Gives "hinweis" a second active field beside the standard "hinweis_frage", so a test can fill
// one and leave the other missing.
const char* kDiagramExtra = R"({"hinweis": [{"field_id": "extra", "field_name": "Extra"}]})";

TEST(FieldValueConversions, CoverExactlyTheActiveFieldsAndFillPlaceholders) {
    const FieldsState state = test::fields_state(J("{}"), J(kDiagramExtra));
    const FieldTextMap by_id = build_field_values_from_legacy_data(
        state, "hinweis", FieldTextMap{{"Hinweis/Frage", "Warum?"}, {"Fremd", "weg"}});
    EXPECT_EQ(by_id, (FieldTextMap{{"hinweis_frage", "Warum?"}, {"extra", "???"}}));

    const FieldTextMap by_name = build_legacy_data_from_field_values(
        state, "hinweis", FieldTextMap{{"extra", "x"}, {"fremd", "weg"}});
    EXPECT_EQ(by_name, (FieldTextMap{{"Hinweis/Frage", "???"}, {"Extra", "x"}}));

    EXPECT_EQ(placeholder_field_values(state, "hinweis"), (FieldTextMap{{"hinweis_frage", "???"}, {"extra", "???"}}));
    EXPECT_TRUE(placeholder_field_values(state, "engpass").empty());
}

// Names need not be unique, but data has one entry per name. The fields are written in display
// order, so "zweite" overwrites the value of "hinweis_frage" and the first value is missing from
// the result.
TEST(FieldValueConversions, LaterFieldWinsWhenTwoActiveFieldsShareAName) {
    const FieldsState state =
        test::fields_state(J("{}"), J(R"({"hinweis": [{"field_id": "zweite", "field_name": "Hinweis/Frage"}]})"));
    const FieldTextMap by_name = build_legacy_data_from_field_values(
        state, "hinweis", FieldTextMap{{"hinweis_frage", "erste"}, {"zweite", "zweite"}});
    EXPECT_EQ(by_name, (FieldTextMap{{"Hinweis/Frage", "zweite"}}));
}

TEST(FieldValueConversions, CompletesStoredValuesFromDataByName) {
    const FieldsState state = test::fields_state(J("{}"), J(kDiagramExtra));
    const FieldTextMap values = complete_field_values_from_data(
        state, "hinweis", FieldTextMap{{"inaktiv", "bleibt"}}, FieldTextMap{{"Extra", "aus data"}});
    EXPECT_EQ(values, (FieldTextMap{{"inaktiv", "bleibt"}, {"hinweis_frage", "???"}, {"extra", "aus data"}}));
}

// The text is trimmed and must then be blank or exactly three question marks; four of them, or
// other text in front, count as a real value.
TEST(FieldValueEmptiness, PlaceholderAndBlanksCountAsEmpty) {
    for (const char* empty : {"", "   ", "???", " ??? \n"}) EXPECT_TRUE(is_field_value_empty(empty)) << empty;
    for (const char* filled : {"0", "????", "a ???"}) EXPECT_FALSE(is_field_value_empty(filled)) << filled;
}

TEST(Synchronize, KeepsValuesByIdFallsBackToOldNamesAndHonoursAllowedIds) {
    FieldsState state = test::fields_state(J("{}"), J(R"({"hinweis": [
        {"field_id": "extra", "field_name": "Extra"},
        {"field_id": "alt", "field_name": "Alt"}
    ]})"));
    // This must be a copy taken before the merge below, which replaces the merged definitions. The
    // old names in it are the one way to find values still stored under them.
    const MergedBoxFieldDefinitions before = state.box_field_definitions;

    // Rename "extra" and "alt", add "neu".
    state.state_box_field_definitions = normalize_box_field_definitions_by_box_type(J(R"({"hinweis": [
        {"field_id": "extra", "field_name": "Extra neu"},
        {"field_id": "alt", "field_name": "Alt neu"},
        {"field_id": "neu", "field_name": "Neu"}
    ]})"), FIELD_SOURCE_STATE);
    // Until this runs, the new names and the field "neu" are not part of the merged definitions
    // that the synchronisation works from.
    merge_box_field_definitions_from_sources(state);

    std::vector<Box> boxes = {
        // by id; "alt" only under its old name in data
        {"hinweis", FieldTextMap{{"hinweis_frage", "F"}, {"extra", "E"}}, FieldTextMap{{"Alt", "A"}}},
        // no values by id at all: everything by name
        {"hinweis", FieldTextMap{}, FieldTextMap{{"Hinweis/Frage", "F2"}, {"Extra neu", "E2"}, {"Alt", "A2"}}},
        {"engpass", FieldTextMap{}, FieldTextMap{}},
    };
    synchronize_box_field_data_after_definition_change(state, boxes, before);

    // "alt" has no value by id and none under its new name, so its old name from before leads to
    // "A". "neu" is found nowhere and gets the placeholder.
    EXPECT_EQ(boxes[0].field_values,
              (FieldTextMap{{"hinweis_frage", "F"}, {"extra", "E"}, {"alt", "A"}, {"neu", "???"}}));
    // data is rebuilt from the values by id, so the old key "Alt" is gone and its value sits under
    // "Alt neu".
    EXPECT_EQ(boxes[0].data, (FieldTextMap{{"Hinweis/Frage", "F"}, {"Extra neu", "E"}, {"Alt neu", "A"}, {"Neu", "???"}}));
    // Without values by id they are first built from `data` with the new
    // names; a field found under none of them already holds "???" then, so
    // its old name is not consulted.
    EXPECT_EQ(boxes[1].field_values,
              (FieldTextMap{{"hinweis_frage", "F2"}, {"extra", "E2"}, {"alt", "???"}, {"neu", "???"}}));
    EXPECT_TRUE(boxes[2].field_values.empty());

    // Registries keyed by item id work the same; an allowed set drops the rest.
    std::map<int, Box> registry = {{7, {"hinweis", FieldTextMap{{"extra", "E"}, {"alt", "A"}}, FieldTextMap{}}}};
    // Per box type, the ids whose values may stay.
    AllowedFieldIdsByType allowed;
    allowed["hinweis"] = {"hinweis_frage", "extra"};
    // Current definitions are passed as the old ones, so no rename is involved and the effect of
    // the allowed set shows alone.
    synchronize_box_field_data_after_definition_change(state, registry, state.box_field_definitions, allowed);
    // "alt" loses its value, while the allowed "hinweis_frage" had none and gets the placeholder.
    EXPECT_EQ(registry.at(7).field_values, (FieldTextMap{{"hinweis_frage", "???"}, {"extra", "E"}}));
    EXPECT_EQ(registry.at(7).data, (FieldTextMap{{"Hinweis/Frage", "???"}, {"Extra neu", "E"}, {"Alt neu", "???"}, {"Neu", "???"}}));
}

// Standard ids stay without being ticked. A type missing from the allowed map counts as having
// nothing ticked, so "problem" loses "bleibt" but keeps "dauer".
TEST(RemoveUncheckedStateFields, KeepsStandardAndStillTickedIds) {
    const FieldsState state = test::fields_state();
    std::vector<Box> boxes = {
        {"hinweis", FieldTextMap{{"hinweis_frage", "F"}, {"bleibt", "B"}, {"weg", "W"}}, FieldTextMap{}},
        {"problem", FieldTextMap{{"dauer", "D"}, {"bleibt", "B"}}, FieldTextMap{}},
    };
    AllowedFieldIdsByType allowed;
    allowed["hinweis"] = {"bleibt"};
    remove_unchecked_state_fields_from_boxes(state, boxes, allowed);
    EXPECT_EQ(boxes[0].field_values, (FieldTextMap{{"hinweis_frage", "F"}, {"bleibt", "B"}}));
    EXPECT_EQ(boxes[1].field_values, (FieldTextMap{{"dauer", "D"}}));  // no ticked ids for its type
}

// The result is taken from the merged fields, not from the ids found in the box. "nur_benutzer"
// has a value but is not active, so it is left out; "b" has no value in the box and is still
// carried.
TEST(RebuildStateDefinitions, CarriesActiveNonStandardFieldsInDisplayOrder) {
    FieldsState state = test::fields_state(
        J(R"({"hinweis": [{"field_id": "nur_benutzer", "field_name": "Nur Benutzer"}]})"),
        J(R"({"hinweis": [{"field_id": "b", "field_name": "B", "order_index": 1},
                          {"field_id": "a", "field_name": "A", "order_index": 2}]})"),
        J(R"({"hinweis": ["a", "b"]})"));
    const std::vector<Box> boxes = {
        {"hinweis", FieldTextMap{{"hinweis_frage", "F"}, {"nur_benutzer", "x"}, {"a", "A"}}, FieldTextMap{}},
    };
    rebuild_state_box_field_definitions_from_boxes(state, boxes);

    EXPECT_EQ(state.state_box_field_definitions.keys(), standard_box_types());
    const FieldDefinitionList& hinweis = state.state_box_field_definitions.at("hinweis");
    ASSERT_EQ(hinweis.size(), 2u);
    EXPECT_EQ(hinweis[0].field_id, "a");
    // The new index is the display position, with the standard field at 0. The saved order puts
    // "a" first, so it changes from 2 to 1.
    EXPECT_EQ(hinweis[0].order_index, 1);
    EXPECT_EQ(hinweis[1].field_id, "b");
    EXPECT_EQ(hinweis[1].order_index, 2);
    EXPECT_EQ(hinweis[1].is_primary, false);
    EXPECT_EQ(hinweis[1].source_state, true);
    // The origin is recorded by the source_state flag; the text form stays unset.
    EXPECT_FALSE(hinweis[1].source.has_value());
    EXPECT_TRUE(state.state_box_field_definitions.at("problem").empty());
}

// Candidates are the bare name, then suffixes from _2 upwards, and rows are trimmed before
// comparing. A taken _2 does not matter while the bare name is free; with the bare name, _2 and _3
// taken the answer is _4.
TEST(NewFieldId, FirstFreeCandidateAmongTheRowsOfOneType) {
    struct Case {
        std::vector<std::string> rows;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "neues_textfeld"},
        {{"sonstiges", "neues_textfeld_2"}, "neues_textfeld"},
        {{" neues_textfeld "}, "neues_textfeld_2"},
        {{"neues_textfeld", "neues_textfeld_2", "neues_textfeld_3"}, "neues_textfeld_4"},
    };
    for (const Case& c : cases) EXPECT_EQ(generate_new_field_id(c.rows), c.expected);
}

}  // namespace
}  // namespace quom

namespace quom {

// A long map (indexed) answers like a short one (searched) through inserts,
// overwrites, erases, copies and moves, in insertion order throughout.
TEST(OrderedMapIndex, LongMapsAnswerLikeAListInOrder) {
    OrderedMap<std::string, std::string> map;
    // Reference for the expected content and order; each change to the map is repeated here.
    std::vector<std::pair<std::string, std::string>> list;
    // Overwriting a known key leaves it at its old place in both containers.
    auto put = [&](const std::string& k, const std::string& v) {
        map.insert_or_assign(k, v);
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& kv) { return kv.first == k; });
        if (it == list.end()) list.emplace_back(k, v);
        else it->second = v;
    };
    // Also checks the result of erase: it must report a removal exactly when the list lost a pair.
    auto drop = [&](const std::string& k) {
        EXPECT_EQ(map.erase(k), std::erase_if(list, [&](const auto& kv) { return kv.first == k; }) > 0);
    };
    // The size check comes first and leaves the lambda on failure, which keeps list[i] in range in
    // the loop below.
    auto same = [&](const OrderedMap<std::string, std::string>& m, const char* when) {
        ASSERT_EQ(m.size(), list.size()) << when;
        std::size_t i = 0;
        for (const auto& [k, v] : m) {
            EXPECT_EQ(k, list[i].first) << when;
            EXPECT_EQ(v, list[i].second) << when;
            ++i;
        }
        // Lookup by key is checked apart from iteration, since an index left stale by an erase
        // could still iterate correctly. get() is tested for null before it is read.
        for (const auto& [k, v] : list) EXPECT_TRUE(m.get(k) && *m.get(k) == v) << when << " " << k;
        EXPECT_FALSE(m.contains("absent")) << when;
    };
    for (int i = 0; i < 300; ++i) put("k" + std::to_string(i), "v" + std::to_string(i));
    same(map, "filled");
    for (int i = 0; i < 300; i += 7) put("k" + std::to_string(i), "neu");
    // Removes 27 keys spread over the map, so the entries behind each gap move up.
    for (int i = 3; i < 300; i += 11) drop("k" + std::to_string(i));
    drop("absent");
    same(map, "after overwrites and erases");
    // Insertion through operator[] must be visible to lookups as well, so this one does not go
    // through put.
    map["k5000"] = "x";
    list.emplace_back("k5000", "x");
    const OrderedMap<std::string, std::string> copy = map;
    put("after_copy", "y");
    // The copy must have its own lookup, independent of later inserts into the source.
    EXPECT_FALSE(copy.contains("after_copy"));
    same(map, "after the copy");
    OrderedMap<std::string, std::string> moved = std::move(map);
    same(moved, "moved");
    // Assigning to the moved-from map must make it fully usable again.
    map = moved;
    same(map, "assigned back");
    map.clear();
    // "k1" was present until now, so finding it would mean that clear() left old lookup entries
    // behind.
    EXPECT_TRUE(map.empty() && !map.contains("k1"));
}

}  // namespace quom
