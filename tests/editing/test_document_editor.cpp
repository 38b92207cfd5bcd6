#include "editing/DocumentEditor.h"
#include "view/Geometry.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quom;

namespace {

struct DocumentEditorTest : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
};

// Every point that places the element, as the document holds it.
using Points = std::vector<double>;

}  // namespace

// Each kind moves by its anchor; moving back gives the same document to the
// bit, and snapping puts an off-grid element back on the grid.
TEST_F(DocumentEditorTest, EveryKindMovesByItsAnchorAndBackExactly) {
    tool.canvas.set_viewport_size(1600, 1000);
    const BoxId box = test::add_box(tool, "produktion", 100, 100);
    const BoxId marker = *tool._create_circlebox("engpass", 600, 600);
    const ConnectorId flow = test::add_connector(tool, "pushinfoconnector", 400, 700, 700, 700);
    const int rhomb = tool._create_rhomb("raute_material", 800, 200);
    tool._create_frame(100, 900);
    const FrameId frame = typed_ids(tool.model.frames).back();
    const SwimlaneId lane = tool._create_swimlane(20, 1300);
    const int meander = tool._create_meander("meander_up", 900, 900);
    const int sum = tool._create_meander_sum(1200, 900);

    struct Case {
        ElementRef element;
        std::function<Points(const Document&)> points;
    };
    const std::vector<Case> cases = {
        {element_ref(box), [](const Document& d) { return Points{d.boxes[0].log_x, d.boxes[0].log_y}; }},
        {element_ref(marker), [](const Document& d) { return Points{d.boxes[1].log_x, d.boxes[1].log_y}; }},
        {element_ref(flow),
         [](const Document& d) {
             const ConnectorData& c = d.connectors[0];
             return Points{c.start.log_x, c.start.log_y, c.end.log_x, c.end.log_y};
         }},
        {{ElementKind::Rhomb, rhomb},
         [](const Document& d) { return Points{d.rhombs[0].dict_rhomb_log_x, d.rhombs[0].dict_rhomb_log_y}; }},
        {element_ref(frame), [](const Document& d) { return Points{d.frames[0].log_x, d.frames[0].log_y}; }},
        {{ElementKind::Swimlane, raw(lane)},
         [](const Document& d) {
             return Points{d.swimlanes[0].dict_swimlane_log_x, d.swimlanes[0].dict_swimlane_log_y};
         }},
        {{ElementKind::Meander, meander},
         [](const Document& d) {
             const MeanderData& m = d.meanders[0];
             return Points{m.dict_meander_log_x1, m.dict_meander_log_y1, m.dict_meander_log_x2, m.dict_meander_log_y2};
         }},
        {{ElementKind::MeanderSum, sum},
         [](const Document& d) { return Points{d.meander_sums[0].log_x, d.meander_sums[0].log_y}; }},
    };
    DocumentEditor& editor = tool.editor;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.element.kind));
        const Document before = tool.document();
        const Points at = c.points(before);

        editor.translate(c.element, 47, -13);
        Points expected = at;
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += i % 2 == 0 ? 47 : -13;
        EXPECT_EQ(c.points(tool.document()), expected);
        editor.translate(c.element, -47, 13);
        EXPECT_TRUE(tool.document().same_content(before));

        // move_to keeps a two-point element's extent.
        editor.move_to(c.element, at[0] + 7, at[1] + 3);
        Points shifted = at;
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] += i % 2 == 0 ? 7 : 3;
        EXPECT_EQ(c.points(tool.document()), shifted);
        editor.snap_to_grid(c.element);
        for (double v : c.points(tool.document())) EXPECT_EQ(v, snap_logical(v));
        editor.move_to(c.element, at[0], at[1]);
    }

    // An element that is gone is left alone.
    const Document before = tool.document();
    editor.translate({ElementKind::Frame, 999}, 20, 20);
    editor.set_rect(element_ref(BoxId{999}), 1, 2, 3, 4);
    editor.set_connector_end(ConnectorId{999}, ConnectorSide::End, 1, 2);
    EXPECT_TRUE(tool.document().same_content(before));
}

// Many elements taken out at once: the others keep their order and are found
// by id at their new places, ids not there (or named twice) are skipped.
TEST(DocumentBatchErase, RemovesInOnePassAndKeepsLookupsRight) {
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{1, 3, 5}, {2, 4, 6, 7, 8}},          // scattered
        {{8, 7}, {1, 2, 3, 4, 5, 6}},          // the end, named backwards
        {{1, 1, 99, 2}, {3, 4, 5, 6, 7, 8}},   // repeated and unknown ids
        {{1, 2, 3, 4, 5, 6, 7, 8}, {}},        // everything
        {{4}, {1, 2, 3, 5, 6, 7, 8}},          // one
        {{99}, {1, 2, 3, 4, 5, 6, 7, 8}},      // none there
    };
    for (bool sparse : {false, true}) {  // ids in the plain array, or beyond it in the hash map
        for (const auto& [removed, kept] : cases) {
            SCOPED_TRACE(testing::PrintToString(removed));
            auto id_of = [&](int i) { return sparse ? i * 100000 : i; };
            Document d;
            for (int i = 1; i <= 8; ++i) d.boxes.push_back(BoxData{.id = id_of(i), .log_x = i * 10.0});
            ASSERT_TRUE(d.find_box(BoxId{id_of(1)}));  // the index is built before the erase
            std::vector<int> ids;
            for (int i : removed) ids.push_back(id_of(i));
            std::vector<int> expected;
            for (int i : kept) expected.push_back(id_of(i));
            EXPECT_EQ(d.erase(ElementKind::Box, ids), 8 - kept.size());
            EXPECT_EQ(ids_of(d.boxes), expected);
            for (int i : kept) {
                const BoxData* b = d.find_box(BoxId{id_of(i)});
                ASSERT_TRUE(b);
                EXPECT_EQ(b->log_x, i * 10.0);
            }
            for (int i : removed) EXPECT_FALSE(d.find_box(BoxId{id_of(i)}));
            // An append after the erase is found too.
            d.boxes.push_back(BoxData{.id = id_of(50), .log_x = 500});
            ASSERT_TRUE(d.find_box(BoxId{id_of(50)}));
            EXPECT_EQ(d.find_box(BoxId{id_of(50)})->log_x, 500);
        }
    }
}

// Removals inside a batch stay in their lists, marked, until the batch ends;
// what the editor records is exactly what a comparison of the documents
// gives, so the step puts everything back in its place.
TEST(DocumentBatchErase, EditorBatchRecordsExactlyWhatAComparisonGives) {
    Document d;
    for (int i = 1; i <= 6; ++i) d.boxes.push_back(BoxData{.id = i, .log_x = i * 10.0});
    for (int i = 1; i <= 4; ++i) d.connectors.push_back(ConnectorData{.id = i});
    const EditState before{d, {}};
    DocumentEditor editor(d);
    {
        const DocumentEditor::RemovalBatch outer(editor);
        {
            const DocumentEditor::RemovalBatch inner(editor);
            EXPECT_TRUE(editor.remove(BoxId{2}));
            EXPECT_TRUE(editor.remove(ConnectorId{4}));
        }
        // Only the outermost batch's end takes them out.
        EXPECT_TRUE(d.contains(BoxId{2}));
        EXPECT_TRUE(editor.removing(element_ref(BoxId{2})));
        EXPECT_FALSE(editor.remove(BoxId{2}));  // once
        editor.box(BoxId{5})->log_x = 55;
        EXPECT_TRUE(editor.remove(BoxId{5}));
        EXPECT_TRUE(editor.remove(ElementKind::Box, 1));
        EXPECT_TRUE(editor.remove(ConnectorId{1}));
    }
    EXPECT_FALSE(editor.removing(element_ref(BoxId{2})));
    EXPECT_EQ(ids_of(d.boxes), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(ids_of(d.connectors), (std::vector<int>{2, 3}));
    // Without a batch, all at once.
    EXPECT_EQ(editor.remove({element_ref(BoxId{6}), element_ref(BoxId{3}), element_ref(BoxId{77})}), 2u);
    EXPECT_EQ(ids_of(d.boxes), (std::vector<int>{4}));

    const EditState after{d, {}};
    const ChangeSet recorded = editor.take_changes();
    const ChangeSet compared = diff(before, after);
    ASSERT_EQ(recorded.boxes.size(), compared.boxes.size());
    for (std::size_t i = 0; i < recorded.boxes.size(); ++i) {
        EXPECT_EQ(recorded.boxes[i].before, compared.boxes[i].before);
        EXPECT_EQ(recorded.boxes[i].before_index, compared.boxes[i].before_index);
        EXPECT_FALSE(recorded.boxes[i].after);
    }
    EditState back = after;
    apply(back, recorded, false);
    EXPECT_TRUE(back.document.same_content(before.document));
}
