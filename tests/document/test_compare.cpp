// The comparison of two diagrams: every kind added, removed, moved, resized,
// retexted, re-docked and re-fixed; the field setup; documents that differ in
// nothing a user made.
#include "document/Compare.h"
#include "document/SmallMap.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace quom;
using quom::test::small_map;

namespace {

// Compares pairs of documents and checks both the reported differences and the lines printed for
// them. Most cases start from one small map with an element of every kind, copy it, apply an edit
// and compare the copy with the map in both directions. Further tests cover the basis of the
// figures, the order of the list and the world size. The last part goes through files: a map is
// opened, written again by a second tool, and both files are read back and must compare as equal.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(Compare, IdenticalDocumentsAndTheZoomGiveNoDifference) {
    const Document a = small_map();
    Document b = a;
    // Zoom and revision do not belong to the content that is compared, so changing them must give
    // no difference.
    b.zoom_level = 1.5;
    b.revision = 9;
    // Key order of a box's maps is no content either.
    b.boxes[0].field_values = FieldTextMap{{"mittlere_zykluszeit", "62 s"}, {"prozessname_produktion", "Montage"}};
    const Comparison c = compare(a, b);
    EXPECT_TRUE(c.empty()) << joined(comparison_lines(c));
    // The printed lines have to agree with empty(): no difference, no line.
    EXPECT_TRUE(comparison_lines(c).empty());
}

// Each case changes the small map in one way and names the lines the
// comparison must give, and which parts it reports for a changed element.
TEST(Compare, EveryKindAddedRemovedMovedResizedRetextedRedockedRefixed) {
    // One row of the table. An edit addresses elements by their index in the small map, so a new
    // element put in front there would shift what the rows change.
    struct Case {
        const char* name;
        std::function<void(Document&)> edit;
        std::string lines;
        unsigned parts = 0;  // of the one changed element, when there is one
    };
    using P = ElementPart;
    // Joins the parts into the same bit mask that a changed element carries, for example Position
    // and Size for a box both moved and resized. The cast is needed because the parts are enum
    // values.
    auto bits = [](std::initializer_list<P> ps) {
        unsigned u = 0;
        for (P p : ps) u |= static_cast<unsigned>(p);
        return u;
    };
    const Case cases[] = {
        // Added and removed, with the names a reader knows them by.
        {"box added", [](Document& d) {
             BoxData b{.id = 12, .type = "produktion", .log_x = 400, .log_y = 100, .log_width = 200, .log_height = 100};
             b.field_values.insert_or_assign("prozessname_produktion", "Montage");
             d.boxes.push_back(b);
         }, "+ box 12 \"Montage\"\n"},
        {"unnamed box added", [](Document& d) {
             BoxData b{.id = 13, .type = "produktion", .log_x = 400, .log_y = 100, .log_width = 200, .log_height = 100};
             b.field_values.insert_or_assign("prozessname_produktion", "???");
             d.boxes.push_back(b);
         }, "+ box 13\n"},
        {"marker removed", [](Document& d) { d.boxes.erase(d.boxes.begin() + 1); }, "- box 2\n"},
        {"rhomb added", [](Document& d) { d.rhombs.push_back({4, "raute_information", 0, 0, 40, "kanban", "K"}); },
         "+ rhomb 4 \"K\"\n"},
        {"connection removed", [](Document& d) { d.connectors.erase(d.connectors.begin() + 1); }, "- connection 2\n"},
        {"frame removed", [](Document& d) { d.frames.clear(); }, "- frame 1 \"Werk 1\"\n"},
        {"swimlane added", [](Document& d) { d.swimlanes.push_back({2, 0, 480, 60, 240, "Logistik"}); },
         "+ swimlane 2 \"Logistik\"\n"},
        {"meander removed", [](Document& d) { d.meanders.pop_back(); }, "- meander 2 \"62 s\"\n"},
        {"sum added", [](Document& d) { d.meander_sums.push_back({.id = 2, .title = "Summe"}); },
         "+ meander_sum 2 \"Summe\"\n"},
        // Pure moves of every kind.
        {"box moved", [](Document& d) { d.boxes[0].log_x += 40; }, "> box 1 moved (+40, 0)\n", bits({P::Position})},
        {"circlebox moved", [](Document& d) { d.boxes[1].log_y -= 20; }, "> box 2 moved (0, -20)\n", bits({P::Position})},
        {"rhomb moved", [](Document& d) { d.rhombs[0].dict_rhomb_log_x += 12.5; }, "> rhomb 3 moved (+12.5, 0)\n",
         bits({P::Position})},
        {"connection moved whole", [](Document& d) {
             auto& c = d.connectors[1];
             // Both ends shift by (+20, +20), which makes it a pure move. The port of the docked
             // end stays the same, so no docking change is reported.
             c.start.log_x += 20, c.end.log_x += 20, c.start.log_y += 20, c.end.log_y += 20;
         }, "> connection 2 moved (+20, +20)\n", bits({P::Position})},
        {"frame moved", [](Document& d) { d.frames[0].log_y += 40; }, "> frame 1 moved (0, +40)\n", bits({P::Position})},
        {"swimlane moved", [](Document& d) { d.swimlanes[0].dict_swimlane_log_y += 20; },
         "> swimlane 1 moved (0, +20)\n", bits({P::Position})},
        {"meander moved", [](Document& d) {
             // Both x values drop by 20, so the length stays and it counts as a move. Changing x2
             // alone, as in "meander stretched", counts as a size change.
             d.meanders[0].dict_meander_log_x1 -= 20, d.meanders[0].dict_meander_log_x2 -= 20;
         }, "> meander 1 moved (-20, 0)\n", bits({P::Position})},
        {"sum moved", [](Document& d) { d.meander_sums[0].log_x += 20; }, "> meander_sum 1 moved (+20, 0)\n",
         bits({P::Position})},
        // Resized.
        {"box resized", [](Document& d) { d.boxes[0].log_width = 240; },
         "~ box 1: resized 200 × 100 → 240 × 100\n", bits({P::Size})},
        {"box moved and resized", [](Document& d) { d.boxes[0].log_x = 80, d.boxes[0].log_height = 120; },
         "~ box 1: moved (-20, 0); resized 200 × 100 → 200 × 120\n", bits({P::Position, P::Size})},
        {"circlebox radius", [](Document& d) { d.boxes[1].log_radius_circlebox = 25; },
         "~ box 2: resized log_radius_circlebox 20 → 25\n", bits({P::Size})},
        {"rhomb resized", [](Document& d) { d.rhombs[0].dict_rhomb_log_size = 50; },
         "~ rhomb 3: resized dict_rhomb_log_size 40 → 50\n", bits({P::Size})},
        {"connection end dragged", [](Document& d) { d.connectors[1].start.log_y = 60; },
         "~ connection 2: start (380, 100) → (380, 60)\n", bits({P::Size})},
        {"frame resized", [](Document& d) { d.frames[0].log_width = 760; },
         "~ frame 1: resized 700 × 400 → 760 × 400\n", bits({P::Size})},
        {"swimlane resized", [](Document& d) { d.swimlanes[0].dict_swimlane_log_height = 520; },
         "~ swimlane 1: resized 60 × 480 → 60 × 520\n", bits({P::Size})},
        {"meander stretched", [](Document& d) { d.meanders[1].dict_meander_log_x2 = 540; },
         "~ meander 2: end (500, 600) → (540, 600)\n", bits({P::Size})},
        {"sum resized", [](Document& d) { d.meander_sums[0].log_height = 100; },
         "~ meander_sum 1: resized 200 × 80 → 200 × 100\n", bits({P::Size})},
        // Retexted.
        {"box field", [](Document& d) { d.boxes[0].field_values.insert_or_assign("mittlere_zykluszeit", "45 s"); },
         "~ box 1: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n", bits({P::Texts})},
        {"box field added", [](Document& d) { d.boxes[0].field_values.insert_or_assign("oee", "85 %"); },
         "~ box 1: field \"oee\" none → \"85 %\"\n", bits({P::Texts})},
        {"circlebox data", [](Document& d) { d.boxes[1].data.insert_or_assign("Notiz", "x"); },
         "~ box 2: text \"data.Notiz\" none → \"x\"\n", bits({P::Texts})},
        {"rhomb label", [](Document& d) { d.rhombs[0].dict_rhomb_label_text = "Supermarkt"; },
         "~ rhomb 3: text \"dict_rhomb_label_text\" \"Lager\" → \"Supermarkt\"\n", bits({P::Texts})},
        {"flow labels", [](Document& d) {
             // An emptied text prints as "", unlike a missing one, which prints as none. Both
             // labels belong to one flow and share its line, parted by a semicolon.
             d.connectors[0].top_text = "";
             d.connectors[0].haeufigkeit_text = "1x täglich";
         }, "~ connection 1: text \"top_text\" \"Bedingung\" → \"\"; text \"häufigkeit_text\" \"Häufigkeit\" → \"1x täglich\"\n",
         bits({P::Texts})},
        {"frame title", [](Document& d) { d.frames[0].title = "Werk 2"; },
         "~ frame 1: text \"title\" \"Werk 1\" → \"Werk 2\"\n", bits({P::Texts})},
        {"swimlane text", [](Document& d) { d.swimlanes[0].dict_swimlane_text = "Montage"; },
         "~ swimlane 1: text \"dict_swimlane_text\" \"Fertigung\" → \"Montage\"\n", bits({P::Texts})},
        {"meander text", [](Document& d) { d.meanders[0].dict_meander_text = "3 Tage"; },
         "~ meander 1: text \"dict_meander_text\" \"2 Tage\" → \"3 Tage\"\n", bits({P::Texts})},
        {"sum field and mode", [](Document& d) {
             // Entry 0 is the pair "left_top", whose key appears in the line after "fields.". The
             // display mode counts as a text too, so a single part is reported.
             d.meander_sums[0].fields[0].second = "3";
             d.meander_sums[0].display_top_mode = "manual";
         }, "~ meander_sum 1: text \"fields.left_top\" \"2\" → \"3\"; text \"display_top_mode\" \"auto\" → \"manual\"\n",
         bits({P::Texts})},
        {"sum meander list", [](Document& d) { d.meander_sums[0].auto_top_meander_ids = {1, 2}; },
         "~ meander_sum 1: auto_top_meander_ids [1] → [1, 2]\n", bits({P::Links})},
        // Symbol and type.
        {"rhomb symbol", [](Document& d) { d.rhombs[0].dict_rhomb_symbol_key = "supermarkt"; },
         "~ rhomb 3: symbol \"lager\" → \"supermarkt\"\n", bits({P::Symbol})},
        {"flow switched to pull", [](Document& d) { d.connectors[0].type = "pullmaterialconnector"; },
         "~ connection 1: type \"pushmaterialconnector\" → \"pullmaterialconnector\"\n", bits({P::Type})},
        // Re-docked: onto another port, and undocked.
        {"end re-docked", [](Document& d) {
             // The port is kept in the PortRef and again as start_port_index. Both change together
             // here, and the comparison must report one docking change, not two.
             d.connectors[0].start.port = PortRef{{ElementKind::Box, 1}, 2};
             d.connectors[0].start_port_index = 2;
         }, "~ connection 1: dock start box 1 port 1 → box 1 port 2\n", bits({P::Docking})},
        {"end undocked from a flow", [](Document& d) { d.connectors[1].end.port.reset(); },
         "~ connection 2: dock end connection 1 port 0 → free\n", bits({P::Docking})},
        {"end docked on a rhomb moved along", [](Document& d) {
             // The start stays at (380, 100) while the end goes to the rhomb, so the shape changes
             // and the part is Size, not Position. The new port adds Docking.
             d.connectors[1].end = {540, 200, PortRef{{ElementKind::Rhomb, 3}, 2}};
         }, "~ connection 2: end (380, 145) → (540, 200); dock end connection 1 port 0 → rhomb 3 port 2\n",
         bits({P::Size, P::Docking})},
        {"only the kept box link", [](Document& d) { d.connectors[1].end_box_id = 77, d.connectors[1].end_port_index = 0; },
         "~ connection 2: dock end_box_id none port none → 77 port 0\n", bits({P::Docking})},
        // Re-fixed: another corner (moving along), another target, freed.
        {"marker to another corner", [](Document& d) {
             d.boxes[1].fixpoint_key = "SE";
             // The marker sits 14 outside the corner in both directions. Box 1 spans 100 to 300
             // and 100 to 200, so NW gives (86, 86) and SE gives (314, 214), a move of (+228,
             // +128).
             d.boxes[1].log_x = 314, d.boxes[1].log_y = 214;
         }, "~ box 2: moved (+228, +128); fixed box 1 NW → box 1 SE\n", bits({P::Position, P::Fixation})},
        {"marker to the flow", [](Document& d) {
             d.boxes[1].fixated_target_type = "connection";
             d.boxes[1].fixated_target_id = 4711;  // a drawing item id: not compared
             // For a connection as target this id is the one compared and printed. The position is
             // left alone, so Fixation is the single part.
             d.boxes[1].fixated_target_persistent_id = 1;
             d.boxes[1].fixpoint_key = "W";
         }, "~ box 2: fixed box 1 NW → connection 1 W\n", bits({P::Fixation})},
        {"marker freed", [](Document& d) { d.boxes[1].is_marker_fixated = false; },
         "~ box 2: fixed box 1 NW → free\n", bits({P::Fixation})},
        // The field setup of the diagram.
        {"own field defined", [](Document& d) {
             // Definitions belong to the document and not to an element, so the row has no parts
             // and the line begins with "fields". The number in brackets is the order index.
             d.state_box_field_definitions.insert_or_assign(
                 "produktion", FieldDefinitionList{{.field_id = "ruestzeit", .field_name = "Rüstzeit", .order_index = 12}});
         }, "~ fields produktion \"ruestzeit\": definition none → \"Rüstzeit\" (12)\n"},
        {"field order", [](Document& d) {
             // The same two ids in another order are a difference, printed as the whole list
             // before and after.
             d.box_field_order_by_type.insert_or_assign(
                 "produktion", std::vector<std::string>{"mittlere_zykluszeit", "prozessname_produktion"});
         }, "~ fields produktion: order [prozessname_produktion, mittlere_zykluszeit] → "
            "[mittlere_zykluszeit, prozessname_produktion]\n"},
        // The basis of the figures.
        {"basis set", [](Document& d) { d.metrics_basis = MetricsBasis{9600, 20, 2, 25200}; },
         "~ metrics_basis none → {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, "
         "available_seconds_per_shift 25200}\n"},
        {"visibility", [](Document& d) {
             // at() needs the rule for "produktion" that the small map already has; it throws if
             // that entry is missing.
             d.field_visibility_rules.at("produktion").insert_or_assign("mittlere_zykluszeit", "editieren");
         }, "~ fields produktion \"mittlere_zykluszeit\": visibility \"immer\" → \"editieren\"\n"},
    };
    Document base = small_map();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so that no edit carries over into the next one.
        Document changed = base;
        c.edit(changed);
        const Comparison diff = compare(base, changed);
        // Compares the complete output, so an extra line fails the row just as a missing one does.
        EXPECT_EQ(joined(comparison_lines(diff)), c.lines);
        // Rows without parts add, remove or touch document-wide settings and have no changed
        // element to look at.
        if (c.parts) {
            // ASSERT, because the lines below read entry 0.
            ASSERT_EQ(diff.changed.size(), 1u);
            EXPECT_EQ(diff.changed[0].parts, c.parts);
            // A move is pure when Position is the one bit set. "box moved and resized" carries
            // Size as well and must give false.
            EXPECT_EQ(diff.changed[0].is_pure_move(), c.parts == static_cast<unsigned>(P::Position));
        }
        // Backwards, what was added is removed and the other way round.
        const Comparison back = compare(changed, base);
        EXPECT_EQ(back.added.size(), diff.removed.size());
        EXPECT_EQ(back.removed.size(), diff.added.size());
        EXPECT_EQ(back.changed.size(), diff.changed.size());
    }
}

TEST(Compare, AChangedBasisIsOneDifference) {
    // Two separate maps with equal content, so the basis set below is the one thing that can
    // differ.
    Document a = small_map(), b = small_map();
    a.metrics_basis = MetricsBasis{9600, 20, 2, 25200};
    // Just the shifts differ, 2 against 3, yet the line prints the whole basis on both sides.
    b.metrics_basis = MetricsBasis{9600, 20, 3, 25200};
    EXPECT_EQ(joined(comparison_lines(compare(a, b))),
              "~ metrics_basis {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, available_seconds_per_shift 25200}"
              " → {demand_pieces 9600, demand_period_days 20, shifts_per_day 3, available_seconds_per_shift 25200}\n");
    // A basis that one side lacks is a difference as well, not an unknown to be skipped.
    b.metrics_basis.reset();
    EXPECT_FALSE(compare(a, b).empty());
    EXPECT_TRUE(compare(a, a).empty());
}

TEST(Compare, ManyDifferencesAreListedByKindThenIdAndTheWorldWhereKnown) {
    const Document a = small_map();
    Document b = a;
    // The edits run against the expected order on purpose of the check: meander, box, new box,
    // frame. The lines come out as removed, added, changed, and the changed box stands before the
    // changed meander.
    b.meanders[0].dict_meander_text = "1 Tag";
    b.boxes[0].log_y += 20;
    b.boxes.push_back({.id = 5, .type = "knotenpunkt", .log_x = 10, .log_y = 10, .log_radius_circlebox = 20});
    b.frames.clear();
    // The sizes belong to the first and second document in that order. They are passed in beside
    // the documents, and the calls without them report no world line.
    const Comparison c = compare(a, b, {WorldSize{3000, 2000}, WorldSize{3400, 2000}});
    EXPECT_EQ(joined(comparison_lines(c)),
              "- frame 1 \"Werk 1\"\n"
              "+ box 5\n"
              "> box 1 moved (0, +20)\n"
              "~ meander 1: text \"dict_meander_text\" \"2 Tage\" → \"1 Tag\"\n"
              "~ world 3000 × 2000 → 3400 × 2000\n");
    // An unknown world size is no difference.
    EXPECT_FALSE(compare(a, a, {WorldSize{3000, 2000}, std::nullopt}).world);
}

namespace {

// The platform has to outlive the tools made on it. The helpers build a new tool for each call, so
// no state passes from one file to the next.
struct CompareFiles : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    QTemporaryDir dir;

    // Returns the document by value, because the tool that holds it ends with this function. A
    // file that cannot be opened is reported here with its path, and the test goes on.
    Document read(const std::string& path) {
        ValueStreamTool tool(platform);
        EXPECT_TRUE(tool.open_path(path)) << path;
        return tool.document();
    }
    // Opens and writes without an edit in between, so a difference between the files can come only
    // from reading or writing. The result is the full path of the copy inside the temporary
    // directory.
    std::string resaved(const std::string& path, const char* name) {
        ValueStreamTool tool(platform);
        EXPECT_TRUE(tool.open_path(path)) << path;
        const std::string out = dir.filePath(QString::fromLatin1(name)).toStdString();
        EXPECT_TRUE(tool.write_diagram_file(out));
        return out;
    }
};

}  // namespace

// A file as the program writes it, a file of an older writer and a generated
// map each compare with their resaved copy without a difference.
TEST_F(CompareFiles, AResavedFileComparedWithItsOriginalGivesNone) {
    // The example lies outside the fixture directory, so the path climbs two levels from there.
    std::vector<std::string> files = {std::string(QUOM_FIXTURE_DIR) + "/../../examples/Beispiel-Wertstrom.quom",
                                      test::fixture_path("persistence/older_marker_keys.quom"),
                                      test::fixture_path("persistence/odd_values.quom"),
                                      test::fixture_path("persistence/connector_on_later_connector.quom")};
    {
        // A block of its own, so that the generating tool is gone before its file is opened by
        // others.
        ValueStreamTool tool(platform);
        bench::generate_map(tool, 300, 5);
        // The path goes into the list first and is then used for writing through back(), so the
        // loop reads the file that was written. ASSERT stops the test if that fails.
        files.push_back(dir.filePath(QStringLiteral("generiert.quom")).toStdString());
        ASSERT_TRUE(tool.write_diagram_file(files.back()));
    }
    int index = 0;
    for (const std::string& original : files) {
        SCOPED_TRACE(original);
        // The running number gives each copy its own file name. The temporary string lives until
        // the call returns, so the pointer from c_str() stays valid that long.
        const std::string copy = resaved(original, ("kopie" + std::to_string(index++) + ".quom").c_str());
        // Original and copy take the same way through the reader, so whatever it converts on
        // loading is converted on both sides.
        const Document a = read(original), b = read(copy);
        // Two empty documents would compare as equal and prove nothing, so the map must hold at
        // least one element.
        ASSERT_GT(a.element_count(), 0u);
        const Comparison c = compare(a, b);
        // On a failure the message lists the differences, and the trace above names the file.
        EXPECT_TRUE(c.empty()) << joined(comparison_lines(c));
    }
}
