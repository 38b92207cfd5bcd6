/*
 * Checks how field definitions, field order and visibility rules are normalised from loosely typed
 * JSON and merged per box type. The merge, order and visibility tests start from
 * test::fields_state, which normalises the user and diagram definitions, then the order, merges
 * them and resets the visibility rules; the order has to be in place before the merge that applies
 * it. Merged lists are read back through get_box_field_definitions, or as bare ids through
 * merged_ids. Expected sizes and positions depend on the built-in standard fields, so a change to
 * those shows up here.
 */
#include "fields/FieldMerge.h"
#include "fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace quom {
namespace {

using test::J;
using test::merged_ids;
using Ids = std::vector<std::string>;

// Reduces a normalised list to its ids, so that one comparison covers order and length together;
// merged_ids does the same for merged lists.
Ids ids_of(const FieldDefinitionList& list) {
    Ids out;
    for (const auto& def : list) out.push_back(def.field_id);
    return out;
}

// Defaults come from the place in the input array, not in the result: "d" stands fifth and gets
// order_index 4 although it ends up second. A name that is blank after trimming, as for "c", drops
// the entry just like a missing id, and so does an element that is not an object.
TEST(NormalizeDefinitionList, TrimsSkipsAndFillsDefaultsByPosition) {
    // The first entry has no id: it is skipped but still takes position 0, so
    // no remaining entry becomes primary by default.
    const FieldDefinitionList list = normalize_field_definition_list(J(R"([
        {"field_name": "Ohne Id"},
        {"field_id": "  b ", "field_name": " Beta "},
        {"field_id": "c", "field_name": "   "},
        "kein Objekt",
        {"field_id": "d", "field_name": "Delta", "source": "state", "is_primary": false}
    ])"), "user");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].field_id, "b");
    EXPECT_EQ(list[0].field_name, "Beta");
    EXPECT_EQ(list[0].is_primary, false);
    EXPECT_EQ(list[0].order_index, 1);
    EXPECT_EQ(list[0].source, "user");
    EXPECT_EQ(list[1].field_id, "d");
    EXPECT_EQ(list[1].order_index, 4);
    // A source written in the entry wins over the default passed as second argument, which filled
    // the gap for "b".
    EXPECT_EQ(list[1].source, "state");

    // A valid entry at position 0 without is_primary becomes primary by default.
    const FieldDefinitionList first = normalize_field_definition_list(J(R"([{"field_id": "a", "field_name": "A"}])"), "state");
    EXPECT_EQ(first.at(0).is_primary, true);

    for (const char* not_a_list : {"null", "{}", "\"text\"", "3"})
        EXPECT_TRUE(normalize_field_definition_list(J(not_a_list), "user").empty()) << not_a_list;
}

// The primary flag is compared before the index, so "p" leads in spite of its 50000. "x1" carries
// an explicit false because at position 0 it would otherwise become primary by default and join
// "p" at the front.
TEST(NormalizeDefinitionList, SortsPrimaryFirstThenByReadableIndex) {
    // Numeric texts from older files are read as indexes; indexes that are
    // neither numbers nor numeric texts go after all readable ones in file order.
    const FieldDefinitionList list = normalize_field_definition_list(J(R"([
        {"field_id": "x1", "field_name": "X1", "is_primary": false, "order_index": "abc"},
        {"field_id": "n7", "field_name": "N7", "order_index": " 7 "},
        {"field_id": "x2", "field_name": "X2", "order_index": true},
        {"field_id": "n2", "field_name": "N2", "order_index": 2.9},
        {"field_id": "p", "field_name": "P", "is_primary": true, "order_index": 50000},
        {"field_id": "n3", "field_name": "N3", "order_index": "3.0"},
        {"field_id": "x3", "field_name": "X3", "order_index": {"a": 1}},
        {"field_id": "big", "field_name": "Big", "order_index": 20000},
        {"field_id": "huge", "field_name": "Huge", "order_index": 1e30},
        {"field_id": "pos", "field_name": "Pos", "order_index": null}
    ])"), "state");
    // The number 1e30 does not fit an int index, so it is placed with the unreadable values and
    // follows x3 as it does in the file.
    EXPECT_EQ(ids_of(list), (Ids{"p", "n2", "n3", "n7", "pos", "big", "x1", "x2", "x3", "huge"}));
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(list[1].order_index, 2);
    EXPECT_EQ(list[2].order_index, 3);
    EXPECT_EQ(list[4].order_index, 9);  // null counts as absent: its position
    // Unreadable ones get indexes past the largest readable one, so a later
    // sort by index keeps them last.
    EXPECT_GT(*list[6].order_index, 50000);
    // The substitute indexes also rise in file order, which keeps x1 ahead of x2 in a later sort
    // by index.
    EXPECT_LT(*list[6].order_index, *list[7].order_index);
}

// The result has one key per standard type whatever the input holds: "fremdtyp" is dropped, types
// the input lacks get an empty list, and a value that is not a list counts as empty. Callers can
// therefore use at() with a standard type without checking first.
TEST(NormalizeDefinitionsByBoxType, KeepsExactlyTheStandardTypes) {
    const BoxFieldDefinitionsByType by_type = normalize_box_field_definitions_by_box_type(J(R"({
        "fremdtyp": [{"field_id": "a", "field_name": "A"}],
        "problem": [{"field_id": "a", "field_name": "A"}],
        "hinweis": "keine Liste"
    })"), "user");
    EXPECT_EQ(by_type.keys(), standard_box_types());
    EXPECT_EQ(by_type.at("problem").size(), 1u);
    EXPECT_TRUE(by_type.at("hinweis").empty());
    EXPECT_EQ(normalize_box_field_definitions_by_box_type(J("[1, 2]"), "user").keys(), standard_box_types());
}

// A user definition alone does not bring a field into the merge, not even with source_user set in
// the file. It takes effect where its id matches an active field, here by replacing the name of
// "folgen".
TEST(Merge, InactiveUserFieldIsNotMergedButRenamesAStandardField) {
    const FieldsState state = test::fields_state(J(R"({
        "hinweis": [{"field_id": "nur_benutzer", "field_name": "Nur Benutzer", "source_user": true}],
        "problem": [{"field_id": "folgen", "field_name": "Auswirkungen"}]
    })"));
    EXPECT_EQ(merged_ids(state, "hinweis"), (Ids{"hinweis_frage"}));

    const MergedFieldDefinitionList problem = get_box_field_definitions(state, "problem");
    // Still the nine standard fields: the user entry changed one in place and added none.
    ASSERT_EQ(problem.size(), 9u);
    EXPECT_EQ(problem[3].field_id, "folgen");
    EXPECT_EQ(problem[3].field_name, "Auswirkungen");
    EXPECT_TRUE(problem[3].source_standard);
    EXPECT_TRUE(problem[3].source_user);
    EXPECT_FALSE(problem[3].source_state);
}

// Without an explicit order the diagram's fields are sorted among themselves by order_index and
// appended after the standard ones.
TEST(Merge, StateFieldFollowsStandardFieldsOrWhereTheOrderPutsIt) {
    const auto diagram = J(R"({
        "hinweis": [
            {"field_id": "zwei", "field_name": "Zwei", "order_index": 2},
            {"field_id": "eins", "field_name": "Eins", "order_index": 1}
        ],
        "problem": [{"field_id": "kosten", "field_name": "Kosten", "order_index": 1}],
        "engpass": [{"field_id": "notiz", "field_name": "Notiz"}]
    })");
    const FieldsState by_default = test::fields_state(J("{}"), diagram);
    EXPECT_EQ(merged_ids(by_default, "hinweis"), (Ids{"hinweis_frage", "eins", "zwei"}));
    const MergedFieldDefinitionList hinweis = get_box_field_definitions(by_default, "hinweis");
    EXPECT_EQ(hinweis[2].order_index, 2);
    EXPECT_FALSE(hinweis[2].is_primary);
    EXPECT_TRUE(hinweis[2].source_state);
    // Its order_index of 1 does not move it in between the standard fields; it still comes last.
    EXPECT_EQ(merged_ids(by_default, "problem").back(), "kosten");

    // A type without standard fields has no primary field.
    const MergedFieldDefinitionList engpass = get_box_field_definitions(by_default, "engpass");
    ASSERT_EQ(engpass.size(), 1u);
    EXPECT_FALSE(engpass[0].is_primary);
    // Index 0 alone does not make a field primary in the merged list, unlike position 0 in the
    // normalisation of a raw list.
    EXPECT_EQ(engpass[0].order_index, 0);

    // Listed before standard fields it comes right after the primary field,
    // even when the order names the primary first; unlisted standard fields follow.
    const FieldsState ordered = test::fields_state(J("{}"), diagram, J(R"({
        "problem": ["problembeschreibung", "kosten", "dauer", "folgen"]
    })"));
    // The four listed ids come first, then the six standard fields the order leaves out, which
    // makes ten with "kosten".
    EXPECT_EQ(merged_ids(ordered, "problem"),
              (Ids{"problembeschreibung", "kosten", "dauer", "folgen", "haeufigkeit", "schlimmheit",
                   "verbesserungsvorschlag", "foto_nummern", "sonstiges", "kategoriebezeichnung"}));
}

// Names are taken in the order standard, user, diagram, and the last source that has the id wins.
// The flags add up instead, so they still tell where a field is defined after its name was
// replaced. "extra" is active because the diagram defines it too.
TEST(Merge, LaterSourcesNameTheFieldAndFlagsRecordEverySource) {
    const FieldsState state = test::fields_state(
        J(R"({"produktion": [{"field_id": "sonstiges", "field_name": "Benutzername"},
                             {"field_id": "extra", "field_name": "Extra Benutzer"}]})"),
        J(R"({"produktion": [{"field_id": "sonstiges", "field_name": "Wertstromname"},
                             {"field_id": "extra", "field_name": "Extra Wertstrom"}]})"));
    const MergedFieldDefinitionList list = get_box_field_definitions(state, "produktion");
    // Eighteen standard fields plus "extra", which both sources define but which appears once.
    ASSERT_EQ(list.size(), 19u);
    EXPECT_EQ(list[16].field_name, "Wertstromname");
    EXPECT_TRUE(list[16].source_standard && list[16].source_user && list[16].source_state);
    EXPECT_EQ(list[18].field_id, "extra");
    EXPECT_EQ(list[18].field_name, "Extra Wertstrom");
    EXPECT_FALSE(list[18].source_standard);
    EXPECT_TRUE(list[18].source_user && list[18].source_state);
    // The merge renumbers the fields, so order_index equals the list position without gaps.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].order_index, static_cast<int>(i));
}

TEST(FieldOrder, NormalisesUnknownDuplicateAndMalformedEntries) {
    FieldsState state = test::fields_state(J("{}"), J(R"({"hinweis": [{"field_id": "extra", "field_name": "Extra"}]})"));
    const BoxFieldOrderByType order = normalize_box_field_order_by_type(state, J(R"({
        "hinweis": [" extra ", "unbekannt", "extra", "", null, 42, "hinweis_frage"],
        "problem": "keine Liste",
        "fremdtyp": ["a", "a"]
    })"));
    // Ids are trimmed before the duplicate check, so " extra " and "extra" are one and the first
    // place counts. Empty and null entries vanish, while the number 42 is kept as text.
    EXPECT_EQ(order.at("hinweis"), (Ids{"extra", "unbekannt", "42", "hinweis_frage"}));
    EXPECT_EQ(order.at("problem").front(), "problembeschreibung");
    // A value that is not a list is replaced by the default order of that type, here its nine
    // standard ids.
    EXPECT_EQ(order.at("problem").size(), 9u);
    // Unlike the definitions, the order keeps a type that is not standard, with its duplicates
    // removed.
    EXPECT_EQ(order.at("fremdtyp"), (Ids{"a"}));
    EXPECT_EQ(order.keys().front(), "ueberschrift");

    // Unknown ids stay in the order but the merge ignores them.
    state.box_field_order_by_type = order;
    merge_box_field_definitions_from_sources(state);
    // The primary field stays in front although the order names "extra" first.
    EXPECT_EQ(merged_ids(state, "hinweis"), (Ids{"hinweis_frage", "extra"}));

    for (const char* not_a_map : {"null", "[]", "\"x\""})
        EXPECT_EQ(normalize_box_field_order_by_type(state, J(not_a_map)), build_default_box_field_order_by_type(state))
            << not_a_map;
}

// The text "1" is read as a number, so "w1" sorts before "w2" with its 5. An id that only the user
// file defines is not active and therefore stays out.
TEST(FieldOrder, DefaultOrderListsStandardThenStateIdsButNoUserOnlyIds) {
    const FieldsState state = test::fields_state(
        J(R"({"hinweis": [{"field_id": "nur_benutzer", "field_name": "B"}]})"),
        J(R"({"hinweis": [{"field_id": "w2", "field_name": "W2", "order_index": 5},
                          {"field_id": "w1", "field_name": "W1", "order_index": "1"}]})"));
    const BoxFieldOrderByType order = build_default_box_field_order_by_type(state);
    EXPECT_EQ(order.at("hinweis"), (Ids{"hinweis_frage", "w1", "w2"}));
    EXPECT_EQ(get_active_field_ids_for_box_type(state, "hinweis"), (Ids{"hinweis_frage", "w1", "w2"}));
    EXPECT_EQ(order.keys(), standard_box_types());
}

// Each active field ends up with one rule: the one stored under its id, else the one stored under
// its name, else "immer". Entries that match no active field are dropped.
TEST(VisibilityMigration, ReadsRulesByIdOrByOlderFieldNames) {
    const FieldsState state = test::fields_state(J("{}"), J(R"({"hinweis": [{"field_id": "extra", "field_name": "Extra"}]})"));
    const FieldVisibilityRules rules = migrate_field_visibility_rules_to_field_ids(state, J(R"({
        "problem": {"Häufigkeit": "editieren", "dauer": "einrichten", "Dauer": "immer",
                    "Folgen": "sichtbar", "schlimmheit": 3, "verschwunden": "editieren"},
        "hinweis": {"Extra": "wenn_gefüllt"},
        "info": "keine Zuordnung"
    })"));
    const FieldTextMap& problem = rules.at("problem");
    EXPECT_EQ(problem.at("haeufigkeit"), "editieren");  // by name, older file
    // The id wins even though the entry under the name comes later in the file.
    EXPECT_EQ(problem.at("dauer"), "einrichten");       // the id wins over the name
    EXPECT_EQ(problem.at("folgen"), "sichtbar");        // unknown values are kept
    EXPECT_EQ(problem.at("schlimmheit"), "3");
    EXPECT_EQ(problem.at("sonstiges"), "immer");
    EXPECT_FALSE(problem.contains("verschwunden"));
    EXPECT_EQ(problem.size(), 9u);
    EXPECT_EQ(rules.at("hinweis").at("extra"), "wenn_gefüllt");
    EXPECT_EQ(rules.at("info").at("sonstiges"), "immer");
    EXPECT_EQ(rules.keys(), standard_box_types());

    const FieldVisibilityRules none = migrate_field_visibility_rules_to_field_ids(state, J("[1]"));
    // Input that is not a map yields the default rules, which the state still holds because
    // fields_state has just reset them.
    EXPECT_EQ(none, state.field_visibility_rules);
    // An id without a stored rule is answered with "immer" instead of an error.
    EXPECT_EQ(field_visibility_rule(state, "problem", "fehlt"), "immer");
}

}  // namespace
}  // namespace quom
