/*
 * Drives a ValueStreamTool with scripted pointer events and checks how a palette button puts a new
 * element on the drawing area. A press arms the button's element type in tool.ui, a long enough
 * move starts a drag with a preview on the canvas, and a release over the drawing area creates the
 * element, while one elsewhere leaves the button armed. After a plain click,
 * create_armed_element_at_canvas uses up the armed type. Pointer events carry screen coordinates;
 * the direct create and preview calls take canvas coordinates.
 */
#include "session/Palette.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <sstream>

using namespace quom;

namespace {

// Zero-based position in palette_buttons(), passed as the button id. A button added ahead of
// Produktion shifts it, and the tests would then arm another type.
constexpr int PRODUKTION = 2;
constexpr int RAHMEN = 22;

// The drawing area sits at (100, 50) on the screen and shows 800 x 600.
constexpr Rect SCREEN_AREA{100, 50, 900, 650};

struct InsertionFixture : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    // Stays below platform: members are built in declaration order and the tool is constructed
    // from it.
    ValueStreamTool tool{platform};
    int palette_changes = 0;

    InsertionFixture() {
        // Same 800 x 600 as the screen rectangle, so a screen point minus (100, 50) is the window
        // point.
        tool.canvas.set_viewport_size(SCREEN_AREA.width(), SCREEN_AREA.height());
        tool.hooks.canvas_screen_rect = [] { return SCREEN_AREA; };
        tool.hooks.palette_changed = [this] { ++palette_changes; };
    }

    // Screen position of a point of the drawing area's window.
    static std::pair<double, double> screen(double window_x, double window_y) {
        // Window (400, 300) becomes screen (500, 350). Scrolling is not included; a scrolled view
        // adds view_x() and view_y() to get the canvas point.
        return {SCREEN_AREA.x1 + window_x, SCREEN_AREA.y1 + window_y};
    }

    // Press on a palette button (which lies left of the drawing area), then
    // drag to the screen point and release there.
    void drag_and_drop(int button, double root_x, double root_y) {
        // The move between press and release is needed: it takes the pointer past the drag
        // threshold and so makes the release a drop.
        tool.on_element_drag_start(button, 20, 300);
        tool.on_global_drag_move(root_x, root_y);
        tool.on_global_drag_end(root_x, root_y);
    }

    void click_button(int button) {
        tool.on_element_drag_start(button, 20, 300);
        tool.on_global_drag_end(20, 300);
    }

    const BoxData& only_box() const {
        // Needs exactly one box in the model, as the first id is looked up right after the check.
        EXPECT_EQ(tool.model.boxes.size(), 1u);
        return *tool.model.find_box(box_ids(tool.model).front());
    }

    bool preview_items_exist() const {
        // Asks the canvas and not just the id list, so ids of deleted items do not count. An empty
        // list gives false.
        return std::any_of(tool.ui.element_preview_ids.begin(), tool.ui.element_preview_ids.end(),
                           [&](ItemId id) { return tool.canvas.exists(id); });
    }

    // The idle state after an insertion is finished or cancelled. The id list must be empty too;
    // items gone from the canvas are not enough.
    void expect_nothing_armed() const {
        EXPECT_FALSE(tool.ui.armed_element_type);
        EXPECT_FALSE(tool.ui.dragged_element_type);
        EXPECT_FALSE(tool.ui.armed_element_button);
        EXPECT_FALSE(tool.ui.is_dragging_element);
        EXPECT_FALSE(tool.ui.element_drag_start_root_x);
        EXPECT_TRUE(tool.ui.element_preview_ids.empty());
    }
};

}  // namespace

TEST(PaletteTable, ButtonsInOrderAndEveryTextYieldsItsOwnKey) {
    struct Row { const char* section; const char* text; const char* color; const char* key; };
    // Order matters: row i is compared with button i, and other tests address buttons by that
    // index.
    const Row rows[] = {
        {"Kästchen", "Wertstrom-Überschrift", "#c4c4c4", "ueberschrift"},
        {"Kästchen", "Kunde/Lieferant", "#c4c4c4", "kundelieferant"},
        {"Kästchen", "Produktion", "#d8f5d0", "produktion"},
        {"Kästchen", "Logistik", "#cfe8ff", "logistik"},
        {"Kästchen", "Steuerung", "#fff7c7", "steuerung"},
        {"Kästchen", "Verwaltung", "#ffe285", "verwaltung"},
        {"Kästchen", "Problem", "#ffd6e8", "problem"},
        {"Kästchen", "Hinweis", "#ffffff", "hinweis"},
        {"Kästchen", "Wertstrom-Information", "#e6e6e6", "info"},
        {"Rauten", "Material-Symbol", "#cfe8ff", "raute_material"},
        {"Rauten", "Informations-Symbol", "#fff7c7", "raute_information"},
        {"Verbinder", "Push-Materialfluss (dick, gestrichelt)", "#cfe8ff", "pushmaterialconnector"},
        {"Verbinder", "Pull-Materialfluss (dick, glatt)", "#cfe8ff", "pullmaterialconnector"},
        {"Verbinder", "Push-Infofluss (dünn, gestrichelt)", "#fff7c7", "pushinfoconnector"},
        {"Verbinder", "Pull-Infofluss (dünn, glatt)", "#fff7c7", "pullinfoconnector"},
        {"Verbinder", "Kästchenverbinder (dünn, gepunktet)", "#f0f0f0", "boxconnector"},
        {"Verbinder", "Knotenpunkt", "#f0f0f0", "knotenpunkt"},
        {"Marker", "Schrittmacher", "#ffff66", "schrittmacher"},
        {"Marker", "Zeitspreizung", "#f6c6ad", "zeitspreizung"},
        {"Marker", "Wartezeit", "#f1a077", "wartezeit"},
        {"Marker", "Engpass", "#e59edd", "engpass"},
        {"Marker", "Priorität", "#ef6d6d", "prioritaet"},
        {"Bereiche", "Rahmen", "#f0f0f0", "rahmen"},
        {"Bereiche", "Swimlane", "#f0f0f0", "swimlane"},
        {"Durchlaufzeiten (DLZ)", "DLZ-Meanderbogen oben", "#f0f0f0", "meander_up"},
        {"Durchlaufzeiten (DLZ)", "DLZ-Meanderbogen unten", "#f0f0f0", "meander_down"},
        {"Durchlaufzeiten (DLZ)", "DLZ-Summen-Box", "#f0f0f0", "meandersum"},
    };
    const auto& buttons = palette_buttons();
    ASSERT_EQ(buttons.size(), std::size(rows));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(buttons[i].section, rows[i].section);
        EXPECT_EQ(buttons[i].text, rows[i].text);
        EXPECT_EQ(buttons[i].color, rows[i].color);
        EXPECT_EQ(buttons[i].element_type, rows[i].key);
        // The key must also follow from the text alone. Texts share words, such as
        // Wertstrom-Information and Informations-Symbol, so a fragment tested too early would show
        // up here as a wrong key.
        EXPECT_EQ(get_element_type_from_button(rows[i].text), std::optional<std::string>(rows[i].key));
    }
    EXPECT_EQ(get_element_type_from_button("Unbekannt"), std::nullopt);
    // The first matching fragment decides, wherever it sits in the text.
    EXPECT_EQ(get_element_type_from_button("Neue Produktion (Logistik)"), "produktion");
}

TEST_F(InsertionFixture, PreviewAppearsOnlyOnceThePointerMovedTwentyPixelsOnOneAxis) {
    struct Case { double dx, dy; bool preview; };
    // The threshold applies per axis, ignoring the sign: (19, 19) is about 27 pixels away in a
    // straight line and still no drag, while (0, 20) is one.
    const Case cases[] = {{19, 19, false}, {-19, -19, false}, {20, 0, true}, {0, 20, true}, {0, -20, true}, {-20, 5, true}};
    const auto [px, py] = screen(400, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        tool.on_element_drag_start(PRODUKTION, px, py);
        tool.on_global_drag_move(px + c.dx, py + c.dy);
        EXPECT_EQ(tool.ui.is_dragging_element, c.preview);
        EXPECT_EQ(preview_items_exist(), c.preview);
        tool.reset_armed_element_insert();
    }
    // Once dragging, moving back near the press point keeps the preview.
    tool.on_element_drag_start(PRODUKTION, px, py);
    // 30 pixels start the drag, then the pointer returns to 1 pixel from the press. The distance
    // no longer matters once is_dragging_element is set.
    tool.on_global_drag_move(px + 30, py);
    tool.on_global_drag_move(px + 1, py);
    EXPECT_TRUE(preview_items_exist());
}

TEST_F(InsertionFixture, DropSnapsInCanvasUnitsThenOnTheLogicalGrid) {
    // zoom_delta is added to the zoom level of 1, so -0.5 means 50 %. The canvas values say where
    // the pointer is released, the log values where the box must lie in the unzoomed model.
    struct Case { double zoom_delta, canvas_x, canvas_y, log_x, log_y; };
    const Case cases[] = {
        {0, 130, 7, 120, 20},      // 6.5 rounds to the even 6; y is raised to 20
        {-0.5, 130, 300, 240, 600} // 50 %: (120, 300) in canvas units first, not logical (260, 600)
    };
    // A new tool for each case keeps zoom and boxes from carrying over.
    for (const auto& c : cases) {
        test::TempAppData appdata2;
        ScriptedPlatform platform2;
        ValueStreamTool t{platform2};
        t.canvas.set_viewport_size(800, 600);
        t.hooks.canvas_screen_rect = [] { return SCREEN_AREA; };
        if (c.zoom_delta != 0) t.zoom(c.zoom_delta);
        t.on_element_drag_start(PRODUKTION, 20, 300);
        const auto [rx, ry] = screen(c.canvas_x, c.canvas_y);
        t.on_global_drag_move(rx, ry);
        t.on_global_drag_end(rx, ry);
        ASSERT_EQ(t.model.boxes.size(), 1u) << "zoom " << t.world.zoom_level;
        const BoxData& box = *t.model.find_box(box_ids(t.model).front());
        EXPECT_EQ(box.type, "produktion");
        // At 50 % the canvas x 130 snaps to 120, and 120 / 0.5 = 240 is already a multiple of 20,
        // so the second snap changes nothing.
        EXPECT_DOUBLE_EQ(box.log_x, c.log_x) << "zoom " << t.world.zoom_level;
        EXPECT_DOUBLE_EQ(box.log_y, c.log_y) << "zoom " << t.world.zoom_level;
        EXPECT_FALSE(t.ui.armed_element_type);
        EXPECT_FALSE(t.ui.armed_element_button);
        EXPECT_TRUE(t.ui.element_preview_ids.empty());
    }
}

TEST_F(InsertionFixture, ReleaseOnTheEdgeOfAScrolledDrawingAreaCountsAsInside) {
    // Scrolling makes window y and canvas y differ, so a drop that ignored the offset would land
    // in the wrong row. The ASSERT ensures the view really moved.
    tool.canvas.yview_moveto(0.1);
    const double view_y = tool.canvas.view_y();
    ASSERT_GT(view_y, 0);
    drag_and_drop(PRODUKTION, SCREEN_AREA.x2, SCREEN_AREA.y2);
    const BoxData& box = only_box();
    EXPECT_DOUBLE_EQ(box.log_x, 800);
    // The scroll offset is added before snapping. nearbyint rounds halves to even by default, the
    // rule that turns 6.5 into 6 in the test above.
    EXPECT_DOUBLE_EQ(box.log_y, std::nearbyint((600 + view_y) / 20) * 20);
    expect_nothing_armed();
    EXPECT_GE(palette_changes, 2);  // armed, then cleared
}

TEST_F(InsertionFixture, ReleaseOutsideRemovesThePreviewAndKeepsTheButtonArmed) {
    tool.on_element_drag_start(PRODUKTION, 20, 300);
    const auto [rx, ry] = screen(200, 200);
    tool.on_global_drag_move(rx, ry);
    ASSERT_TRUE(preview_items_exist());
    tool.on_global_drag_move(SCREEN_AREA.x1 - 1, ry);  // back over the palette
    EXPECT_FALSE(preview_items_exist());
    tool.on_global_drag_move(rx, ry);
    // No move leads up to this release, so it has to judge its own position: x = 901 is one pixel
    // past the right edge. It must end the drag and remove the preview itself.
    tool.on_global_drag_end(SCREEN_AREA.x2 + 1, ry);
    EXPECT_EQ(tool.model.boxes.size(), 0u);
    EXPECT_FALSE(preview_items_exist());
    EXPECT_FALSE(tool.ui.is_dragging_element);
    EXPECT_EQ(tool.ui.armed_element_type, "produktion");
    EXPECT_EQ(tool.ui.armed_element_button, PRODUKTION);

    // The armed button still places its element with the next press.
    EXPECT_TRUE(tool.create_armed_element_at_canvas(300, 300));
    EXPECT_EQ(tool.model.boxes.size(), 1u);
    expect_nothing_armed();
}

TEST_F(InsertionFixture, ClickArmsAndTheNextPressOnTheDrawingAreaCreates) {
    EXPECT_FALSE(tool.create_armed_element_at_canvas(300, 300));  // nothing armed
    click_button(PRODUKTION);
    EXPECT_EQ(tool.ui.armed_element_type, "produktion");
    EXPECT_EQ(tool.ui.armed_element_button, PRODUKTION);
    EXPECT_FALSE(tool.ui.is_dragging_element);
    EXPECT_EQ(tool.model.boxes.size(), 0u);
    // One change for the press; the release on the same spot adds none.
    EXPECT_EQ(palette_changes, 1);

    // Another button takes the highlight; pressing it again keeps it.
    click_button(3);
    click_button(3);
    EXPECT_EQ(tool.ui.armed_element_type, "logistik");
    EXPECT_EQ(tool.ui.armed_element_button, 3);

    // 311 / 20 = 15.55 goes up to 16 and 289 / 20 = 14.45 down to 14, giving the corner (320,
    // 280).
    EXPECT_TRUE(tool.create_armed_element_at_canvas(311, 289));
    const BoxData& box = only_box();
    EXPECT_EQ(box.type, "logistik");
    EXPECT_DOUBLE_EQ(box.log_x, 320);
    EXPECT_DOUBLE_EQ(box.log_y, 280);
    expect_nothing_armed();
}

TEST_F(InsertionFixture, ResetEndsEveryStateSoLaterMotionIsIgnored) {
    tool.on_element_drag_start(PRODUKTION, 20, 300);
    const auto [rx, ry] = screen(200, 200);
    tool.on_global_drag_move(rx, ry);
    ASSERT_TRUE(preview_items_exist());
    // A copy, because the reset empties the list while the old ids are still needed to query the
    // canvas.
    const auto ids = tool.ui.element_preview_ids;
    tool.reset_armed_element_insert();
    expect_nothing_armed();
    for (ItemId id : ids) EXPECT_FALSE(tool.canvas.exists(id));
    // Motion can still arrive after a cancel while the mouse button is down. The move must not
    // draw a preview, nor the release create a box.
    tool.on_global_drag_move(rx + 50, ry);
    tool.on_global_drag_end(rx + 50, ry);
    EXPECT_TRUE(tool.ui.element_preview_ids.empty());
    EXPECT_EQ(tool.model.boxes.size(), 0u);

    // A zoom change cancels an armed insertion too.
    click_button(PRODUKTION);
    tool.zoom_via_button(0.1);
    expect_nothing_armed();
}

TEST_F(InsertionFixture, UnknownButtonDoesNothing) {
    // Static, because the message handler is a plain function pointer and its lambda cannot
    // capture locals. The list outlives the test, hence the clear() for repeated runs in one
    // process.
    static QStringList captured;
    captured.clear();
    QLoggingCategory::setFilterRules("quom.interaction.debug=true");
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "quom.interaction") captured << message;
        });
    // 99 lies beyond the 27 palette buttons. The call must log once and leave the tool idle,
    // without reporting a palette change.
    tool.on_element_drag_start(99, 20, 300);
    // The previous handler goes back before the checks, as a failing ASSERT leaves the test body
    // at once.
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules("");
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured.front(), "Unbekannter Elementtyp");
    expect_nothing_armed();
    EXPECT_EQ(palette_changes, 0);
}

TEST_F(InsertionFixture, EveryPaletteKindCreatesItsElementAndDisarms) {
    auto elements = [&] {
        return tool.document().element_count();
    };
    for (int i = 0; i < static_cast<int>(palette_buttons().size()); ++i) {
        const std::string type = palette_buttons()[static_cast<std::size_t>(i)].element_type;
        if (type == "problem" || type == "hinweis") continue;  // these also bring a box connector
        SCOPED_TRACE(type);
        // Elements stay in the tool from one round to the next, so growth is measured against the
        // count just before.
        const std::size_t before = elements();
        click_button(i);
        // Each type goes 40 units further right, always on a grid point. The last lands at x =
        // 1340, beyond the 800 wide view, and must still be created.
        EXPECT_TRUE(tool.create_armed_element_at_canvas(300 + 40 * i, 300));
        EXPECT_EQ(elements(), before + 1);
        expect_nothing_armed();
    }
}

TEST_F(InsertionFixture, PreviewShapesAreDashedRedUntaggedAndOnTop) {
    struct Shape { ItemKind kind; std::vector<double> coords; };
    struct Case { const char* type; double zoom_delta; std::vector<Shape> shapes; };
    const double x = 300, y = 200;
    // (x, y) is the pointer. Boxes hang from it by their top left corner; the circle and the rhomb
    // are centred on it. Sizes shrink with the zoom, the pointer position does not. The
    // connector's oval has radius 25 around the line's middle, (x + 80, y + 20), and the frame's
    // second rectangle straddles its lower edge: y + 129 to y + 151 around y + 140.
    const Case cases[] = {
        {"ueberschrift", 0, {{ItemKind::Rectangle, {x, y, x + 400, y + 100}}}},
        {"hinweis", 0, {{ItemKind::Rectangle, {x, y, x + 160, y + 100}}}},
        {"produktion", -0.5, {{ItemKind::Rectangle, {x, y, x + 100, y + 50}}}},
        {"engpass", 0, {{ItemKind::Oval, {x - 20, y - 20, x + 20, y + 20}}}},
        {"raute_material", 0, {{ItemKind::Polygon, {x, y - 40, x + 40, y, x, y + 40, x - 40, y}}}},
        {"pullinfoconnector", 0,
         {{ItemKind::Line, {x, y, x + 160, y + 40}}, {ItemKind::Oval, {x + 55, y - 5, x + 105, y + 45}}}},
        {"rahmen", 0,
         {{ItemKind::Rectangle, {x, y, x + 240, y + 140}}, {ItemKind::Rectangle, {x + 20, y + 129, x + 220, y + 151}}}},
        // 50 %: text size 5, half of it 2 in whole units, 3 for the margin
        {"rahmen", -0.5,
         {{ItemKind::Rectangle, {x, y, x + 120, y + 70}}, {ItemKind::Rectangle, {x + 10, y + 65, x + 110, y + 75}}}},
        {"meander_up", 0,
         {{ItemKind::Line, {x, y - 20, x, y}}, {ItemKind::Line, {x, y - 20, x + 200, y - 20}},
          {ItemKind::Line, {x + 200, y - 20, x + 200, y}}}},
        {"meander_down", 0,
         {{ItemKind::Line, {x, y, x, y + 20}}, {ItemKind::Line, {x, y + 20, x + 200, y + 20}},
          {ItemKind::Line, {x + 200, y, x + 200, y + 20}}}},
        {"meandersum", 0, {{ItemKind::Rectangle, {x, y, x + 200, y + 80}}}},
    };
    tool.create_box("produktion", 300, 200);  // something the preview must cover
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " zoom " << 1 + c.zoom_delta);
        // The zoom is a change from the current level, so the end of the loop takes it back, or
        // later cases would be scaled too.
        if (c.zoom_delta != 0) tool.zoom(c.zoom_delta);
        tool.draw_element_preview_at_canvas(x, y, c.type);
        const auto& ids = tool.ui.element_preview_ids;
        ASSERT_EQ(ids.size(), c.shapes.size());
        const auto stack = tool.canvas.find_all();
        ASSERT_GE(stack.size(), ids.size());
        // find_all() lists items from bottom to top, so the preview ids must be its tail, in the
        // same order, for nothing to lie above them.
        EXPECT_TRUE(std::equal(ids.begin(), ids.end(), stack.end() - static_cast<long>(ids.size())));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const Item* item = tool.canvas.item(ids[i]);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->kind, c.shapes[i].kind) << i;
            EXPECT_EQ(item->coords, c.shapes[i].coords) << i;
            EXPECT_TRUE(item->tags.empty());
            EXPECT_EQ(item->options.dash, (std::vector<int>{4, 2}));
            EXPECT_DOUBLE_EQ(item->options.width, 1);
            // A line carries its colour in fill, a closed shape in outline.
            if (item->kind == ItemKind::Line) {
                EXPECT_EQ(item->options.fill, "#FF0000");
            } else {
                EXPECT_EQ(item->options.outline, "#FF0000");
                EXPECT_EQ(item->options.fill, "");
            }
        }
        if (c.zoom_delta != 0) tool.zoom(-c.zoom_delta);
    }
    // Drawing again replaces the previous preview.
    const auto old = tool.ui.element_preview_ids;
    tool.draw_element_preview_at_canvas(x, y, "produktion");
    for (ItemId id : old) EXPECT_FALSE(tool.canvas.exists(id));
}

TEST_F(InsertionFixture, SwimlanePreviewSpansTheVisibleWidthWhateverThePointerX) {
    // Scrolled sideways to prove that the coordinates follow the view and not the canvas origin.
    tool.canvas.xview_moveto(0.25);
    const double left = tool.canvas.view_x();
    ASSERT_GT(left, 0);
    for (double pointer_x : {left + 5, left + 700}) {
        tool.draw_element_preview_at_canvas(pointer_x, 400, "swimlane");
        const auto& ids = tool.ui.element_preview_ids;
        ASSERT_EQ(ids.size(), 2u);
        const Item* line = tool.canvas.item(ids[0]);
        const Item* rect = tool.canvas.item(ids[1]);
        EXPECT_EQ(line->kind, ItemKind::Line);
        // A margin of 20 on both sides of the 800 wide view; the pointer gives only the y. The
        // rectangle starts at the same margin and measures 60 x 240.
        EXPECT_EQ(line->coords, (std::vector<double>{left + 20, 400, left + 800 - 20, 400}));
        EXPECT_EQ(rect->kind, ItemKind::Rectangle);
        EXPECT_EQ(rect->coords, (std::vector<double>{left + 20, 400, left + 80, 640}));
        EXPECT_EQ(tool.canvas.find_all().back(), ids[1]);  // the lane rectangle lies above its line
    }
    // A view narrower than two margins: the line ends where it starts.
    tool.canvas.set_viewport_size(30, 600);
    // With a width of 30 the right end would be left + 10, before the start at left + 20. It is
    // held at the start, so the line never runs backwards.
    tool.draw_element_preview_at_canvas(0, 400, "swimlane");
    const Item* line = tool.canvas.item(tool.ui.element_preview_ids[0]);
    EXPECT_DOUBLE_EQ(line->coords[2], line->coords[0]);
}
