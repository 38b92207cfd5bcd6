/*
 * Tests copying, cutting and pasting of diagram elements on a ValueStreamTool that runs on a
 * ScriptedPlatform, whose clipboard and shown messages the tests read and overwrite directly.
 * Builder functions make plain Document data, the fixture loads it through JSON and turns element
 * references into a canvas selection, and the tool then copies, cuts or pastes. A paste makes the
 * copies the new selection, so the tests find what was pasted by reading the selection straight
 * afterwards. Results are judged on snapshots: whole records with the expected shift taken back
 * out, or the serialized document before and after an undo. The last test calls the offset
 * calculation by itself, without a tool.
 */
#include "editing/Clipboard.h"
#include "fields/FieldDefinitions.h"
#include "session/Keyboard.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"
#include "view/WorldLimits.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quom;

namespace {

// The type must have built-in definitions with at least one field, as neither the lookup nor
// front() is checked here.
std::string first_field_id(const std::string& type) {
    return built_in_box_field_definitions().get(type)->front().field_id;
}

// x and y are the top-left corner, so box(1, "produktion", 100, 100) covers 100 to 300 across and
// 100 to 200 down. A text goes into the type's first field; with an empty text field_values gets
// no entry at all.
BoxData box(int id, const std::string& type, double x, double y, const std::string& text = {}) {
    BoxData b{.id = id, .type = type, .log_x = x, .log_y = y, .log_width = 200, .log_height = 100};
    if (!text.empty()) b.field_values.insert_or_assign(first_field_id(type), text);
    return b;
}

// A marker has a radius instead of a width and height. Tests use that to tell copied markers from
// copied boxes, since both live in the boxes list.
BoxData marker(int id, const std::string& type, double x, double y) {
    return BoxData{.id = id, .type = type, .log_x = x, .log_y = y, .log_radius_circlebox = 20};
}

// Both ends start free, with an empty port. The fixed top text gives the copy something to carry
// over and is the line the plain text format shows for a flow.
ConnectorData flow(int id, double x1, double y1, double x2, double y2, const std::string& type = "pushmaterialconnector") {
    ConnectorData c{.id = id, .type = type, .start = {x1, y1, {}}, .end = {x2, y2, {}}};
    c.top_text = "täglich";
    return c;
}

// Docks an end on a box port as files store it.
void dock(ConnectorData& c, bool start, int box_id, int port) {
    (start ? c.start : c.end).port = PortRef{{ElementKind::Box, box_id}, port};
    (start ? c.start_box_id : c.end_box_id) = box_id;
    (start ? c.start_port_index : c.end_port_index) = port;
}

// Writes the fixation straight into the data, as a loaded diagram would bring it; no tool is
// involved and no position is set.
void fix(BoxData& m, const std::string& target_type, int target, const std::string& key) {
    m.is_marker_fixated = true;
    m.fixated_target_type = target_type;
    m.fixated_target_id = target;
    m.fixpoint_key = key;
    // A flow is also named by its persistent id. The tests use one number for both, so fix(m,
    // "connection", 1, "E") stores 1 in each field.
    if (target_type == "connection") m.fixated_target_persistent_id = target;
}

// One element of every kind; box 1 carries a fixed marker (box 4), box 5 none.
Document every_kind() {
    Document d;
    // Ids are unique within a kind only: box 1, rhomb 1, flow 1 and frame 1 exist side by side, so
    // an element must be addressed by kind and id together. Markers count as boxes and share their
    // id range.
    d.boxes = {box(1, "produktion", 100, 100, "Montage"), marker(2, "engpass", 600, 120), marker(3, "knotenpunkt", 700, 120),
               marker(4, "schrittmacher", 0, 0), box(5, "logistik", 1200, 100, "Versand")};
    // The index is a position in the list, not an id: boxes[3] is marker 4.
    fix(d.boxes[3], "box", 1, "NE");
    d.rhombs = {RhombData{.dict_rhomb_id = 1, .dict_rhomb_type = "raute_material", .dict_rhomb_log_x = 900,
                          .dict_rhomb_log_y = 140, .dict_rhomb_log_size = 40, .dict_rhomb_symbol_key = "unklar_blau",
                          .dict_rhomb_label_text = "Lager"}};
    d.connectors = {flow(1, 100, 400, 300, 400), flow(2, 100, 500, 300, 500, "pullinfoconnector")};
    d.frames = {FrameData{.id = 1, .log_x = 100, .log_y = 600, .log_width = 240, .log_height = 140, .title = "Bereich"}};
    d.swimlanes = {SwimlaneData{.dict_swimlane_id = 1, .dict_swimlane_log_x = 20, .dict_swimlane_log_y = 900,
                                .dict_swimlane_log_width = 60, .dict_swimlane_log_height = 240,
                                .dict_swimlane_text = "Fertigung"}};
    // The texts are the numbers that the sum box adds up, "2" for its upper list and "3" for its
    // lower one.
    d.meanders = {MeanderData{.dict_meander_id = 1, .dict_meander_type = "meander_up", .dict_meander_log_x1 = 400,
                              .dict_meander_log_y1 = 1300, .dict_meander_log_x2 = 600, .dict_meander_log_y2 = 1300,
                              .dict_meander_text = "2"},
                  MeanderData{.dict_meander_id = 2, .dict_meander_type = "meander_down", .dict_meander_log_x1 = 600,
                              .dict_meander_log_y1 = 1300, .dict_meander_log_x2 = 800, .dict_meander_log_y2 = 1300,
                              .dict_meander_text = "3"}};
    MeanderSumData sum{.id = 1, .log_x = 900, .log_y = 1300, .log_width = 200, .log_height = 80, .title = "Summe"};
    // Only the lists are given, not the sums. A loaded sum box that shows "2,0" therefore got its
    // value from the tool while loading.
    sum.auto_top_meander_ids = {1};
    sum.auto_bottom_meander_ids = {2};
    sum.display_top_mode = sum.display_bottom_mode = "auto";
    d.meander_sums = {sum};
    return d;
}

// Returns a pointer into the given list, or null when no element has the id. It stays valid only
// while that list lives unchanged, so callers keep the Document in a variable for as long as they
// use the result.
template <class T>
const T* find(const std::vector<T>& list, int id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return element_id(e) == id; });
    return it == list.end() ? nullptr : &*it;
}

// An element moved back by (dx, dy) under another id: what it must equal
// when it is the copy of the element with that id.
BoxData moved_back(BoxData e, double dx, double dy, int id) {
    // The element comes in by value, so the caller's record stays as it is. The id is replaced
    // too, because the comparison covers the whole record: a copy with log_x 140 moved back by 40
    // under id 5 must equal box 5 at 100.
    e.id = id;
    e.log_x -= dx;
    e.log_y -= dy;
    return e;
}
RhombData moved_back(RhombData e, double dx, double dy, int id) {
    e.dict_rhomb_id = id;
    e.dict_rhomb_log_x -= dx;
    e.dict_rhomb_log_y -= dy;
    return e;
}
ConnectorData moved_back(ConnectorData e, double dx, double dy, int id) {
    e.id = id;
    // Only the coordinates of the two ends change; port references stay. A flow that lost a
    // docking in the copy would therefore still differ from its original.
    for (ConnectorEnd* end : {&e.start, &e.end}) {
        end->log_x -= dx;
        end->log_y -= dy;
    }
    return e;
}
FrameData moved_back(FrameData e, double dx, double dy, int id) {
    e.id = id;
    e.log_x -= dx;
    e.log_y -= dy;
    return e;
}
SwimlaneData moved_back(SwimlaneData e, double dx, double dy, int id) {
    e.dict_swimlane_id = id;
    e.dict_swimlane_log_x -= dx;
    e.dict_swimlane_log_y -= dy;
    return e;
}
MeanderData moved_back(MeanderData e, double dx, double dy, int id) {
    e.dict_meander_id = id;
    // A meander is placed by two end points, so all four coordinates have to move or the shape
    // itself would change.
    e.dict_meander_log_x1 -= dx;
    e.dict_meander_log_x2 -= dx;
    e.dict_meander_log_y1 -= dy;
    e.dict_meander_log_y2 -= dy;
    return e;
}

// Gives each test its own application data folder, platform and tool, so clipboard contents,
// history and settings cannot leak from one test into the next.
struct Clipboard : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    // Must stay declared after platform: members are built in this order and destroyed in reverse,
    // so the platform outlives the tool that was handed it.
    ValueStreamTool tool{platform};

    Clipboard() { tool.canvas.set_viewport_size(1600, 1000); }

    // The ASSERT leaves only this helper, not the test that called it. A failed load is still
    // reported, but the test body runs on with whatever the tool holds.
    void open(ValueStreamTool& t, const Document& d) { ASSERT_TRUE(t.load_state(to_json(d, {}))); }
    void open(const Document& d) { open(tool, d); }

    // Turns each reference into its main canvas item and then into the core items that stand for
    // the element in a selection. It is static so that it can serve a second tool, and it replaces
    // any earlier selection.
    static void select(ValueStreamTool& t, const std::vector<ElementRef>& elements) {
        std::vector<ItemId> items;
        for (const ElementRef& e : elements) {
            const auto main = main_item_of(t, ElementKey{e.kind, e.id});
            ASSERT_TRUE(main) << static_cast<int>(e.kind) << " " << e.id;
            for (ItemId core : t.get_element_core_items(*main)) items.push_back(core);
        }
        t.set_selection(items);
    }
    void select(const std::vector<ElementRef>& elements) { select(tool, elements); }
    static std::vector<ElementRef> selected(const ValueStreamTool& t) {
        std::vector<ElementRef> out;
        for (const ElementKey& r : t.selected_elements()) out.push_back({r.kind, static_cast<int>(r.key)});
        // Sorted so that the result does not depend on the order in which the tool lists its
        // elements; tests that index into it rely on that.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<ElementRef> selected() const { return selected(tool); }
    // The one pasted element of a kind.
    int pasted(ElementKind kind) const {
        // Reads the selection, so it must run after a paste and before anything selects something
        // else. With several copies of the kind it gives the first in sorted order.
        for (const ElementRef& e : selected())
            if (e.kind == kind) return e.id;
        // Records the failure without stopping the test. The 0 returned next matches no element
        // that the tests build, so a following find gives null and the caller's own assertion ends
        // the test.
        ADD_FAILURE() << "nothing pasted of kind " << static_cast<int>(kind);
        return 0;
    }
    // The whole document as text, so that one comparison covers every element, order and value a
    // file would hold. The indent puts values on lines of their own, which keeps a failure message
    // readable.
    std::string saved(const ValueStreamTool& t) const { return to_json(t.document(), {}).dump(1); }
};

}  // namespace

// Each kind alone: the copy is the original 40 units further right and down
// under a new id, with every text and value; the copies are selected, one
// step "Einfügen" takes them back.
TEST_F(Clipboard, EveryKindPastesAsItsOwnCopyBesideTheOriginal) {
    open(every_kind());
    // The reference is the document after loading, not the builder's, because loading fills in
    // values of its own, such as the sums of a sum box.
    const Document source = tool.document();
    struct Case {
        const char* name;
        ElementRef element;
        // Takes the document after the paste and the id of the copy. The list to search and the
        // original's id are already bound in by same_as.
        std::function<::testing::AssertionResult(const Document&, int)> same;
    };
    auto same_as = [&](const auto& list_of, int original) {
        // list_of and original are captured by value because they are parameters of the outer
        // lambda and are gone when the check runs; source can be a reference, as it lives until
        // the end of the test.
        return [&, list_of, original](const Document& now, int copy) -> ::testing::AssertionResult {
            const auto& orig_list = list_of(source);
            const auto* o = find(orig_list, original);
            const auto* c = find(list_of(now), copy);
            if (!o || !c) return ::testing::AssertionFailure() << "missing";
            if (!(moved_back(*c, 40, 40, original) == *o)) return ::testing::AssertionFailure() << "differs";
            return ::testing::AssertionSuccess();
        };
    };
    // Each element here copies as exactly one element. Box 5 stands for the boxes because box 1
    // would bring marker 4 along, and marker 4 itself would lose its fixation. The sum box has its
    // own test further down.
    const Case cases[] = {
        {"box", {ElementKind::Box, 5}, same_as([](const Document& d) -> const auto& { return d.boxes; }, 5)},
        {"marker", {ElementKind::Box, 2}, same_as([](const Document& d) -> const auto& { return d.boxes; }, 2)},
        {"node", {ElementKind::Box, 3}, same_as([](const Document& d) -> const auto& { return d.boxes; }, 3)},
        {"rhomb", {ElementKind::Rhomb, 1}, same_as([](const Document& d) -> const auto& { return d.rhombs; }, 1)},
        {"material flow", {ElementKind::Connection, 1},
         same_as([](const Document& d) -> const auto& { return d.connectors; }, 1)},
        {"information flow", {ElementKind::Connection, 2},
         same_as([](const Document& d) -> const auto& { return d.connectors; }, 2)},
        {"frame", {ElementKind::Frame, 1}, same_as([](const Document& d) -> const auto& { return d.frames; }, 1)},
        {"swimlane", {ElementKind::Swimlane, 1},
         same_as([](const Document& d) -> const auto& { return d.swimlanes; }, 1)},
        {"meander", {ElementKind::Meander, 1}, same_as([](const Document& d) -> const auto& { return d.meanders; }, 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case starts from a fresh load, so the element count, the ids and the undo text
        // belong to this one paste.
        open(every_kind());
        const std::string before = saved(tool);
        select({k.element});
        tool.copy_selection();
        tool.paste_clipboard();
        const Document now = tool.document();
        // Exactly one more element: nothing is missing, and nothing else came along with the copy.
        ASSERT_EQ(now.element_count(), source.element_count() + 1);
        const std::vector<ElementRef> copies = selected();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].kind, k.element.kind);
        EXPECT_NE(copies[0].id, k.element.id);
        EXPECT_TRUE(k.same(now, copies[0].id));
        EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Einfügen");
        tool.undo();
        EXPECT_EQ(saved(tool), before);
    }
}

// A group: the flow docked between two copied boxes stays docked to the
// copies, the flow docked to a box left behind keeps that end free where it
// stood; the marker fixed to a copied box comes along fixed to the copy.
TEST_F(Clipboard, GroupKeepsDockingInsideAndFreesEndsOutside) {
    Document d;
    d.boxes = {box(1, "produktion", 100, 100, "A"), box(2, "produktion", 500, 100, "B"),
               box(3, "produktion", 900, 100, "C"), marker(4, "wartezeit", 0, 0)};
    fix(d.boxes[3], "box", 1, "NE");
    // The flows bridge the gaps between the boxes at half their height: from the right edge of A
    // at 300 to the left edge of B at 500, and from 700 to 900 between B and C. So port 1 is on
    // the right side and port 3 on the left.
    d.connectors = {flow(1, 300, 150, 500, 150), flow(2, 700, 150, 900, 150)};
    dock(d.connectors[0], true, 1, 1);
    dock(d.connectors[0], false, 2, 3);
    dock(d.connectors[1], true, 2, 1);
    dock(d.connectors[1], false, 3, 3);
    open(d);
    const Document source = tool.document();
    // Box 3 stays out, which leaves the second flow with one end outside the group. Marker 4 is
    // not selected either; it has to come along through its fixation to box 1.
    select({{ElementKind::Box, 1}, {ElementKind::Box, 2}, {ElementKind::Connection, 1}, {ElementKind::Connection, 2}});
    tool.copy_selection();
    tool.paste_clipboard();

    const Document now = tool.document();
    ASSERT_EQ(now.boxes.size(), 7u);  // copies of A, B and the marker on A
    ASSERT_EQ(now.connectors.size(), 4u);
    std::map<int, int> copy_of;  // original box -> its copy, by the copied texts
    for (const BoxData& b : now.boxes)
        if (b.id > 4 && !b.log_radius_circlebox) copy_of[b.field_values.begin()->second == "A" ? 1 : 2] = b.id;
    // Both copies must be known before the map is read below, because operator[] would quietly
    // insert 0 for a missing key.
    ASSERT_EQ(copy_of.size(), 2u);
    // Pasted flows are appended behind the two originals in source order, so index 2 is the copy
    // of flow 1 and index 3 the copy of flow 2.
    const ConnectorData& inside = now.connectors[2];
    const ConnectorData& outside = now.connectors[3];
    EXPECT_EQ(inside.start.port, (PortRef{{ElementKind::Box, copy_of[1]}, 1}));
    EXPECT_EQ(inside.end.port, (PortRef{{ElementKind::Box, copy_of[2]}, 3}));
    EXPECT_EQ(outside.start.port, (PortRef{{ElementKind::Box, copy_of[2]}, 1}));
    EXPECT_FALSE(outside.end.port);
    // The docking is held twice, as a port reference and as a separate box id, and both must be
    // empty on a freed end.
    EXPECT_FALSE(outside.end_box_id);
    EXPECT_EQ(outside.end.log_x, source.connectors[1].end.log_x + 40);
    EXPECT_EQ(outside.end.log_y, source.connectors[1].end.log_y + 40);

    // The marker stands last among the copied boxes as it did among the originals, so it is the
    // last entry of the list.
    const BoxData& fixed = now.boxes.back();
    EXPECT_EQ(fixed.type, "wartezeit");
    EXPECT_TRUE(fixed.is_marker_fixated);
    EXPECT_EQ(fixed.fixated_target_id, copy_of[1]);
    EXPECT_EQ(fixed.fixpoint_key, "NE");
    EXPECT_EQ(fixed.log_x, source.boxes[3].log_x + 40);
    // The originals are untouched.
    for (std::size_t i = 0; i < source.boxes.size(); ++i) EXPECT_EQ(now.boxes[i], source.boxes[i]);
    // The original flow still hangs on box 3, so freeing the copy's end did not reach back to the
    // source.
    EXPECT_EQ(now.connectors[1], source.connectors[1]);
}

// Markers fixed to a rhomb and to a flow follow their targets' copies (a
// flow is named by its persistent id, a rhomb by its own).
TEST_F(Clipboard, MarkersOnRhombsAndFlowsFollowTheCopiedTarget) {
    Document d = every_kind();
    // Ids 6 and 7 continue after box 5, so in the loop below any id above 7 belongs to a copy.
    BoxData on_rhomb = marker(6, "zeitspreizung", 0, 0), on_flow = marker(7, "prioritaet", 0, 0);
    fix(on_rhomb, "rhomb", 1, "SW");
    fix(on_flow, "connection", 1, "E");
    d.boxes.push_back(on_rhomb);
    d.boxes.push_back(on_flow);
    open(d);
    // Only the targets are selected. Marker 4 hangs on box 1, which is not among them, so exactly
    // two markers should come along.
    select({{ElementKind::Rhomb, 1}, {ElementKind::Connection, 1}});
    tool.copy_selection();
    tool.paste_clipboard();
    const Document now = tool.document();
    const int rhomb = pasted(ElementKind::Rhomb), line = pasted(ElementKind::Connection);
    int found = 0;
    for (const BoxData& b : now.boxes) {
        if (b.id <= 7) continue;
        ++found;
        ASSERT_TRUE(b.is_marker_fixated) << b.type;
        if (b.type == "zeitspreizung") {
            EXPECT_EQ(b.fixated_target_type, "rhomb");
            EXPECT_EQ(b.fixated_target_id, rhomb);
            EXPECT_EQ(b.fixpoint_key, "SW");
        } else {
            EXPECT_EQ(b.fixated_target_type, "connection");
            EXPECT_EQ(b.fixated_target_persistent_id, line);
            EXPECT_EQ(b.fixpoint_key, "E");
        }
        // The originals are looked up in the diagram after the paste. Their loaded positions are
        // needed, as the builder put both markers at (0, 0).
        const BoxData& original = *find(now.boxes, b.type == "zeitspreizung" ? 6 : 7);
        EXPECT_EQ(b.log_x, original.log_x + 40);
        EXPECT_EQ(b.log_y, original.log_y + 40);
    }
    // Without this count the loop would pass just as well if no marker had been pasted at all.
    EXPECT_EQ(found, 2);
}

// A fixation is kept only when the target is copied too. Box 1 is still in the diagram and could
// be referred to, yet the copy must not be fixed to it.
TEST_F(Clipboard, MarkerCopiedWithoutItsTargetComesFree) {
    open(every_kind());
    select({{ElementKind::Box, 4}});
    tool.copy_selection();
    tool.paste_clipboard();
    const Document now = tool.document();
    const BoxData* copy = find(now.boxes, pasted(ElementKind::Box));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->is_marker_fixated);
    EXPECT_FALSE(copy->fixated_target_type);
}

// A sum box keeps the meanders of its lists that were copied too, and its
// sums are those of the copies; without them its lists are empty.
TEST_F(Clipboard, SumBoxKeepsOnlyTheCopiedMeanders) {
    open(every_kind());
    const MeanderSumData original = tool.document().meander_sums[0];
    // Makes sure the sum was really worked out on loading: meander 1 says "2", shown as "2,0".
    // Otherwise the comparisons below could pass on empty strings.
    ASSERT_EQ(original.auto_top_value, "2,0");

    select({{ElementKind::Meander, 1}, {ElementKind::Meander, 2}, {ElementKind::MeanderSum, 1}});
    tool.copy_selection();
    tool.paste_clipboard();
    Document now = tool.document();
    const MeanderSumData* with = find(now.meander_sums, pasted(ElementKind::MeanderSum));
    ASSERT_TRUE(with);
    std::vector<int> meanders;
    for (const ElementRef& e : selected())
        if (e.kind == ElementKind::Meander) meanders.push_back(e.id);
    ASSERT_EQ(meanders.size(), 2u);
    // The selection is read in sorted order, so meanders[0] is the copy of meander 1 and belongs
    // in the upper list, and meanders[1] the copy of meander 2 in the lower one.
    EXPECT_EQ(with->auto_top_meander_ids, std::vector<int>{meanders[0]});
    EXPECT_EQ(with->auto_bottom_meander_ids, std::vector<int>{meanders[1]});
    EXPECT_EQ(with->auto_top_value, original.auto_top_value);
    EXPECT_EQ(with->auto_bottom_value, original.auto_bottom_value);

    // Meanders 1 and 2 still exist in the diagram, but they are not in this copy, so the pasted
    // sum box may not refer to them.
    select({{ElementKind::MeanderSum, 1}});
    tool.copy_selection();
    tool.paste_clipboard();
    // Assigning to now makes the pointer `with` invalid, since it points into the old lists; it
    // must not be used from here on.
    now = tool.document();
    const MeanderSumData* without = find(now.meander_sums, pasted(ElementKind::MeanderSum));
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->auto_top_meander_ids.empty());
    EXPECT_TRUE(without->auto_bottom_meander_ids.empty());
    EXPECT_EQ(without->title, "Summe");
}

// Each further paste of the same content goes 40 units further, under ids
// never held before (not even by a deleted element); the copies become the
// selection each time.
TEST_F(Clipboard, PastingAgainShiftsFurtherWithNewIds) {
    Document d;
    d.boxes = {box(1, "produktion", 100, 100, "A"), box(7, "logistik", 500, 100, "gelöscht")};
    open(d);
    select({{ElementKind::Box, 7}});
    // Id 7 was handed out and is free again after this. The set below starts with it, so an insert
    // fails if a paste gives it out a second time.
    tool.delete_selection();
    select({{ElementKind::Box, 1}});
    tool.copy_selection();
    std::set<int> ids{1, 7};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        tool.paste_clipboard();
        const int id = pasted(ElementKind::Box);
        EXPECT_TRUE(ids.insert(id).second) << id;
        const Document now = tool.document();
        const BoxData* b = find(now.boxes, id);
        ASSERT_TRUE(b);
        // The shift counts from the original, not from the last copy: 140 for the first paste,
        // then 180 and 220.
        EXPECT_EQ(b->log_x, 100 + 40 * n);
        EXPECT_EQ(b->log_y, 100 + 40 * n);
    }
    EXPECT_EQ(tool.history.undo_count(), 4u);  // the delete and three pastes
    // A new copy starts again beside its original.
    select({{ElementKind::Box, 1}});
    // Copying again sets the repeat count back. A fourth paste of the old content would have
    // landed at 260; the new copy starts at 140.
    tool.copy_selection();
    tool.paste_clipboard();
    EXPECT_EQ(find(tool.document().boxes, pasted(ElementKind::Box))->log_x, 140);
}

// At the pointer: the group's top-left corner on the grid point nearest the
// pointer, the relative layout kept.
TEST_F(Clipboard, PasteAtThePointerPlacesTheTopLeftCornerThere) {
    Document d;
    d.boxes = {box(1, "produktion", 100, 100, "A"), box(2, "produktion", 400, 300, "B")};
    open(d);
    select({{ElementKind::Box, 1}, {ElementKind::Box, 2}});
    tool.copy_selection();
    // The group's top-left corner is (100, 100). The pointer snaps to (1000, 520), which makes the
    // shift (900, 420), and so the second box goes from (400, 300) to (1300, 720).
    tool.paste_clipboard(std::pair{1007.0, 512.0});
    std::vector<const BoxData*> copies;
    const Document now = tool.document();
    for (const ElementRef& e : selected()) copies.push_back(find(now.boxes, e.id));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->log_x, 1000);
    EXPECT_EQ(copies[0]->log_y, 520);
    EXPECT_EQ(copies[1]->log_x, 1300);
    EXPECT_EQ(copies[1]->log_y, 720);
}

// Cut is copy and delete as one step; undo brings back exactly what was
// there, and the cut elements paste again.
TEST_F(Clipboard, CutIsOneStepThatUndoTakesBack) {
    Document d = every_kind();
    // Docks a flow on the box that is cut, so that undo has a broken docking to restore as well as
    // the elements.
    dock(d.connectors[0], true, 1, 2);
    open(d);
    const std::string before = saved(tool);
    select({{ElementKind::Box, 1}, {ElementKind::Rhomb, 1}});
    tool.cut_selection();
    const Document cut = tool.document();
    EXPECT_FALSE(find(cut.boxes, 1));
    EXPECT_FALSE(find(cut.boxes, 4));  // the marker fixed to it went with it
    EXPECT_TRUE(cut.rhombs.empty());
    EXPECT_FALSE(cut.connectors[0].start.port);  // the flow stays, undocked
    EXPECT_EQ(tool.history.undo_count(), 1u);
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Ausschneiden");

    tool.paste_clipboard();
    // Two more boxes: box 1 and its marker, which went into the clipboard with it although only
    // the box was selected.
    EXPECT_EQ(tool.document().boxes.size(), cut.boxes.size() + 2);
    EXPECT_EQ(tool.document().rhombs.size(), 1u);
    tool.undo();
    // The first undo takes back just the paste and must reach the state after the cut; the second
    // restores the elements, the fixation and the docking in one go.
    EXPECT_EQ(saved(tool), to_json(cut, {}).dump(1));
    tool.undo();
    EXPECT_EQ(saved(tool), before);
}

// Nothing selected: the keys act on the element under the pointer.
TEST_F(Clipboard, WithoutSelectionTheElementUnderThePointerIsCopied) {
    open(every_kind());
    // The pointer counts only without a selection, so none may be left over from loading.
    tool.clear_selection();
    tool.copy_selection(std::pair{150.0, 130.0});  // inside box 1
    const std::string* fragment = platform.clipboard.get(FRAGMENT_MIME_TYPE);
    ASSERT_TRUE(fragment);
    const auto state = nlohmann::ordered_json::parse(*fragment);
    ASSERT_EQ(state["boxes"].size(), 2u);  // the box and the marker fixed to it
    EXPECT_EQ(state["boxes"][0]["id"], 1);

    // Emptied first, so that anything found afterwards must come from the second copy. Copying
    // with nothing under the pointer has to write nothing at all.
    platform.clipboard = {};
    tool.copy_selection(std::pair{1500.0, 100.0});  // empty drawing area
    EXPECT_TRUE(platform.clipboard.formats.empty());
}

// The clipboard holds the fragment, a PNG, an SVG and the texts, one line
// per element.
TEST_F(Clipboard, CopyOffersFourFormats) {
    open(every_kind());
    select({{ElementKind::Box, 1}, {ElementKind::Rhomb, 1}, {ElementKind::Connection, 1}});
    tool.copy_selection();
    std::vector<std::string> types;
    for (const auto& [type, bytes] : platform.clipboard.formats) {
        types.push_back(type);
        EXPECT_FALSE(bytes.empty()) << type;
    }
    EXPECT_EQ(types, (std::vector<std::string>{FRAGMENT_MIME_TYPE, "image/png", "image/svg+xml", "text/plain"}));
    // The lines are the box's first field, the rhomb's label and the flow's top text. The marker
    // fixed to box 1 has no text and adds no line.
    EXPECT_EQ(*platform.clipboard.get("text/plain"), "Montage\nLager\ntäglich\n");
}

// Another program's content, or nothing: a note, and the diagram stays.
TEST_F(Clipboard, ForeignOrEmptyClipboardGivesANoteAndChangesNothing) {
    open(every_kind());
    const std::string before = saved(tool);
    for (const ClipboardData& foreign :
         {ClipboardData{{{"text/plain", "Hallo"}}}, ClipboardData{{{"image/png", "\x89PNG"}}}, ClipboardData{}}) {
        // Messages of the previous round are dropped, so the count of 1 holds for each clipboard
        // by itself.
        platform.shown.clear();
        platform.clipboard = foreign;
        tool.paste_clipboard();
        ASSERT_EQ(platform.count("info"), 1);
        EXPECT_EQ(platform.last("info")->title, "Hinweis");
        EXPECT_NE(platform.last("info")->text.find("QUOM-Wertstrom-Tool"), std::string::npos);
        EXPECT_EQ(saved(tool), before);
        EXPECT_EQ(tool.history.undo_count(), 0u);
    }
}

// A fragment is outside input, read as a file is: the reader's fuzz finds,
// the damaged files of the reader's tests and broken text are refused with
// a message and change nothing; what the reader repairs pastes as repaired.
TEST_F(Clipboard, HostileFragmentsAreRefusedWithoutAChange) {
    // Four texts that fail early: broken off JSON, valid JSON that is not an object, no text, and
    // 10000 nested arrays, which a parser must refuse without running out of stack.
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"not json", "{\"version\": 4, \"boxes\": ["},
        {"no object", "[1, 2, 3]"},
        {"empty", ""},
        {"deep", std::string(10000, '[') + std::string(10000, ']')},
    };
    // Both folders are named because entryList does not go down into subfolders.
    for (const char* folder : {"persistence/fuzz", "persistence"}) {
        const QDir dir(QString::fromStdString(test::fixture_path(folder)));
        for (const QString& name : dir.entryList({"*.quom"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            inputs.emplace_back(name.toStdString(), f.readAll().toStdString());
        }
    }
    int refused = 0;
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        // A new platform and tool for each input, so that a message or undo step from one input
        // cannot be counted for another.
        ScriptedPlatform p;
        ValueStreamTool t(p);
        open(t, every_kind());
        const std::string before = saved(t);
        // The bytes are offered under the tool's own type; under any other type the paste would
        // stop at the note about foreign content and never read them.
        p.clipboard = ClipboardData{{{FRAGMENT_MIME_TYPE, bytes}}};
        t.paste_clipboard();
        if (p.count("error") > 0) {
            ++refused;
            EXPECT_EQ(p.last("error")->title, "Fehler");
            // rfind with position 0 can match only at the very start, so this checks the first
            // line and leaves the reason after it open.
            EXPECT_EQ(p.last("error")->text.rfind("Die Elemente in der Zwischenablage können nicht eingefügt werden.\n", 0), 0u);
            EXPECT_EQ(saved(t), before);
            EXPECT_EQ(t.history.undo_count(), 0u);
            continue;
        }
        // Accepted: the pasted diagram is one a file may hold.
        if (t.history.undo_count() == 0) {
            // No error and no undo step means that nothing was pasted, so the document must be the
            // one from before.
            EXPECT_EQ(saved(t), before);
            continue;
        }
        // A second tool loads the result as if it were a saved file. If that fails, the reader's
        // own message goes into the test output.
        ScriptedPlatform again;
        ValueStreamTool reopened(again);
        EXPECT_TRUE(reopened.load_state(to_json(t.document(), {}))) << (again.shown.empty() ? "" : again.shown.back().text);
        t.undo();
        EXPECT_EQ(saved(t), before);
    }
    // The four texts above cannot reach ten by themselves, so this also fails when the fixture
    // folders come up empty.
    EXPECT_GE(refused, 10);
}

// Into a diagram whose boxes have other fields: the pasted box's own field
// comes along with its value; a field id the target knows keeps the
// target's name, and the value stays.
TEST_F(Clipboard, PasteMergesFieldDefinitionsAndKeepsEveryValue) {
    Document source;
    // The box carries two fields that are not built in. The target below knows "takt" under
    // another name and does not know "schichten", which covers both the clash and the new field.
    BoxData b = box(1, "produktion", 100, 100, "Montage");
    b.field_values.insert_or_assign("schichten", "3");
    b.field_values.insert_or_assign("takt", "45 s");
    source.boxes = {b};
    source.state_box_field_definitions.insert_or_assign(
        "produktion", FieldDefinitionList{{.field_id = "schichten", .field_name = "Schichten", .order_index = 50},
                                          {.field_id = "takt", .field_name = "Taktzeit", .order_index = 51}});
    open(source);
    select({{ElementKind::Box, 1}});
    tool.copy_selection();

    ScriptedPlatform other_platform;
    ValueStreamTool other(other_platform);
    // Handing the clipboard from one platform to the other stands for copying in one running
    // program and pasting in a second.
    other_platform.clipboard = platform.clipboard;
    Document target;
    BoxData t = box(1, "produktion", 100, 100, "Lackieren");
    t.field_values.insert_or_assign("takt", "60 s");
    target.boxes = {t};
    target.state_box_field_definitions.insert_or_assign(
        "produktion", FieldDefinitionList{{.field_id = "takt", .field_name = "Takt (Ziel)", .order_index = 50}});
    open(other, target);
    other.paste_clipboard();

    const Document now = other.document();
    ASSERT_EQ(now.boxes.size(), 2u);
    const BoxData& copy = now.boxes[1];
    EXPECT_EQ(*copy.field_values.get(first_field_id("produktion")), "Montage");
    EXPECT_EQ(*copy.field_values.get("schichten"), "3");
    EXPECT_EQ(*copy.field_values.get("takt"), "45 s");
    // The two boxes share the field id "takt" but not its value, so merging the definitions must
    // not touch the value already there.
    EXPECT_EQ(*now.boxes[0].field_values.get("takt"), "60 s");
    const FieldDefinitionList* defs = now.state_box_field_definitions.get("produktion");
    ASSERT_TRUE(defs);
    std::map<std::string, std::string> names;
    for (const FieldDefinition& def : *defs) names[def.field_id] = def.field_name;
    EXPECT_EQ(names["takt"], "Takt (Ziel)");
    EXPECT_EQ(names["schichten"], "Schichten");
    // Undo takes the field back with the box.
    other.undo();
    // Compared with a fresh load of the target rather than with the target itself, because loading
    // completes the definitions. A field left behind by the paste would show up as a difference.
    EXPECT_EQ(to_json(other.document(), {}).dump(), to_json([&] {
                                                         ScriptedPlatform p;
                                                         ValueStreamTool fresh(p);
                                                         EXPECT_TRUE(fresh.load_state(to_json(target, {})));
                                                         return fresh.document();
                                                     }(),
                                                     {})
                                                     .dump());
}

// At the world's edge the world grows to hold the paste.
TEST_F(Clipboard, PasteAtTheWorldsEdgeGrowsTheWorld) {
    Document d;
    d.boxes = {box(1, "produktion", 100, 100, "A")};
    open(d);
    const double width = tool.world.canvas_width_log, height = tool.world.canvas_height_log;
    select({{ElementKind::Box, 1}});
    tool.copy_selection();
    // The box is 200 by 100, so with its corner 20 units before the far edges it sticks out by 180
    // across and 80 down.
    tool.paste_clipboard(std::pair{width - 20, height - 20});
    const Document now = tool.document();
    const BoxData* copy = find(now.boxes, pasted(ElementKind::Box));
    ASSERT_TRUE(copy);
    // The copy stands where the pointer was instead of being pushed back inside. The exact match
    // needs that point to lie on the grid already.
    EXPECT_EQ(copy->log_x, width - 20);
    EXPECT_GE(tool.world.canvas_width_log, copy->log_x + copy->log_width);
    EXPECT_GE(tool.world.canvas_height_log, copy->log_y + copy->log_height);
    EXPECT_GT(tool.world.canvas_width_log, width);
    tool.undo();
    // The world's size is part of the same undo step and returns to exactly the old value, not
    // merely to one that fits the content.
    EXPECT_EQ(tool.world.canvas_width_log, width);
    EXPECT_EQ(tool.world.canvas_height_log, height);
}

// The shift keeps the fragment inside the largest world where it fits, on
// whole grid steps.
TEST(ClipboardOffset, HeldInsideTheLargestWorld) {
    Document f;
    f.boxes = {box(1, "produktion", 100, 100)};  // 100 … 300 wide, 100 … 200 high
    struct Case {
        const char* name;
        std::optional<std::pair<double, double>> pointer;
        // The number of the paste since the last copy, counted from 1.
        int repeat;
        double dx, dy;
    };
    // For the pointer (509, 311) the corner snaps to (500, 320), and less (100, 100) that gives
    // (400, 220). At the far edge the box is held so that its right side, 300, and its bottom,
    // 200, land on the limit; before the origin its corner is held at (0, 0), a shift of -100 each
    // way.
    const Case cases[] = {
        {"beside, first", std::nullopt, 1, 40, 40},
        {"beside, third", std::nullopt, 3, 120, 120},
        {"at the pointer, snapped", std::pair{509.0, 311.0}, 1, 400, 220},
        {"past the far edge", std::pair{MAX_WORLD_SIZE - 50, MAX_WORLD_SIZE}, 1, MAX_WORLD_SIZE - 300, MAX_WORLD_SIZE - 200},
        {"before the origin", std::pair{-500.0, -30.0}, 1, -100, -100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto [dx, dy] = paste_offset(f, k.pointer, k.repeat, MAX_WORLD_SIZE);
        EXPECT_EQ(dx, k.dx);
        EXPECT_EQ(dy, k.dy);
    }
}
