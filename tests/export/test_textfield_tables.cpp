/*
 * Checks the tables that list a diagram's text fields: which tables appear and in what order,
 * their columns and headings, the cell values, and the wrapping of long cell text. Most tests open
 * one saved diagram through the fixture, build the tables from its tool and look cells up by box
 * id and column heading, so the expected ids and counts are facts about that diagram. The marker
 * overview is expected as the last table and is reached with back(). The wrapping test works on
 * plain strings and needs no diagram.
 */
#include "export/ExportTestSupport.h"

#include "session/TextfieldTables.h"

#include <algorithm>

using namespace quom;
using quom::test::find_table;

namespace {

struct TextfieldTables : test::ExportFixture {
    // The cell of the row of box `id` in the column headed `column`.
    std::string cell(const TextfieldTable& t, long long id, const std::string& column) {
        // Looking the column up by its heading keeps the tests independent of its position. The
        // row is found through its first cell, which must hold a long long, because std::get
        // throws on another alternative; the helper therefore suits tables that start with a box
        // id.
        auto col = std::find(t.columns.begin(), t.columns.end(), column);
        EXPECT_NE(col, t.columns.end()) << column;
        // EXPECT_NE records the failure but runs on. Without this return the offset would equal
        // the number of columns and index past the last heading's cell.
        if (col == t.columns.end()) return "<no column>";
        for (const auto& row : t.rows)
            if (std::get<long long>(row[0]) == id) return table_cell_text(row[static_cast<size_t>(col - t.columns.begin())]);
        ADD_FAILURE() << "no row for box " << id;
        return "<no row>";
    }
};

}  // namespace

TEST_F(TextfieldTables, KindsColumnsAndRowOrder) {
    open("every_box_type.quom");
    const auto tables = build_textfield_tables(tool);
    std::vector<std::string> kinds;
    for (const auto& t : tables) kinds.push_back(t.type_key);
    // One key per table: a table for each box type, then the marker overview. The comparison
    // covers the order as well as the set.
    EXPECT_EQ(kinds, (std::vector<std::string>{"ueberschrift", "kundelieferant", "produktion", "logistik", "steuerung",
                                               "verwaltung", "problem", "hinweis", "info", "marker_uebersicht"}));

    const TextfieldTable& prod = *find_table(tables, "produktion");
    // 2 leading columns, 18 standard fields, 1 field of the diagram's own and 3 closing columns
    // make 24, so the last index is 23 and the diagram's own field sits at 2 + 18 = 20. An ASSERT,
    // because the lines below index that far.
    ASSERT_EQ(prod.columns.size(), 2u + 18 + 1 + 3);
    EXPECT_EQ(prod.columns[0], "Box-ID");
    EXPECT_EQ(prod.columns[1], "Typ");
    EXPECT_EQ(prod.columns[2], "Prozessname Produktion");
    // The diagram's own field follows the standard fields.
    EXPECT_EQ(prod.columns[20], "Schichtmodell");
    EXPECT_EQ(prod.columns[21], "ID verbundener Problem-Kästchen");
    EXPECT_EQ(prod.columns[22], "ID verbundener Hinweis/Frage-Kästchen");
    EXPECT_EQ(prod.columns[23], "fixierte Marker");

    const TextfieldTable& problem = *find_table(tables, "problem");
    ASSERT_EQ(problem.rows.size(), 2u);
    EXPECT_EQ(std::get<long long>(problem.rows[0][0]), 9);  // registry order
    EXPECT_EQ(std::get<std::string>(problem.rows[0][1]), "problem");
    // Counted from the back, so the check holds whatever the number of fields. A problem box has
    // one column for linked boxes where a production box has two.
    EXPECT_EQ(problem.columns.end()[-2], "ID verbundener Kästchen");
    EXPECT_EQ(problem.columns.back(), "fixierte Marker");

    const TextfieldTable& overview = tables.back();
    EXPECT_EQ(overview.columns, (std::vector<std::string>{"Marker-Typ", "fixierte Kästchen-ID"}));
}

TEST_F(TextfieldTables, HeadingsNameTheTypeByItsDisplayName) {
    open("every_box_type.quom");
    const auto tables = build_textfield_tables(tool);
    // The row count is taken from the table itself, so only the display name and the wording are
    // fixed here; the next check also pins the number.
    EXPECT_EQ(textfield_table_heading(*find_table(tables, "kundelieferant")), "Kästchentyp: Kunde/Lieferant  (" +
                                                                                  std::to_string(find_table(tables, "kundelieferant")->rows.size()) +
                                                                                  " Kästchen)");
    EXPECT_EQ(textfield_table_heading(*find_table(tables, "problem")), "Kästchentyp: Problem  (2 Kästchen)");
    // The overview's heading counts its rows, which are marker types and not boxes.
    EXPECT_EQ(textfield_table_heading(tables.back()), "Übersicht fixierter Marker  (5 Marker-Typen)");
}

TEST_F(TextfieldTables, ValuesLinkedBoxesAndFixedMarkers) {
    open("every_box_type.quom");
    const auto tables = build_textfield_tables(tool);
    const TextfieldTable& prod = *find_table(tables, "produktion");
    // Text that looks like a spreadsheet formula arrives in the table unchanged.
    EXPECT_EQ(cell(prod, 1, "Ziel (Was/Wozu)"), "=SUMME(A1)");
    EXPECT_EQ(cell(prod, 1, "Schichtmodell"), "3-Schicht");
    EXPECT_EQ(cell(prod, 1, "Sonstiges"), "???");  // unfilled fields keep their placeholder
    // Two connectors from box 9 count once; 9 before 10 in numeric order.
    EXPECT_EQ(cell(prod, 1, "ID verbundener Problem-Kästchen"), "9, 10");
    EXPECT_EQ(cell(prod, 1, "ID verbundener Hinweis/Frage-Kästchen"), "7");
    // The overview checked below shows the same link from the other side: box 1 stands under
    // wartezeit and engpass.
    EXPECT_EQ(cell(prod, 1, "fixierte Marker"), "E, W");

    const TextfieldTable& problem = *find_table(tables, "problem");
    // Links count from both ends: box 1 lists 9 and box 9 lists 1. The single column mixes types,
    // here a production box and a hint.
    EXPECT_EQ(cell(problem, 9, "ID verbundener Kästchen"), "1, 7");
    // Box 10 also has an information flow to the hint: no box connector.
    EXPECT_EQ(cell(problem, 10, "ID verbundener Kästchen"), "1");
    EXPECT_EQ(cell(problem, 10, "fixierte Marker"), "");
    EXPECT_EQ(cell(*find_table(tables, "hinweis"), 7, "ID verbundener Kästchen"), "1, 9");
    EXPECT_EQ(cell(*find_table(tables, "logistik"), 4, "ID verbundener Problem-Kästchen"), "");

    const TextfieldTable& overview = tables.back();
    ASSERT_EQ(overview.rows.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"schrittmacher", ""}, {"zeitspreizung", ""}, {"wartezeit", "1"}, {"engpass", "1"}, {"prioritaet", ""}};
    // A marker type that is fixed to no box still has its row, with an empty second cell.
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(table_cell_text(overview.rows[i][0]), want[i].first);
        EXPECT_EQ(table_cell_text(overview.rows[i][1]), want[i].second) << want[i].first;
    }
}

TEST_F(TextfieldTables, ValueByNameWhenTheIdIsMissingAndEmptyOtherwise) {
    open("every_box_type.quom");
    // Leaves box 3 with one value, stored under the field's name and not its id, so the lookup has
    // to fall back to the name.
    if (BoxData* box = tool.editor.box(BoxId{3})) {
            box->field_values.clear();
            box->data.clear();
            box->data["Land & Ort"] = "Hamburg";
        }
    const TextfieldTable t = build_table_rows_for_box_type(tool, "kundelieferant");
    EXPECT_EQ(cell(t, 3, "Land & Ort"), "Hamburg");
    // A value under neither id nor name gives an empty cell; no placeholder is filled in.
    EXPECT_EQ(cell(t, 3, "Sonstiges"), "");
}

TEST_F(TextfieldTables, EmptyDiagramHasOnlyTheMarkerOverview) {
    // Nothing was opened, so the tool still holds an empty diagram. Box types without boxes get no
    // table.
    const auto tables = build_textfield_tables(tool);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].type_key, MARKER_OVERVIEW_KEY);
    ASSERT_EQ(tables[0].rows.size(), 5u);
    for (const auto& row : tables[0].rows) EXPECT_EQ(table_cell_text(row[1]), "");
    EXPECT_FALSE(has_box_rows(tables));
    tool.create_circlebox("engpass", 300, 300);
    EXPECT_FALSE(has_box_rows(build_textfield_tables(tool)));  // markers are no boxes
}

TEST(WrapTableCell, LinesOfAtMost35Characters) {
    const std::string x80(80, 'x');
    // Each "ä" takes two bytes in UTF-8, so 36 of them are 72 bytes, and the first 35 characters
    // end at byte 70.
    std::string ae36;
    for (int i = 0; i < 36; ++i) ae36 += "ä";
    struct Case {
        std::string in, out;
    };
    // Runs of whitespace become one space and the ends are trimmed before wrapping. "Das Material
    // wird vom Lager an die" has 34 characters and " Linie" would make 40, so the break falls at
    // that space. "Material-Bereitstellung-und-" has 28 and the next part 15, so the break follows
    // the hyphen. A word too long for any line is cut hard, after filling the line already begun:
    // "ab " leaves room for 32 of the 80 x, then come 35 and 13.
    const Case cases[] = {
        {"", ""},
        {" \t\n  ", ""},
        {"  kurz  ", "kurz"},
        {"Zeile eins\nZeile\tzwei", "Zeile eins Zeile zwei"},
        {"Das Material wird vom Lager an die Linie gebracht", "Das Material wird vom Lager an die\nLinie gebracht"},
        {"Material-Bereitstellung-und-Bedarfsmeldung-Lager", "Material-Bereitstellung-und-\nBedarfsmeldung-Lager"},
        {x80, x80.substr(0, 35) + "\n" + x80.substr(35, 35) + "\n" + x80.substr(70)},
        {"ab " + x80, "ab " + x80.substr(0, 32) + "\n" + x80.substr(32, 35) + "\n" + x80.substr(67)},
        // Characters, not bytes.
        {ae36, ae36.substr(0, 70) + "\n" + "ä"},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_table_cell(c.in), c.out) << "input: " << c.in;
}
