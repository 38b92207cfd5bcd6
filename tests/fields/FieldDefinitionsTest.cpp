/*
 * Checks the built-in field definitions of the box types, the field state merged on a fresh start,
 * and the rules that decide where a field is shown. A table written by hand gives the expected
 * types with their field count and their first and last field; it is walked in step with the
 * built-in definitions, so order matters too. The merged state is then compared with those
 * definitions field by field. The visibility test runs combinations of rule, empty value and
 * primary field through the functions that decide for the box and for the edit dialog.
 */
#include "fields/FieldDefinitions.h"
#include "fields/FieldMerge.h"
#include "fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace quom {
namespace {

// Types without fields have a count of 0 and null pointers, which must not be compared with
// strings.
struct TableCase {
    const char* box_type;
    std::size_t count;
    const char* first_id;
    const char* first_name;
    const char* last_id;
};

const TableCase kTable[] = {
    {"ueberschrift", 2, "ueberschrift", "Überschrift", "unternehmen_bereich"},
    {"kundelieferant", 5, "unternehmensname", "Unternehmensname", "kategoriebezeichnung"},
    {"produktion", 18, "prozessname_produktion", "Prozessname Produktion", "kategoriebezeichnung"},
    {"logistik", 10, "prozessname_logistik", "Prozessname Logistik", "kategoriebezeichnung"},
    {"steuerung", 9, "prozessname_steuerung", "Prozessname Steuerung", "kategoriebezeichnung"},
    {"verwaltung", 19, "prozessname_verwaltung", "Prozessname Verwaltung", "kategoriebezeichnung"},
    {"problem", 9, "problembeschreibung", "Problembeschreibung", "kategoriebezeichnung"},
    {"hinweis", 1, "hinweis_frage", "Hinweis/Frage", "hinweis_frage"},
    {"info", 9, "email_letzter_ersteller", "Email letzter Ersteller", "sonstiges"},
    {"knotenpunkt", 0, nullptr, nullptr, nullptr},
    {"schrittmacher", 0, nullptr, nullptr, nullptr},
    {"zeitspreizung", 0, nullptr, nullptr, nullptr},
    {"wartezeit", 0, nullptr, nullptr, nullptr},
    {"engpass", 0, nullptr, nullptr, nullptr},
    {"prioritaet", 0, nullptr, nullptr, nullptr},
};

TEST(BuiltInFieldTable, TypesInTableOrderWithCountsAndFirstFields) {
    const BoxFieldDefinitionsByType table = built_in_box_field_definitions();
    // An ASSERT, because the loop takes one row of kTable per type and would otherwise run past
    // its end.
    ASSERT_EQ(table.size(), std::size(kTable));
    std::size_t i = 0;
    for (const auto& [box_type, list] : table) {
        const TableCase& c = kTable[i++];
        SCOPED_TRACE(box_type);
        EXPECT_EQ(box_type, c.box_type);
        ASSERT_EQ(list.size(), c.count);
        for (std::size_t pos = 0; pos < list.size(); ++pos) {
            // Comparing with a filled optional makes an unset value fail as well: an empty
            // optional does not equal false. Exactly the first field is primary.
            EXPECT_EQ(list[pos].is_primary, std::optional<bool>(pos == 0));
            EXPECT_EQ(list[pos].order_index, std::optional<int>(static_cast<int>(pos)));
        }
        // front() and back() are undefined on an empty list. With a single field, as in "hinweis",
        // both give the same one.
        if (c.count == 0) continue;
        EXPECT_EQ(list.front().field_id, c.first_id);
        EXPECT_EQ(list.front().field_name, c.first_name);
        EXPECT_EQ(list.back().field_id, c.last_id);
    }
    EXPECT_EQ(standard_box_types(), table.keys());
}

TEST(BuiltInFieldTable, KeepsIdsWhoseSpellingDiffersFromTheirNames) {
    const BoxFieldDefinitionsByType table = built_in_box_field_definitions();
    auto name_of = [&](const char* type, const char* id) -> std::string {
        for (const auto& def : table.at(type))
            if (def.field_id == id) return def.field_name;
        return "<missing>";
    };
    // Ids are matched exactly as they stand, and no single rule derives them from the names: one
    // keeps its "ä", another writes "oe", and one contains a space and a capital letter.
    EXPECT_EQ(name_of("logistik", "transpot_handling_intern"), "Transport/Handling intern");
    EXPECT_EQ(name_of("verwaltung", "supplier_liefernaten"), "Supplier/Lieferanten");
    EXPECT_EQ(name_of("verwaltung", "anzahl_fähiger_mitarbeiter"), "Anzahl fähiger Mitarbeiter");
    EXPECT_EQ(name_of("steuerung", "prozess_aktivität"), "Prozess/Aktivität");
    EXPECT_EQ(name_of("info", "Summe durchlaufzeit"), "Durchlaufzeit (DLZ)");
    EXPECT_EQ(name_of("produktion", "stoerungszeit"), "Störungszeit");
}

TEST(FreshStart, MergedDefinitionsEqualTheStandardTableWithEveryRuleImmer) {
    const FieldsState state = test::fields_state();
    const BoxFieldDefinitionsByType table = built_in_box_field_definitions();
    // Equal keys in equal order make the table.at() calls in the loop succeed.
    ASSERT_EQ(state.box_field_definitions.keys(), standard_box_types());
    for (const auto& [box_type, merged] : state.box_field_definitions) {
        SCOPED_TRACE(box_type);
        const FieldDefinitionList& standard = table.at(box_type);
        ASSERT_EQ(merged.size(), standard.size());
        for (std::size_t pos = 0; pos < merged.size(); ++pos) {
            EXPECT_EQ(merged[pos].field_id, standard[pos].field_id);
            EXPECT_EQ(merged[pos].field_name, standard[pos].field_name);
            EXPECT_EQ(merged[pos].order_index, static_cast<int>(pos));
            EXPECT_EQ(merged[pos].is_primary, pos == 0);
            EXPECT_TRUE(merged[pos].source_standard);
            // On a fresh start neither the user nor a saved state has contributed, so the standard
            // table is the only source.
            EXPECT_FALSE(merged[pos].source_user || merged[pos].source_state);
            EXPECT_EQ(state.field_visibility_rules.at(box_type).at(merged[pos].field_id), "immer");
        }
        // Every field was found among the rules above; equal sizes then rule out an entry for a
        // field that does not exist.
        EXPECT_EQ(state.field_visibility_rules.at(box_type).size(), merged.size());
    }
    // An unknown type gives an empty list and no exception.
    EXPECT_TRUE(get_box_field_definitions(state, "unbekannt").empty());
}

TEST(Visibility, DecidesBoxAndEditDialogForEveryValue) {
    struct Case {
        const char* rule;
        bool empty;
        bool primary;
        bool in_box;
        bool in_dialog;
    };
    // The primary field escapes only the "wenn_gefüllt" rule: "einrichten" hides it in both places
    // even when it is filled. "editieren" keeps a field out of the box but leaves it in the
    // dialog.
    const Case cases[] = {
        {"immer", true, false, true, true},
        {"wenn_gefüllt", false, false, true, true},
        {"wenn_gefüllt", true, false, false, true},
        {"wenn_gefüllt", true, true, true, true},  // the primary field shows regardless
        {"editieren", false, false, false, true},
        {"einrichten", false, true, false, false},
        {"sichtbar", true, false, true, false},  // unknown: drawn like "immer", left out of the dialog
        {"", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(is_field_shown_in_box(c.rule, c.empty, c.primary), c.in_box);
        // The dialog's decision takes the rule alone, so an empty field can still be filled in
        // there.
        EXPECT_EQ(is_field_shown_in_edit_dialog(c.rule), c.in_dialog);
    }
    EXPECT_TRUE(is_known_visibility_value("einrichten"));
    // The spelling with "ue" is not accepted as a variant of "wenn_gefüllt"; it counts as unknown.
    EXPECT_FALSE(is_known_visibility_value("wenn_gefuellt"));
}

}  // namespace
}  // namespace quom
