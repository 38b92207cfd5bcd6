/*
 * Tests context menus, duplicating, deleting and related commands on a live ValueStreamTool.
 * Elements are made, docked and fixed through the tool itself, so records, canvas items, port
 * links and fixation points come into being together and can be checked together. A right click
 * chooses the context element and asks a hook to open a menu; the menu's commands then act on that
 * element, while the keyboard commands work on the selection. The hooks are replaced so that menus
 * and windows are only recorded. References to records point into the live lists, so they have to
 * be fetched again after an element is added or removed.
 */
#include "session/ContextMenus.h"
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quom;

namespace {

// Stands in for the window of a sum box and counts only how often it is closed; updates sent to it
// are ignored.
struct FakePopup : MeanderSumPopup {
    int closed = 0;
    void set_auto_entries(const std::string&, const std::string&) override {}
    void show_active_target(const std::string&) override {}
    void close_popup() override { ++closed; }
};

struct ContextDuplicateDelete : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::vector<std::tuple<std::string, double, double>> popups;  // menu, screen x, y
    // Owned by the fixture. The tool gets just a pointer to it through the hook, so closing it
    // here only raises the counter.
    FakePopup sum_window;

    ContextDuplicateDelete() {
        tool.canvas.set_viewport_size(1600, 1000);
        // Only the first field is shown, so boxes are 100 units high.
        for (const char* type : {"produktion", "problem", "logistik"}) {
            // Starts at the second definition, so the first field stays visible. The height of 100
            // matters to the tests below, whose port, marker and hit positions are worked out from
            // it.
            auto defs = get_box_field_definitions(tool.fields, type);
            for (size_t i = 1; i < defs.size(); ++i)
                tool.fields.field_visibility_rules[type][defs[i].field_id] = "editieren";
        }
        // Notes the menu's name and screen position instead of showing anything, so a test can
        // check both after the click.
        tool.hooks.popup_context_menu = [this](const std::string& name, double x, double y) {
            popups.emplace_back(name, x, y);
        };
        // Hands out the same window whichever sum box is opened; which box it belongs to is then
        // known only from the tool's active id.
        tool.hooks.open_meander_sum_window = [this](int, double, double) { return &sum_window; };
    }

    BoxId box(const std::string& type, double x, double y) { return test::add_box(tool, type, x, y); }
    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        return test::add_connector(tool, type, x1, y1, x2, y2);
    }
    // The id must exist, as the lookup is not checked. The reference points into the model's list
    // and may go stale once an element is added or deleted, so call this again instead of keeping
    // it.
    BoxData& b(BoxId rect) { return *tool.editor.box(rect); }
    const BoxView& bv(BoxId rect) { return *tool.box_view(rect); }
    ConnectorData& c(ConnectorId line) { return *tool.editor.connector(line); }
    const ConnectorView& cv(ConnectorId line) { return *tool.connector_view(line); }
    void dock(ConnectorId line, const std::string& end, ItemId port) {
        // Docking needs a selected end first, because the snap works on whichever end is selected.
        tool.connector_select_end(line, side_named(end), ConnectorActivation::Dot);
        ASSERT_TRUE(tool.connector_snap_selected_end_to_port(port));
        // Ends the selection of the end again; without this the connector mode would carry over
        // into the next action of the test.
        tool.connector_reset_state();
    }
    // Fixes a marker the way the end of a marker drag does.
    void fix(BoxId marker, const std::string& target_type, long long target_id, const std::string& key) {
        // Goes through the tool instead of writing the record, so that the fixation point is
        // marked as taken and the marker moves to it. The assertion catches a key the tool did not
        // accept.
        tool.finish_marker_drag(marker, true, FixationKey{target_type, target_id, key});
        ASSERT_TRUE(b(marker).is_marker_fixated);
    }
    // Takes canvas coordinates and turns them into window coordinates by taking off the scrolled
    // offset. The screen position gets different added amounts, 1000 and 2000, so swapped axes or
    // mixed-up coordinate systems show in the result.
    void right_click(double cx, double cy) {
        tool.on_canvas_right_click({.x = cx - tool.canvas.view_x(), .y = cy - tool.canvas.view_y(),
                                     .x_root = cx + 1000, .y_root = cy + 2000});
    }
    std::string fill(ItemId item) { return tool.canvas.options(item)->fill; }
    // Whether any docking entry is left for a port of this element.
    bool has_port_links(const ElementRef& owner) const {
        return std::any_of(tool.reg.port_links.begin(), tool.reg.port_links.end(),
                           [&](const auto& entry) { return entry.first.owner == owner; });
    }
    // All seven context fields as plain numbers in a fixed order: box, rhomb, connector, frame,
    // swimlane, sum box, meander. The table of the right-click test refers to these positions.
    // Markers have no slot of their own and use that of the boxes.
    std::vector<std::optional<ItemId>> context_fields() {
        const auto& u = tool.ui;
        const std::optional<ItemId> connector =
            u.context_connector ? std::optional<ItemId>(raw(*u.context_connector)) : std::nullopt;
        const std::optional<ItemId> box =
            u.context_box ? std::optional<ItemId>(raw(*u.context_box)) : std::nullopt;
        const std::optional<ItemId> frame =
            u.context_frame_id ? std::optional<ItemId>(raw(*u.context_frame_id)) : std::nullopt;
        const std::optional<ItemId> lane =
            u.context_swimlane_id ? std::optional<ItemId>(raw(*u.context_swimlane_id)) : std::nullopt;
        return {box, u.context_rhomb_id,       connector,          frame,
                lane, u.context_meander_sum_id, u.context_meander_id};
    }
};

}  // namespace

// --- right click ----------------------------------------------------------------

TEST_F(ContextDuplicateDelete, RightClickOpensTheMenuOfTheElementUnderThePointerAndSetsOnlyItsContextField) {
    const BoxId prod = box("produktion", 100, 100);
    const BoxId marker = *tool.create_circlebox("engpass", 1400, 100);
    const BoxId node = *tool.create_circlebox("knotenpunkt", 1500, 100);
    const int rhomb = tool.create_rhomb("raute_material", 1400, 600);
    const ConnectorId line = connector("pushmaterialconnector", 600, 100, 900, 100);
    tool.create_frame(1000, 100);
    // The id of the new frame is read from the model, where the newest one stands last.
    const FrameId frame = typed_ids(tool.model.frames).back();
    const SwimlaneId lane = tool.create_swimlane(20, 600);
    const int meander = tool.create_meander("meander_up", 400, 600);
    const int sum = tool.create_meander_sum(800, 600);
    const auto& port = bv(prod).ports;
    // Taken from the drawing instead of being worked out from the box, so the click hits the port
    // where it is really shown.
    const auto top_port = *test::drawn_port_centre(tool, port[0]);

    struct Case {
        const char* what;
        double x, y;
        const char* menu;
        int field;         // index into context_fields(); -1: none
        long long key;
    };
    // Ports and rings must lead to the element they belong to. The ring point (1386, 86) is 14
    // units off the centre both ways, about 19.8 away, so it tests the marker's rim and not its
    // middle. A frame answers on its outline and label but not in its empty inside.
    const Case cases[] = {
        {"box body", 200, 150, "box_menu", 0, raw(prod)},
        {"box port", top_port.first, top_port.second, "box_menu", 0, raw(prod)},
        {"marker", 1400, 100, "circlebox_menu", 0, raw(marker)},
        {"marker ring", 1386, 86, "circlebox_menu", 0, raw(marker)},
        {"node", 1500, 100, "circlebox_menu", 0, raw(node)},
        {"rhomb", 1400, 600, "rhomb_menu", 1, rhomb},
        {"connector line", 630, 100, "conn_menu", 2, raw(line)},
        {"frame outline", 1100, 100, "frame_menu", 3, raw(frame)},
        {"frame label", 1060, 240, "frame_menu", 3, raw(frame)},
        {"swimlane label", 50, 720, "swimlane_menu", 4, raw(lane)},
        {"sum box", 900, 640, "meander_sum_menu", 5, sum},
        {"meander line", 500, 580, "meander_menu", 6, meander},
        // Empty drawing area: the menu that only pastes, no context element.
        {"inside a frame, nothing beneath", 1110, 170, CANVAS_MENU_NAME, -1, 0},
        {"grid only", 1210, 1210, CANVAS_MENU_NAME, -1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears what the previous case left, so a field that is set afterwards was set by this
        // click.
        tool.clear_context_elements();
        popups.clear();
        right_click(k.x, k.y);
        const auto fields = context_fields();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(std::get<0>(popups[0]), k.menu);
        if (k.field < 0) {
            for (const auto& f : fields) EXPECT_FALSE(f);
            continue;
        }
        EXPECT_EQ(std::get<1>(popups[0]), k.x + 1000);
        EXPECT_EQ(std::get<2>(popups[0]), k.y + 2000);
        // Exactly the expected field holds the element and the other six are empty. A second one
        // left set would let a menu command act on the wrong element.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(fields[i], i == k.field ? std::optional<ItemId>(k.key) : std::nullopt) << i;
    }
}

TEST_F(ContextDuplicateDelete, EveryMenuCommandDoesNothingWithoutItsElement) {
    const BoxId prod = box("produktion", 100, 100);
    // Counting canvas items also catches a command that draws something without adding a record.
    const std::size_t items = tool.canvas.size();
    for (const ContextMenuDef& menu : context_menus())
        for (const ContextMenuEntry& entry : menu.entries) {
            // An entry need not have an operation, and then there is nothing to call.
            if (!entry.operation) continue;
            SCOPED_TRACE(entry.text);
            // The first call runs with no context element at all, the second with fields that
            // point at nothing; both have to be harmless.
            tool.clear_context_elements();
            (tool.*entry.operation)();
            // Fields that name elements that are gone (ids never come back).
            tool.ui.context_box = BoxId{9999};
            tool.ui.context_rhomb_id = 9999;
            tool.ui.context_frame_id = FrameId{9999};
            tool.ui.context_connector = ConnectorId{9999};
            tool.ui.context_swimlane_id = SwimlaneId{9999};
            tool.ui.context_meander_sum_id = tool.ui.context_meander_id = 9999;
            (tool.*entry.operation)();
            EXPECT_EQ(tool.canvas.size(), items);
            EXPECT_EQ(tool.model.boxes.size(), 1u);
        }
    EXPECT_TRUE(tool.model.contains(prod));
}

// --- duplicate ------------------------------------------------------------------

TEST_F(ContextDuplicateDelete, BoxCopyKeepsTypeSizeAndEveryFieldValueButNoLinks) {
    // Two fields of one name: only the by-id values tell them apart.
    auto& defs = *tool.fields.box_field_definitions.get("produktion");
    // A copy with the same name and a new id. defs refers to the tool's own list, so pushing the
    // twin changes the definitions at once, before the box is created from them.
    MergedFieldDefinition twin = defs[0];
    twin.field_id = "zwilling";
    defs.push_back(twin);
    // Makes the added field visible, so both texts are drawn and the copy can be checked on the
    // canvas too.
    tool.fields.field_visibility_rules["produktion"]["zwilling"] = "immer";

    const BoxId src = box("produktion", 100, 100);
    b(src).field_values.insert_or_assign(defs[0].field_id, "Drehen");
    b(src).field_values.insert_or_assign("zwilling", "Fräsen");
    // The map by name has room for only one of the two values and holds "Fräsen". A copy made from
    // it would show "Fräsen" twice; only the values by id still know "Drehen".
    b(src).data.insert_or_assign(defs[0].field_name, "Fräsen");
    // The values were written past the tool, so the fields must be laid out again before the
    // geometry is brought up to date from them.
    tool.layout_box_fields(src);
    tool.update_box_canvas_geometry(src);
    const ConnectorId flow = connector("pushmaterialconnector", 0, 0, 60, 60);
    dock(flow, "end", bv(src).ports[3]);
    const BoxId marker = *tool.create_circlebox("engpass", 600, 600);
    fix(marker, "box", b(src).id, "NE");

    // Runs twice from the same source: the second copy must land at (120, 120) like the first, so
    // the offset does not build up here.
    for (int round = 0; round < 2; ++round) {
        tool.set_context_element({ElementKind::Box, raw(src)});
        tool.box_copy();
        const BoxData& copy = b(BoxId{tool.model.boxes.back().id});
        SCOPED_TRACE(round);
        EXPECT_NE(copy.id, b(src).id);
        EXPECT_EQ(copy.type, "produktion");
        EXPECT_EQ(copy.log_x, 120);
        EXPECT_EQ(copy.log_y, 120);
        EXPECT_EQ(copy.log_width, b(src).log_width);
        EXPECT_EQ(copy.log_height, b(src).log_height);
        EXPECT_EQ(copy.field_values, b(src).field_values);
        ASSERT_EQ(tool.views.box(BoxId{copy.id})->field_items.size(), 2u);
        EXPECT_EQ(tool.canvas.text(tool.views.box(BoxId{copy.id})->field_items[0].second), "Drehen");
        EXPECT_EQ(tool.canvas.text(tool.views.box(BoxId{copy.id})->field_items[1].second), "Fräsen");
        // A port either has no docking entry or has one with no connection in it; both count as
        // free.
        for (ItemId port : tool.views.box(BoxId{copy.id})->ports)
            EXPECT_TRUE(!tool.docked_at(port) || tool.docked_at(port)->connections.empty());
    }
    // Neither the marker nor the flow came along.
    EXPECT_EQ(tool.model.boxes.size(), 4u);
    EXPECT_EQ(tool.model.connectors.size(), 1u);

    // A problem box gets its box connector only when placed from the palette.
    const BoxId problem = box("problem", 800, 100);
    // Counted after the problem box is placed, so only what the copying itself adds would be
    // noticed.
    const std::size_t connections = tool.model.connectors.size();
    tool.set_context_element({ElementKind::Box, raw(problem)});
    tool.box_copy();
    EXPECT_EQ(tool.model.connectors.size(), connections);
}

TEST_F(ContextDuplicateDelete, CopiesOfTheOtherKindsSitBesideTheirSourceAndTakeItsLooks) {
    const double z = 1;
    // A fixed marker gives a free copy.
    const BoxId prod = box("produktion", 100, 100);
    const BoxId marker = *tool.create_circlebox("wartezeit", 600, 600);
    fix(marker, "box", b(prod).id, "SE");
    // The box covers 100 to 300 across, and the marker's centre sits 14 units outside the corner:
    // 300 + 14 = 314.
    ASSERT_EQ(b(marker).log_x, 314);
    const auto marker_copy = tool.duplicate_element({ElementKind::Box, raw(marker)});
    ASSERT_TRUE(marker_copy);
    const BoxData& mc = b(BoxId{static_cast<int>(marker_copy->key)});
    EXPECT_EQ(mc.type, "wartezeit");
    EXPECT_FALSE(mc.is_marker_fixated);
    EXPECT_EQ(mc.log_x, 340);  // 334 snapped
    // The height works the same way: the marker sits at 214, plus 20 is 234, and the grid makes it
    // 240.
    EXPECT_EQ(mc.log_y, 240);

    const int rhomb = tool.create_rhomb("raute_information", 400 * z, 400 * z);
    tool.editor.rhomb(rhomb)->dict_rhomb_symbol_key = "unklar_blau";
    // Sets the record and the drawn label together. The symbol key above is changed in the record
    // only, which is enough because the copy is built from the record.
    tool.set_shown_text(tool.editor.rhomb(rhomb)->dict_rhomb_label_text, tool.views.rhomb(rhomb)->label, "Lager A");
    const auto rc = tool.duplicate_element({ElementKind::Rhomb, rhomb});
    ASSERT_TRUE(rc);
    const RhombData& r = *tool.model.find_rhomb(static_cast<int>(rc->key));
    EXPECT_EQ(r.dict_rhomb_type, "raute_information");
    EXPECT_EQ(std::make_pair(r.dict_rhomb_log_x, r.dict_rhomb_log_y), std::make_pair(420.0, 420.0));
    EXPECT_EQ(r.dict_rhomb_symbol_key, "unklar_blau");
    EXPECT_EQ(tool.canvas.text(tool.views.rhomb(r.dict_rhomb_id)->label), "Lager A");

    // A docked connector gives a free one, 20 further on both ends.
    const ConnectorId flow = connector("pullinfoconnector", 1000, 100, 1200, 300);
    c(flow).symbol_key = "pull_info_02";
    tool.set_shown_text(c(flow).top_text, cv(flow).top_label, "Kanban");
    // Docking moves the start to the box's port, so the expected start is read from the flow
    // afterwards, while the free end is a plain 1220 and 320.
    dock(flow, "start", bv(prod).ports[1]);
    const auto fc = tool.duplicate_element({ElementKind::Connection, raw(flow)});
    ASSERT_TRUE(fc);
    const ConnectorData& f = c(ConnectorId{static_cast<int>(fc->key)});
    EXPECT_EQ(f.type, "pullinfoconnector");
    EXPECT_EQ(std::vector<double>({f.start.log_x, f.start.log_y, f.end.log_x, f.end.log_y}),
              std::vector<double>({c(flow).start.log_x + 20, c(flow).start.log_y + 20, 1220, 320}));
    EXPECT_FALSE(f.start.port);
    EXPECT_FALSE(f.end.port);
    // Black is the colour of a free end, so the drawing agrees with the empty port references.
    EXPECT_EQ(fill(tool.views.connector(ConnectorId{f.id})->start_dot), COLOR_DOTS_BLACK);
    EXPECT_EQ(f.symbol_key, "pull_info_02");
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(ConnectorId{f.id})->top_label), "Kanban");
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);  // nothing waits to dock the copy

    tool.create_frame(2000, 1000);
    const FrameId frame = typed_ids(tool.model.frames).back();
    // Changed away from what the frame was created with, so a copy that merely made a new standard
    // frame would be noticed.
    tool.editor.frame(frame)->log_width = 400;
    tool.set_shown_text(tool.editor.frame(frame)->title, tool.views.frame(frame)->text, "Montage");
    const auto frc = tool.duplicate_element({ElementKind::Frame, raw(frame)});
    ASSERT_TRUE(frc);
    const FrameData& fr = *tool.model.find_frame(FrameId{static_cast<int>(frc->key)});
    EXPECT_EQ(std::make_pair(fr.log_x, fr.log_y), std::make_pair(2020.0, 1020.0));
    EXPECT_EQ(fr.log_width, 400);
    EXPECT_EQ(tool.canvas.text(tool.views.frame(typed_id(fr))->text), "Montage");

    const SwimlaneId lane = tool.create_swimlane(20, 1400);
    tool.editor.swimlane(lane)->dict_swimlane_text = "Einkauf";
    tool.editor.swimlane(lane)->dict_swimlane_log_height = 400;
    const auto lc = tool.duplicate_element({ElementKind::Swimlane, raw(lane)});
    ASSERT_TRUE(lc);
    const SwimlaneData& l = *tool.model.find_swimlane(SwimlaneId{static_cast<int>(lc->key)});
    // A swimlane moves only downwards, by 40: from 1400 to 1440. Its left edge stays at 20, as the
    // outline checked below shows.
    EXPECT_EQ(l.dict_swimlane_log_y, 1440);
    EXPECT_EQ(l.dict_swimlane_log_height, 400);
    EXPECT_EQ(l.dict_swimlane_text, "Einkauf");
    EXPECT_EQ(*tool.canvas.bbox(tool.views.swimlane(typed_id(l))->rect), (Rect{19, 1439, 81, 1841}));  // width-2 outline
    // The handle is an 8 unit square around the middle of the lower edge. The lane runs from 20 to
    // 80 across and ends at 1440 + 400 = 1840, which puts the centre at (50, 1840).
    EXPECT_EQ(tool.canvas.coords(tool.views.swimlane(typed_id(l))->handle), (std::vector<double>{46, 1836, 54, 1844}));
}

TEST_F(ContextDuplicateDelete, MeanderCopyKeepsASlantedShape) {
    const int m = tool.create_meander("meander_down", 100, 200);
    auto& rec = *tool.editor.meander(m);
    // Moves the second end to (300, 160) while the first stays at height 200, so the meander is no
    // longer level. A copy built from the start point alone would lose the slant.
    rec.dict_meander_log_x2 = 300;
    rec.dict_meander_log_y2 = 160;
    tool.set_shown_text(rec.dict_meander_text, tool.views.meander(rec.dict_meander_id)->text, "3,5");
    tool.update_meander_canvas_geometry(m);
    const auto copy = tool.duplicate_element({ElementKind::Meander, m});
    ASSERT_TRUE(copy);
    const MeanderData& c2 = *tool.model.find_meander(static_cast<int>(copy->key));
    // Both ends shift by 40 each way: (100, 200) becomes (140, 240) and (300, 160) becomes (340,
    // 200).
    EXPECT_EQ(std::vector<double>({c2.dict_meander_log_x1, c2.dict_meander_log_y1, c2.dict_meander_log_x2,
                                   c2.dict_meander_log_y2}),
              std::vector<double>({140, 240, 340, 200}));
    EXPECT_EQ(c2.dict_meander_type, "meander_down");
    EXPECT_EQ(tool.canvas.text(tool.views.meander(c2.dict_meander_id)->text), "3,5");
}

TEST_F(ContextDuplicateDelete, SumBoxCopyRefersToTheSameMeandersAndRecalculatesItsSums) {
    const int m1 = tool.create_meander("meander_up", 100, 200);
    const int m2 = tool.create_meander("meander_down", 400, 200);
    tool.set_shown_text(tool.editor.meander(m1)->dict_meander_text, tool.views.meander(m1)->text, "2");
    tool.set_shown_text(tool.editor.meander(m2)->dict_meander_text, tool.views.meander(m2)->text, "6");
    const int sum = tool.create_meander_sum(600, 600);
    // Valid only until the sum box is duplicated below, which adds to the list this refers into.
    MeanderSumData& s = *tool.editor.meander_sum(sum);
    s.auto_top_meander_ids = {m1};
    s.auto_bottom_meander_ids = {m2};
    // The lower sum has an automatic value of 6 and a manual 9, and the mode picks the manual one.
    // The copy has to keep both and the choice between them.
    s.manual_bottom_value = "9";
    s.display_bottom_mode = "manual";
    // The order matters: first the sums from the meanders, then the values chosen for display, and
    // last the drawn fields that show them.
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    tool.recalculate_meander_sum_auto_value(sum, "auto_bottom");
    tool.refresh_meander_sum_display_fields(sum);
    tool.update_meander_sum_fields(sum);
    tool.set_shown_text(s.title, tool.views.meander_sum(s.id)->title, "Linie 1");

    const auto copy = tool.duplicate_element({ElementKind::MeanderSum, sum});
    ASSERT_TRUE(copy);
    const int id = static_cast<int>(copy->key);
    const MeanderSumData& c2 = *tool.model.find_meander_sum(id);
    const MeanderSumData& original = *tool.model.find_meander_sum(sum);  // the copy's insertion moved it
    EXPECT_EQ(std::make_pair(c2.log_x, c2.log_y), std::make_pair(620.0, 620.0));
    // The meanders are not copied, so unlike a paste of the sum box alone the duplicate keeps the
    // original lists and adds up the same elements.
    EXPECT_EQ(c2.auto_top_meander_ids, original.auto_top_meander_ids);
    EXPECT_EQ(c2.auto_bottom_meander_ids, original.auto_bottom_meander_ids);
    EXPECT_EQ(c2.auto_top_value, "2,0");
    EXPECT_EQ(c2.auto_bottom_value, "6,0");
    EXPECT_EQ(c2.display_bottom_mode, "manual");
    EXPECT_EQ(tool.canvas.text(tool.views.meander_sum(c2.id)->title), "Linie 1");
    for (const char* field : {"left_top", "left_bottom", "mid", "right_top", "right_bottom"})
        EXPECT_EQ(tool.meander_sum_field_text(id, field), tool.meander_sum_field_text(sum, field)) << field;
    // A fixed value in addition to the comparison above, which would also hold if both boxes
    // showed nothing.
    EXPECT_EQ(tool.meander_sum_field_text(id, "left_bottom"), "9");
}

// --- clear text, push/pull, detach ----------------------------------------------

TEST_F(ContextDuplicateDelete, ClearTextEmptiesEveryFieldAndTheBoxShrinksWithItsPorts) {
    const BoxId prod = box("produktion", 100, 100);
    auto defs = get_box_field_definitions(tool.fields, "produktion");
    ASSERT_GE(defs.size(), 3u);
    for (size_t i = 0; i < defs.size(); ++i) {
        // Under this rule a field is drawn when it has a value. Each one gets a value here, so the
        // box grows to its full height first.
        tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "wenn_gefüllt";
        b(prod).field_values.insert_or_assign(defs[i].field_id, "Wert " + std::to_string(i));
    }
    // Emptied so that the values by name found at the end must have been written by the clearing
    // itself.
    b(prod).data.clear();
    tool.update_box_canvas_geometry(prod);
    ASSERT_EQ(bv(prod).field_items.size(), defs.size());
    ASSERT_GT(b(prod).log_height, 100);
    // Runs downwards from below the box and is docked on port 2, the bottom one, which moves when
    // the height changes.
    const ConnectorId flow = connector("pushmaterialconnector", 200, 400, 200, 600);
    dock(flow, "start", bv(prod).ports[2]);

    tool.set_context_element({ElementKind::Box, raw(prod)});
    tool.box_clear_text();
    ASSERT_EQ(bv(prod).field_items.size(), 1u);
    EXPECT_EQ(tool.canvas.text(bv(prod).field_items[0].second), "???");
    for (const auto& def : defs) {
        EXPECT_EQ(*b(prod).field_values.get(def.field_id), "???");
        EXPECT_EQ(*b(prod).data.get(def.field_name), "???");
    }
    EXPECT_EQ(b(prod).log_height, 100);
    // The box starts at 100 and is 100 high again, so its bottom port is at 200 and has pulled the
    // docked end up with it.
    EXPECT_EQ(c(flow).start.log_y, 200);  // the bottom port moved up with the box
}

TEST_F(ContextDuplicateDelete, PushPullSwitchKeepsTheSymbolNumberAndTwiceRestores) {
    struct Case {
        const char* type;
        const char* symbol;
        const char* switched_type;
        const char* switched_symbol;
        bool dashed_after;
    };
    // Only the push or pull part of the symbol key changes; the number behind it stays, as in
    // push_material_03 and pull_material_03. A key without that part, such as unklar_gelb, is kept
    // although the type switches. A box connector has no counterpart and stays as it is.
    const Case cases[] = {
        {"pushmaterialconnector", "push_material_03", "pullmaterialconnector", "pull_material_03", false},
        {"pullmaterialconnector", "pull_material_11", "pushmaterialconnector", "push_material_11", true},
        {"pushinfoconnector", "push_info_01", "pullinfoconnector", "pull_info_01", false},
        {"pullinfoconnector", "unklar_gelb", "pushinfoconnector", "unklar_gelb", true},
        {"boxconnector", "verbinder", "boxconnector", "verbinder", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        const ConnectorId line = connector(k.type, 100, 100, 300, 100);
        c(line).symbol_key = k.symbol;
        // Noted before the switch, as the second switch has to bring back this very line style.
        const bool dashed_before = !tool.canvas.options(cv(line).line)->dash.empty();
        tool.set_context_element({ElementKind::Connection, raw(line)});
        tool.change_push_pull();
        EXPECT_EQ(c(line).type, k.switched_type);
        EXPECT_EQ(c(line).symbol_key, k.switched_symbol);
        // The box connector does not switch, so its dashed_after entry is not read.
        if (std::string(k.type) != k.switched_type) {
            EXPECT_EQ(tool.canvas.options(cv(line).line)->dash.empty(), !k.dashed_after);
            // The type is also a tag on the canvas line, so it has to change along with the
            // record.
            EXPECT_EQ(tool.canvas.tags(cv(line).line), (std::vector<std::string>{"connection", "conn_" + std::to_string(c(line).id),
                                                                        "connection_line", k.switched_type}));
        }
        // The context element is not set again: the first switch leaves it in place, so the
        // command can be repeated.
        tool.change_push_pull();
        EXPECT_EQ(c(line).type, k.type);
        EXPECT_EQ(c(line).symbol_key, k.symbol);
        EXPECT_EQ(!tool.canvas.options(cv(line).line)->dash.empty(), dashed_before);
    }
}

TEST_F(ContextDuplicateDelete, DetachLeavesTheConnectorInPlaceAndFreeOfItsPorts) {
    const BoxId left = box("produktion", 100, 100);
    const BoxId right = box("logistik", 600, 100);
    const ConnectorId flow = connector("pushmaterialconnector", 300, 500, 500, 500);
    dock(flow, "start", bv(left).ports[1]);
    dock(flow, "end", bv(right).ports[3]);
    // A copy by value, since the detaching changes the record that c(flow) refers to.
    const ConnectorData before = c(flow);
    tool.set_context_element({ElementKind::Connection, raw(flow)});
    // Despite its name this does the whole detaching: record, port entries and colours, as the
    // checks below show.
    tool.conn_detach_placeholder();

    EXPECT_EQ(std::vector<double>({c(flow).start.log_x, c(flow).start.log_y, c(flow).end.log_x, c(flow).end.log_y}),
              std::vector<double>({before.start.log_x, before.start.log_y, before.end.log_x, before.end.log_y}));
    for (const auto& f : {c(flow).start.port, c(flow).end.port}) EXPECT_FALSE(f);
    // Files store a docking as box id and port index, next to the port reference checked above.
    // Any of them left set would dock the flow again on loading.
    for (const auto& f : {c(flow).start_box_id, c(flow).start_port_index, c(flow).end_box_id, c(flow).end_port_index})
        EXPECT_FALSE(f);
    EXPECT_EQ(fill(cv(flow).start_dot), COLOR_DOTS_BLACK);
    EXPECT_EQ(fill(cv(flow).end_dot), COLOR_DOTS_BLACK);
    // The port's entry may remain, but its list of connections has to be empty.
    EXPECT_TRUE(tool.docked_at(bv(left).ports[1])->connections.empty());
    EXPECT_EQ(fill(bv(left).ports[1]), COLOR_PORTS);

    // The boxes move; the connector no longer does.
    tool.editor.move_to(element_ref(left), b(left).log_x, 300);
    tool.redraw_moved();
    EXPECT_EQ(c(flow).start.log_y, before.start.log_y);
    EXPECT_FALSE(tool.get_state()["connections"][0]["start_box_id"].is_number());
}

// --- delete ---------------------------------------------------------------------

TEST_F(ContextDuplicateDelete, DeletingABoxTakesItsFixedMarkersAndLeavesDockedFlowsUndocked) {
    const BoxId prod = box("produktion", 100, 100);
    const int prod_id = b(prod).id;
    const BoxId ne = *tool.create_circlebox("engpass", 600, 600);
    const BoxId se = *tool.create_circlebox("prioritaet", 700, 600);
    // Stands close to the box's upper right corner without being fixed to it. Being near must not
    // be enough to be deleted with it.
    const BoxId loose = *tool.create_circlebox("wartezeit", 340, 100);
    fix(ne, "box", prod_id, "NE");
    fix(se, "box", prod_id, "SE");
    const ConnectorId in = connector("pushmaterialconnector", 0, 700, 60, 700);
    const ConnectorId out = connector("pushinfoconnector", 500, 700, 600, 700);
    dock(in, "end", bv(prod).ports[3]);
    dock(out, "start", bv(prod).ports[1]);
    // Noted after docking, so it holds the place of the port and not the flow's first position.
    const ConnectorData in_before = c(in);

    tool.set_context_element({ElementKind::Box, raw(prod)});
    tool.box_delete();

    EXPECT_FALSE(tool.model.contains(prod));
    EXPECT_FALSE(tool.model.contains(ne));
    EXPECT_FALSE(tool.model.contains(se));
    EXPECT_TRUE(tool.model.contains(loose));
    EXPECT_TRUE(tool.canvas.find_withtag("box_" + std::to_string(prod_id)).empty());
    EXPECT_FALSE(has_port_links(element_ref(prod)));
    // The fixation points belong to the box, so all four corners must be gone with it, those that
    // were never used included.
    for (const char* key : {"NW", "NE", "SW", "SE"}) EXPECT_FALSE(tool.fixation.find({"box", prod_id, key})) << key;
    for (ConnectorId line : {in, out}) {
        EXPECT_FALSE(c(line).start.port);
        EXPECT_FALSE(c(line).end.port);
        EXPECT_EQ(fill(cv(line).start_dot), COLOR_DOTS_BLACK);
        EXPECT_EQ(fill(cv(line).end_dot), COLOR_DOTS_BLACK);
    }
    // The freed end stays where the port used to be and does not jump back to where the flow was
    // created.
    EXPECT_EQ(c(in).end.log_x, in_before.end.log_x);
    EXPECT_EQ(c(in).end.log_y, in_before.end.log_y);

    // A new box with the next id does not pick the flow up again through the file.
    const auto state = tool.get_state();
    EXPECT_FALSE(state["connections"][0]["end_box_id"].is_number());
    box("produktion", 1000, 1000);
    EXPECT_NE(b(BoxId{tool.model.boxes.back().id}).id, prod_id);
}

TEST_F(ContextDuplicateDelete, DeletingAFixedMarkerFreesItsPointAndANodeTouchesNoPoints) {
    const BoxId prod = box("produktion", 100, 100);
    const int prod_id = b(prod).id;
    const BoxId first = *tool.create_circlebox("engpass", 600, 600);
    fix(first, "box", prod_id, "NW");
    tool.set_context_element({ElementKind::Box, raw(first)});
    tool.box_delete();
    const FixationPoint* nw = tool.fixation.find({"box", prod_id, "NW"});
    // The point belongs to the box and outlives the marker; only its occupied flag is taken back.
    ASSERT_TRUE(nw);
    EXPECT_FALSE(nw->is_occupied);
    const BoxId second = *tool.create_circlebox("schrittmacher", 600, 600);
    // The north-west point lies 14 units outside the corner (100, 100), at (86, 86). It is offered
    // to the next marker only if it is free again.
    const FixationPoint* p = tool.find_nearest_fixation_point_for_marker(86, 86, second);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fixpoint_key, "NW");

    fix(second, "box", prod_id, "NW");
    // A node lies exactly on the occupied point but is not fixed to it. Deleting it must free
    // nothing and must leave the fixed marker alone.
    const BoxId node = *tool.create_circlebox("knotenpunkt", 86, 86);
    const std::size_t points = tool.fixation.fixation_points.size();
    tool.set_context_element({ElementKind::Box, raw(node)});
    tool.box_delete();
    EXPECT_EQ(tool.fixation.fixation_points.size(), points);
    EXPECT_TRUE(tool.model.contains(second));
}

TEST_F(ContextDuplicateDelete, DeletingAMaterialFlowFreesConnectorsDockedOnItsOwnPorts) {
    const ConnectorId material = connector("pushmaterialconnector", 100, 300, 500, 300);
    const ConnectorId info = connector("pushinfoconnector", 100, 600, 500, 600);
    const ConnectorId note = connector("boxconnector", 700, 100, 800, 100);
    const ConnectorId other = connector("boxconnector", 900, 100, 1000, 100);
    // A material flow has ports of its own, so it can be the target of a docking as well as being
    // docked itself.
    dock(note, "end", cv(material).conn_ports[0]);
    const ItemId rhomb_port = tool.views.rhomb(tool.create_rhomb("raute_material", 1400, 400))->ports[0];
    dock(other, "start", rhomb_port);
    // Two connectors now share one rhomb port. Deleting one must take only its own entry out of
    // the port's list.
    dock(material, "start", rhomb_port);

    tool.set_context_element({ElementKind::Connection, raw(material)});
    tool.conn_delete();
    EXPECT_FALSE(tool.model.contains(material));
    EXPECT_FALSE(has_port_links(element_ref(material)));
    EXPECT_FALSE(c(note).end.port);
    EXPECT_EQ(fill(cv(note).end_dot), COLOR_DOTS_BLACK);
    // The rhomb port keeps the other connector and stays marked as used.
    EXPECT_EQ(tool.docked_at(rhomb_port)->connections,
              (std::vector<std::pair<ConnectorId, std::string>>{{other, "start"}}));
    // Green marks a port in use. It may turn back only when the last connector leaves, and the
    // other one is still there.
    EXPECT_EQ(fill(rhomb_port), COLOR_DOTS_GREEN);

    const ConnectorData note_before = c(note);
    // No connector is docked on the information flow, so its deletion must leave the note's
    // position and the other connector's docking as they were.
    tool.set_context_element({ElementKind::Connection, raw(info)});
    tool.conn_delete();
    EXPECT_FALSE(tool.model.contains(info));
    EXPECT_EQ(c(note).start.log_x, note_before.start.log_x);
    EXPECT_EQ(test::docked_port(tool, c(other).start.port), rhomb_port);
}

TEST_F(ContextDuplicateDelete, DeletingAMeanderLowersTheSumsItWasPartOf) {
    const int m1 = tool.create_meander("meander_up", 100, 200);
    const int m2 = tool.create_meander("meander_up", 400, 200);
    tool.set_shown_text(tool.editor.meander(m1)->dict_meander_text, tool.views.meander(m1)->text, "2");
    tool.set_shown_text(tool.editor.meander(m2)->dict_meander_text, tool.views.meander(m2)->text, "5");
    const int sum = tool.create_meander_sum(600, 600);
    tool.editor.meander_sum(sum)->auto_top_meander_ids = {m1, m2};
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    // 2 + 5 gives "7,0"; the checks after the deletions start from this value.
    ASSERT_EQ(tool.model.find_meander_sum(sum)->auto_top_value, "7,0");

    tool.delete_element({ElementKind::Meander, m2});
    // The id has to leave the list as well, or the next calculation would look for a meander that
    // is gone.
    EXPECT_EQ(tool.model.find_meander_sum(sum)->auto_top_meander_ids, std::vector<int>{m1});
    EXPECT_EQ(tool.model.find_meander_sum(sum)->auto_top_value, "2,0");
    EXPECT_EQ(tool.meander_sum_field_text(sum, "left_top"), "2,0");
    tool.delete_element({ElementKind::Meander, m1});
    // With no meander left the sum is an empty text and not "0,0".
    EXPECT_EQ(tool.model.find_meander_sum(sum)->auto_top_value, "");
    EXPECT_TRUE(tool.canvas.find_withtag("meander_" + std::to_string(m1)).empty());
}

TEST_F(ContextDuplicateDelete, DeletingASumBoxClosesItsOpenWindow) {
    const int sum = tool.create_meander_sum(600, 600);
    const int other = tool.create_meander_sum(1000, 600);
    // Opens the window for the second sum box, which makes that one the active box.
    tool.edit_text_field_meander_sum(other);
    tool.delete_element({ElementKind::MeanderSum, sum});
    EXPECT_EQ(sum_window.closed, 0);  // another box's window stays
    EXPECT_EQ(tool.sums.active_meander_sum_id, other);

    // Closing must also clear the active id and the window pointer; both would otherwise name
    // something that no longer belongs to the tool.
    tool.delete_element({ElementKind::MeanderSum, other});
    EXPECT_EQ(sum_window.closed, 1);
    EXPECT_FALSE(tool.sums.active_meander_sum_id);
    EXPECT_EQ(tool.sums.active_meander_sum_popup, nullptr);
    // Its buttons change nothing now.
    tool.meander_sum_window_ok({.title = "x"});
    EXPECT_TRUE(tool.model.meander_sums.empty());
}

TEST_F(ContextDuplicateDelete, EveryKindLeavesNoItemNoRecordAndNoReferenceBehind) {
    const BoxId prod = box("produktion", 100, 100);
    tool.create_frame(100, 100);  // around the box
    const FrameId frame = typed_ids(tool.model.frames).back();
    const ConnectorId line = connector("pullmaterialconnector", 600, 600, 900, 600);
    const int rhomb = tool.create_rhomb("raute_material", 1400, 600);
    const SwimlaneId lane = tool.create_swimlane(20, 1200);
    const int meander = tool.create_meander("meander_up", 400, 900);
    const int sum = tool.create_meander_sum(800, 900);
    // The tag marks the canvas items of an element, and main is the item that stands for it in
    // selections.
    struct Case {
        ElementKey element;
        std::string tag;
        ItemId main;
    };
    // Tags and item ids are collected before any deletion, because the views they come from vanish
    // with their elements.
    const Case cases[] = {
        {{ElementKind::Frame, raw(frame)}, "frame_1", tool.views.frame(frame)->rect},
        {{ElementKind::Connection, raw(line)}, "conn_" + std::to_string(c(line).id), cv(line).line},
        {{ElementKind::Rhomb, rhomb}, "rhomb_" + std::to_string(rhomb), tool.views.rhomb(rhomb)->poly},
        {{ElementKind::Swimlane, raw(lane)}, "swimlane_" + std::to_string(raw(lane)),
         tool.views.swimlane(lane)->rect},
        {{ElementKind::Meander, meander}, "meander_" + std::to_string(meander),
         tool.views.meander(meander)->horizontal_line},
        {{ElementKind::MeanderSum, sum}, "meander_sum_" + std::to_string(sum), tool.views.meander_sum(sum)->frame_rect},
        {{ElementKind::Box, raw(prod)}, "box_1", test::rect_of(tool, prod)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        // Selected, the context element, and for the connector the active one
        // with a search colour remembered.
        tool.set_selection(tool.get_element_core_items(k.main));
        ASSERT_FALSE(tool.ui.selected_items.empty());
        // The search remembers a colour per canvas item. An entry that stays behind would later be
        // applied to an item that no longer exists.
        tool.search.search_highlight_original_fills[k.main] = "#123456";
        if (k.element.kind == ElementKind::Connection) {
            // Selects an end and begins a press on its dot, so the connector is deleted in the
            // middle of an interaction that refers to it.
            tool.connector_select_end(line, ConnectorSide::End, ConnectorActivation::Dot);
            tool.connector_begin_pending_dot_press(900, 600);
        }
        tool.set_context_element(k.element);
        tool.delete_selection();

        EXPECT_TRUE(tool.canvas.find_withtag(k.tag).empty());
        // The lookup from canvas item to element has to forget the item too, otherwise a later hit
        // could lead to a deleted element.
        EXPECT_FALSE(tool.element_of_item(k.main));
        EXPECT_TRUE(tool.ui.selected_items.empty());
        EXPECT_FALSE(tool.context_element());
        for (const auto& f : context_fields()) EXPECT_FALSE(f);
        EXPECT_FALSE(tool.search.search_highlight_original_fills.count(k.main));
        EXPECT_FALSE(tool.connector_ui.connection_id);
        EXPECT_FALSE(tool.connector_ui.pending_dot_press);
    }
    EXPECT_TRUE(tool.model.boxes.empty());
    EXPECT_TRUE(tool.model.frames.empty());
    EXPECT_TRUE(tool.model.connectors.empty());
    EXPECT_TRUE(tool.model.rhombs.empty());
    EXPECT_TRUE(tool.model.swimlanes.empty());
    EXPECT_TRUE(tool.model.meanders.empty());
    EXPECT_TRUE(tool.model.meander_sums.empty());
    // Checked once everything is gone: these lists are kept beside the model, so entries could
    // pile up in them unnoticed by the checks on the records.
    EXPECT_TRUE(tool.reg.port_links.empty());
    EXPECT_TRUE(tool.fixation.fixation_points.empty());
}

// --- keyboard -------------------------------------------------------------------

TEST_F(ContextDuplicateDelete, DeleteKeyTakesTheSelectionWithWhatHangsOnIt) {
    const BoxId prod = box("produktion", 100, 100);
    const BoxId marker = *tool.create_circlebox("engpass", 600, 600);
    fix(marker, "box", b(prod).id, "NE");
    const int rhomb = tool.create_rhomb("raute_material", 800, 800);
    const BoxId kept = box("logistik", 1200, 100);
    // The marker is selected too: deleting the box takes it first.
    tool.set_selection({test::rect_of(tool, marker), test::rect_of(tool, prod), tool.views.rhomb(rhomb)->poly});
    tool.delete_selection();
    EXPECT_EQ(box_ids(tool.model), std::vector<BoxId>{kept});
    EXPECT_TRUE(tool.model.rhombs.empty());
    EXPECT_TRUE(tool.ui.selected_items.empty());
    // The deletion emptied the selection, so a second press finds nothing to delete and leaves the
    // remaining box alone.
    tool.delete_selection();  // nothing selected: nothing happens
    EXPECT_EQ(tool.model.boxes.size(), 1u);
}

TEST_F(ContextDuplicateDelete, DuplicateKeyCopiesTheSelectionElseTheContextElement) {
    const BoxId prod = box("produktion", 100, 100);
    const int rhomb = tool.create_rhomb("raute_material", 800, 800);
    tool.set_context_element({ElementKind::Rhomb, rhomb});
    tool.duplicate_context_or_selection();
    ASSERT_EQ(tool.model.rhombs.size(), 2u);
    // The context element stays the source and does not move on to the copy, unlike the selection
    // below.
    EXPECT_EQ(tool.context_element(), (ElementKey{ElementKind::Rhomb, rhomb}));

    // With a selection, the selection wins; its copies become the selection,
    // so a second press copies further on.
    tool.set_selection({test::rect_of(tool, prod)});
    tool.duplicate_context_or_selection();
    ASSERT_EQ(tool.model.boxes.size(), 2u);
    const BoxId first_copy = BoxId{tool.model.boxes.back().id};
    // Only the copy is selected now; the source has dropped out, which is what makes repeated
    // presses step onwards.
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, first_copy)});
    tool.duplicate_context_or_selection();
    ASSERT_EQ(tool.model.boxes.size(), 3u);
    // The second press copies the first copy: 100 + 20 + 20 = 140.
    EXPECT_EQ(b(BoxId{tool.model.boxes.back().id}).log_x, 140);
    // The rhomb is still the context element, yet neither of the later presses copied it, because
    // a selection was present.
    EXPECT_EQ(tool.model.rhombs.size(), 2u);
}
