/*
 * Exercises DocumentEditor in two settings: driven through a complete ValueStreamTool with a
 * scripted platform, and alone on a hand-built Document. The tool-based tests build a small
 * diagram, apply one geometry operation at a time, and compare the stored coordinates, and in the
 * last test also the canvas items, with what is expected. The batch tests remove elements by id
 * and check the survivors, the lookups and the recorded ChangeSet. Most comparisons are made
 * against a Document copied before the operation, so each snapshot has to be taken before the
 * editor is called.
 */
#include "editing/DocumentEditor.h"
#include "document/DocumentParts.h"
#include "fields/FieldMerge.h"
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

// Members are constructed in the order declared and destroyed in reverse, so the platform must
// stand before the tool that is built from it.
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
    // Creation order matters: the lambdas below read by list index, and this marker is expected at
    // boxes[1], right behind the box at boxes[0].
    const BoxId marker = *tool.create_circlebox("engpass", 600, 600);
    const ConnectorId flow = test::add_connector(tool, "pushinfoconnector", 400, 700, 700, 700);
    const int rhomb = tool.create_rhomb("raute_material", 800, 200);
    tool.create_frame(100, 900);
    const FrameId frame = typed_ids(tool.model.frames).back();
    const SwimlaneId lane = tool.create_swimlane(20, 1300);
    const int meander = tool.create_meander("meander_up", 900, 900);
    const int sum = tool.create_meander_sum(1200, 900);

    // The reader takes the document as a parameter instead of capturing the tool, so one function
    // serves both the snapshot and the live document.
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
        // Each case takes its own snapshot, so whatever an earlier case left behind does not enter
        // its comparisons.
        const Document before = tool.document();
        const Points at = c.points(before);

        editor.translate(c.element, 47, -13);
        Points expected = at;
        // Points are stored as x, y pairs, so even entries get the x shift and odd ones the y
        // shift. A flow with points {400, 700, 700, 700} should become {447, 687, 747, 687}, both
        // ends moving alike.
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += i % 2 == 0 ? 47 : -13;
        // Compared without tolerance: small whole numbers add and subtract exactly in a double, so
        // a difference here is a wrong move and not rounding.
        EXPECT_EQ(c.points(tool.document()), expected);
        editor.translate(c.element, -47, 13);
        EXPECT_TRUE(tool.document().same_content(before));

        // move_to keeps a two-point element's extent.
        editor.move_to(c.element, at[0] + 7, at[1] + 3);
        // The target given to move_to is the first point plus (7, 3). A second point, where there
        // is one, must shift by the same amount, which is how the extent is seen to be kept.
        Points shifted = at;
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] += i % 2 == 0 ? 7 : 3;
        EXPECT_EQ(c.points(tool.document()), shifted);
        editor.snap_to_grid(c.element);
        // Asks that snapping each coordinate again changes nothing. This proves the point lies on
        // the grid without saying which grid line it should have gone to.
        for (double v : c.points(tool.document())) EXPECT_EQ(v, snap_logical(v));
        editor.move_to(c.element, at[0], at[1]);
    }

    // An element that is gone is left alone.
    const Document before = tool.document();
    // Three entry points are tried with an id that was never created: the general one by kind, the
    // rectangle one and the connector one. The whole document is then compared, so a change to
    // some other element would show as well.
    editor.translate({ElementKind::Frame, 999}, 20, 20);
    editor.set_rect(element_ref(BoxId{999}), 1, 2, 3, 4);
    editor.set_connector_end(ConnectorId{999}, ConnectorSide::End, 1, 2);
    EXPECT_TRUE(tool.document().same_content(before));
}

// Many elements taken out at once: the others keep their order and are found
// by id at their new places, ids not there (or named twice) are skipped.
TEST(DocumentBatchErase, RemovesInOnePassAndKeepsLookupsRight) {
    // Each pair holds the ids to erase and then the ids that must survive, in their list order.
    // Both are numbered 1 to 8 and translated by id_of before use.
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
            // The position doubles as a fingerprint of the id: box 4 sits at 40. After erasing 1,
            // 3 and 5 it slides from index 3 to index 1, and a lookup that still used the old
            // index would return a box with another log_x, or none.
            for (int i = 1; i <= 8; ++i) d.boxes.push_back(BoxData{.id = id_of(i), .log_x = i * 10.0});
            ASSERT_TRUE(d.find_box(BoxId{id_of(1)}));  // the index is built before the erase
            std::vector<int> ids;
            for (int i : removed) ids.push_back(id_of(i));
            std::vector<int> expected;
            for (int i : kept) expected.push_back(id_of(i));
            // The result counts elements taken out, not ids passed in: {1, 1, 99, 2} names four
            // ids but removes two boxes, 8 - 6.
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
            // The new box goes straight onto the list with no other call in between, so the lookup
            // itself has to notice the growth.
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
    // Taken before any edit, this is the starting side of the comparison and the state that
    // undoing the recorded changes must reach.
    const EditState before{d, {}};
    DocumentEditor editor(d);
    {
        const DocumentEditor::RemovalBatch outer(editor);
        {
            // The inner batch closes first, at the end of this block, while the outer one is still
            // open. Its end must therefore leave box 2 and connector 4 in their lists.
            const DocumentEditor::RemovalBatch inner(editor);
            EXPECT_TRUE(editor.remove(BoxId{2}));
            EXPECT_TRUE(editor.remove(ConnectorId{4}));
        }
        // Only the outermost batch's end takes them out.
        EXPECT_TRUE(d.contains(BoxId{2}));
        EXPECT_TRUE(editor.removing(element_ref(BoxId{2})));
        EXPECT_FALSE(editor.remove(BoxId{2}));  // once
        // Changing a box and then removing it in the same batch must still record the original:
        // the entry for box 5 has to carry log_x 50, not 55, or undoing would bring back the
        // edited value.
        editor.box(BoxId{5})->log_x = 55;
        EXPECT_TRUE(editor.remove(BoxId{5}));
        EXPECT_TRUE(editor.remove(ElementKind::Box, 1));
        EXPECT_TRUE(editor.remove(ConnectorId{1}));
    }
    // Once the batch has ended the box is really gone, so it no longer counts as being removed.
    EXPECT_FALSE(editor.removing(element_ref(BoxId{2})));
    // Boxes 2, 5 and 1 went out, in that order, and the rest keep their sequence. The connectors
    // likewise lose 4 and 1.
    EXPECT_EQ(ids_of(d.boxes), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(ids_of(d.connectors), (std::vector<int>{2, 3}));
    // Without a batch, all at once.
    EXPECT_EQ(editor.remove({element_ref(BoxId{6}), element_ref(BoxId{3}), element_ref(BoxId{77})}), 2u);
    EXPECT_EQ(ids_of(d.boxes), (std::vector<int>{4}));

    const EditState after{d, {}};
    // Taken after both the batch and the single call, so one change set covers five boxes: 1, 2,
    // 3, 5 and 6. Box 4 was never touched and must not appear.
    const ChangeSet recorded = editor.take_changes();
    const ChangeSet compared = diff(before, after);
    // Entries are matched by position, so the recorded order has to agree with that of diff, not
    // only the contents. The loop below would read past the shorter list if the sizes differed,
    // hence the fatal check.
    ASSERT_EQ(recorded.boxes.size(), compared.boxes.size());
    for (std::size_t i = 0; i < recorded.boxes.size(); ++i) {
        EXPECT_EQ(recorded.boxes[i].before, compared.boxes[i].before);
        // Indices refer to the original list, not to the list at the moment of removal. Box 6 had
        // slid to index 2 by the time it was taken out, but its place at the start was index 5.
        EXPECT_EQ(recorded.boxes[i].before_index, compared.boxes[i].before_index);
        EXPECT_FALSE(recorded.boxes[i].after);
    }
    EditState back = after;
    // Passing false applies the changes backwards, from after to before. The loop above looks at
    // boxes only; this restore covers the connectors too.
    apply(back, recorded, false);
    EXPECT_TRUE(back.document.same_content(before.document));
}
// What happens to a flow when its box moves, and to a marker when its
// target moves, lives in the editor: every geometry operation, called alone,
// leaves each docked end on its port and each fixed marker on its point,
// through chains (a flow docked on a flow's port, a flow docked on a marker
// fixed to a flow), joined on screen after the one view update; the step
// holds all of it, so cancel, undo and redo give back exactly the diagram
// before and after.
TEST_F(DocumentEditorTest, EveryGeometryOperationBringsDockedEndsAndFixedMarkersAlong) {
    tool.canvas.set_viewport_size(1600, 1000);
    // Goes through the same select, snap and reset calls as the tool's own docking. ASSERT_TRUE
    // returns from this lambda only, not from the test, which is also why the lambda must return
    // void.
    auto dock = [&](ConnectorId line, ConnectorSide end, ItemId port) {
        tool.connector_select_end(line, end, ConnectorActivation::Dot);
        ASSERT_TRUE(tool.connector_snap_selected_end_to_port(port));
        tool.connector_reset_state();
    };
    // Places the marker 5 units away from the wanted point (4 across, 3 up), close enough for that
    // point to be the nearest one, yet not already on it. It returns a value, so it has to use
    // EXPECT_TRUE rather than a fatal assertion.
    auto fix = [&](const std::pair<double, double>& near) {
        const BoxId m = *tool.create_circlebox("engpass", 0, 0);
        tool.editor.move_to(element_ref(m), near.first + 4, near.second - 3);
        tool.fix_marker_to_nearest_point(m);
        EXPECT_TRUE(tool.model.find_box(m)->is_marker_fixated);
        return m;
    };
    // Builds two separate groups. In the first, a flow runs from the box to the rhomb and carries
    // both another flow and a marker, from which a third flow starts. In the second, a free flow
    // carries one marker and one docked flow.
    const BoxId box = test::add_box(tool, "produktion", 100, 100);
    const int rhomb = tool.create_rhomb("raute_material", 900, 200);
    const ConnectorId flow = test::add_connector(tool, "pushmaterialconnector", 400, 500, 700, 500);
    dock(flow, ConnectorSide::Start, tool.box_view(box)->ports[1]);
    dock(flow, ConnectorSide::End, tool.views.rhomb(rhomb)->ports[0]);
    const ConnectorId below = test::add_connector(tool, "pullinfoconnector", 500, 900, 800, 900);
    dock(below, ConnectorSide::Start, tool.connector_view(flow)->conn_ports[1]);
    const BoxId on_box = fix(*fixation_point(*tool.model.find_box(box), "SE"));
    const BoxId on_flow = fix(*fixation_point(*tool.model.find_connector(flow), "W"));
    const ConnectorId from_marker = test::add_connector(tool, "pushinfoconnector", 200, 1200, 500, 1200);
    dock(from_marker, ConnectorSide::Start, tool.box_view(on_flow)->ports[2]);
    const ConnectorId free_flow = test::add_connector(tool, "pushmaterialconnector", 1000, 700, 1300, 700);
    const BoxId on_free = fix(*fixation_point(*tool.model.find_connector(free_flow), "E"));
    const ConnectorId on_free_port = test::add_connector(tool, "pushinfoconnector", 1000, 1100, 1300, 1100);
    dock(on_free_port, ConnectorSide::End, tool.connector_view(free_flow)->conn_ports[0]);
    // Closes the set-up before the first case opens an edit of its own, so that cancelling a case
    // leads back to the finished diagram.
    tool.commit_edit();

    // Checks agreement on two levels: the stored coordinates must equal the port or fixation point
    // exactly, and the canvas items must lie at that position times the zoom. It only reads, so
    // the views have to be updated before it is called.
    auto joined = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const double z = tool.world.zoom_level;
        for (const ConnectorData& c : tool.model.connectors)
            for (const bool start : {true, false}) {
                const ConnectorEnd& end = start ? c.start : c.end;
                if (!end.port) continue;
                const auto at = *tool.port_position_of(*end.port);
                EXPECT_EQ(std::pair(end.log_x, end.log_y), at) << c.id << (start ? " start" : " end");
                const std::vector<double> line = tool.canvas.coords(tool.connector_view(ConnectorId{c.id})->line);
                // The line's coordinates come as x, y of the start and then x, y of the end, so
                // the end is read at 2 and 3. At zoom 2, a start port at (400, 500) must be drawn
                // at (800, 1000).
                EXPECT_NEAR(line[start ? 0 : 2], at.first * z, 1e-9) << c.id;
                EXPECT_NEAR(line[start ? 1 : 3], at.second * z, 1e-9) << c.id;
                const auto drawn = *test::drawn_port_centre(tool, *test::docked_port(tool, end.port));
                EXPECT_NEAR(drawn.first, at.first * z, 1e-9) << c.id;
                EXPECT_NEAR(drawn.second, at.second * z, 1e-9) << c.id;
            }
        for (BoxId m : {on_box, on_flow, on_free}) {
            const BoxData& b = *tool.model.find_box(m);
            ASSERT_TRUE(b.is_marker_fixated);
            const long long target = *fixed_target_id(b);
            std::pair<double, double> at;
            if (*b.fixated_target_type == "box") {
                at = *fixation_point(*tool.model.find_box(BoxId{static_cast<int>(target)}), *b.fixpoint_key);
            } else {
                // A flow's fixation point depends on its placement, so mx and my are worked out
                // afresh from the flow as it is now instead of being remembered from set-up.
                const ConnectorData& c = *tool.model.find_connector(ConnectorId{static_cast<int>(target)});
                const ConnectorPlacement placed = tool.connector_placement(c);
                at = *flow_fixation_point(c, placed.mx, placed.my, *b.fixpoint_key);
            }
            EXPECT_EQ(std::pair(b.log_x, b.log_y), at) << raw(m);
            const Rect ring = *tool.canvas.bbox(tool.box_view(m)->rect);
            EXPECT_NEAR((ring.x1 + ring.x2) / 2, at.first * z, 1.0) << raw(m);
            EXPECT_NEAR((ring.y1 + ring.y2) / 2, at.second * z, 1.0) << raw(m);
        }
    };
    joined("set up");

    // These are references, so the lambdas below read the values at the moment they run. The
    // resize, for example, keeps the position the box has by then, not the one it was created at.
    const BoxData& b = *tool.model.find_box(box);
    const RhombData& r = *tool.model.find_rhomb(rhomb);
    const ConnectorData& f = *tool.model.find_connector(free_flow);
    // The list of followers is a minimum: each entry must be reported as moved, but further
    // elements in the report do not fail the test.
    struct Case {
        const char* name;
        std::function<void(DocumentEditor&)> act;
        std::vector<ElementRef> follows;  // besides the element itself
    };
    // Only flow and on_box are attached to the box directly. The others hang on flow, so they are
    // reached only if following goes on past the first step.
    const std::vector<ElementRef> after_box{element_ref(flow),  element_ref(below),      element_ref(on_box),
                                            element_ref(on_flow), element_ref(from_marker)};
    const std::vector<ElementRef> after_free{element_ref(on_free), element_ref(on_free_port)};
    // Declared ahead of the table because a lambda captures it by reference. The loop sets it anew
    // before each action.
    double before_texts = 0;
    const std::string first_field = get_box_field_definitions(tool.fields, "produktion").front().field_id;
    const std::vector<Case> cases = {
        {"translate a box", [&](DocumentEditor& e) { e.translate(element_ref(box), 40, 20); }, after_box},
        {"move a box", [&](DocumentEditor& e) { e.move_to(element_ref(box), 300, 160); }, after_box},
        {"snap a box", [&](DocumentEditor& e) { e.translate(element_ref(box), 13, 11), e.snap_to_grid(element_ref(box)); }, after_box},
        {"resize a box", [&](DocumentEditor& e) { e.set_rect(element_ref(box), b.log_x, b.log_y, 300, 260); }, after_box},
        // The box's height follows its texts (set_height, from the layout).
        // A marker on its lower corner moves with it.
        {"a box's texts",
         [&](DocumentEditor&) {
             tool.set_box_field_texts(box, {{first_field, "1\n2\n3\n4\n5\n6\n7\n8"}});
             EXPECT_NE(tool.model.find_box(on_box)->log_y, before_texts);  // on the lower corner
         },
         {}},  // drawn by the command itself
        {"move a rhomb", [&](DocumentEditor& e) { e.move_to({ElementKind::Rhomb, rhomb}, 960, 320); },
         {element_ref(flow), element_ref(below), element_ref(on_flow), element_ref(from_marker)}},
        {"size a rhomb", [&](DocumentEditor& e) { e.set_rhomb(rhomb, r.dict_rhomb_log_x, r.dict_rhomb_log_y, 70); },
         {element_ref(flow), element_ref(below), element_ref(on_flow), element_ref(from_marker)}},
        {"a flow's free end", [&](DocumentEditor& e) { e.set_connector_end(free_flow, ConnectorSide::End, 1500, 900); }, after_free},
        {"a flow's points", [&](DocumentEditor& e) { e.set_points(element_ref(free_flow), 1100, 600, f.end.log_x, f.end.log_y); }, after_free},
        {"translate a flow", [&](DocumentEditor& e) { e.translate(element_ref(free_flow), -60, 80); }, after_free},
    };
    // Compares the three lists that hold the elements built here, by their own equality, so
    // positions must match exactly.
    auto same = [](const Document& a, const Document& b) {
        return a.boxes == b.boxes && a.rhombs == b.rhombs && a.connectors == b.connectors;
    };
    // Cases build on each other: every one ends with its action redone, so the next starts from
    // the changed diagram. Reordering them changes the starting positions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Document before = tool.model;
        before_texts = tool.model.find_box(on_box)->log_y;
        tool.begin_edit(c.name);
        c.act(tool.editor);
        const std::vector<ElementRef> moved = [&] {
            std::vector<ElementRef> m = tool.editor.take_moved();
            // Sorting is required by the binary_search below, which gives meaningless answers on
            // an unsorted list.
            std::sort(m.begin(), m.end());
            return m;
        }();
        for (const ElementRef& e : c.follows) EXPECT_TRUE(std::binary_search(moved.begin(), moved.end(), e)) << e.id;
        // Handed back for the one view update of a gesture step.
        for (const ElementRef& e : moved) tool.editor.follow(e);
        // The canvas must catch up with the model here, since joined compares the two.
        tool.redraw_moved();
        joined(c.name);
        const Document after = tool.model;
        // Guards the checks that follow: if the action changed nothing, cancel, undo and redo
        // would all pass without proving anything.
        EXPECT_FALSE(same(after, before));

        // No redraw_moved follows, so cancelling has to bring the canvas back as well as the
        // model. The same goes for undo and redo below.
        tool.cancel_edit();  // Escape
        EXPECT_TRUE(same(tool.model, before));
        joined("cancelled");
        // Runs the same action again from the restored state, this time without taking the moved
        // list away in between. It must end in exactly the same document as the first run before
        // undo and redo are tried.
        tool.begin_edit(c.name);
        c.act(tool.editor);
        tool.redraw_moved();
        tool.commit_edit();
        EXPECT_TRUE(same(tool.model, after));
        tool.undo();
        EXPECT_TRUE(same(tool.model, before));
        joined("undone");
        tool.redo();
        EXPECT_TRUE(same(tool.model, after));
        joined("redone");
    }
}
