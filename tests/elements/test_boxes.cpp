/*
 * Checks how a box is placed, filled with its fields, sized and redrawn, from its creation through
 * rule changes and zoom steps. The tests create boxes through the tool, then compare the stored
 * record, in logical units, with the canvas items that the box's view lists. Where field rules,
 * values or the zoom level are written directly, the test has to ask for a new layout or geometry
 * update before it reads the canvas. The id returned by the create helper ties record, view and
 * items together.
 */
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

struct Boxes : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    // The new id is read from the end of the box list, which works because a new box is appended
    // there.
    BoxId create(const std::string& type, double x, double y) {
        tool.create_box(type, x, y);
        return BoxId{tool.model.boxes.back().id};
    }
    const BoxData& box(BoxId rect) { return *tool.model.find_box(rect); }
    const BoxView& shown(BoxId rect) { return *tool.box_view(rect); }
    // A port is drawn as a polygon of four corners, x and y in turn; the mean of the corners is
    // its centre.
    std::pair<double, double> port_centre(ItemId port) {
        auto c = tool.canvas.coords(port);
        return {(c[0] + c[2] + c[4] + c[6]) / 4, (c[1] + c[3] + c[5] + c[7]) / 4};
    }
    std::vector<std::string> label_texts(BoxId rect) {
        std::vector<std::string> out;
        for (auto [label, value] : shown(rect).field_items) out.push_back(tool.canvas.text(label));
        return out;
    }
};

}  // namespace

TEST_F(Boxes, NewProductionBoxListsEveryFieldWithPlaceholdersAndGrows) {
    // Both values lie halfway between grid steps of 20 and go to the even one: 50 / 20 = 2.5 gives
    // 2, so 40, and 70 / 20 = 3.5 gives 4, so 80.
    BoxId rect = create("produktion", 50, 70);
    const BoxData& b = box(rect);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(b.log_x, 40);
    EXPECT_EQ(b.log_y, 80);
    EXPECT_EQ(b.log_width, 200);
    const auto defs = get_box_field_definitions(tool.fields, "produktion");
    ASSERT_EQ(tool.views.box(BoxId{b.id})->field_items.size(), defs.size());
    EXPECT_EQ(label_texts(rect).front(), "Prozessname Produktion  (ID=1)");
    EXPECT_EQ(tool.canvas.text(tool.views.box(BoxId{b.id})->field_items.front().second), "???");
    EXPECT_GT(b.log_height, 100);  // many fields need more than the default height
    // The last value is taken as the lowest one: it has to end inside the box. Canvas and logical
    // units compare directly because the zoom is 1.
    auto bb = tool.canvas.bbox(tool.views.box(BoxId{b.id})->field_items.back().second);
    ASSERT_TRUE(bb);
    EXPECT_LE(bb->y2, b.log_y + b.log_height);
    // Every item of the box carries the kind and element tags first.
    for (ItemId id : tool.canvas.find_withtag("box_1")) {
        ASSERT_GE(tool.canvas.tags(id).size(), 2u);
        EXPECT_EQ(tool.canvas.tags(id)[0], "box");
        EXPECT_EQ(tool.canvas.tags(id)[1], "box_1");
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tool.views.port_of(tool.views.box(BoxId{1})->ports[static_cast<std::size_t>(i)]),
                  (PortRef{element_ref(BoxId{1}), i}));
}

TEST_F(Boxes, ConditionalFieldsAppearOnceFilledAndTheBoxGrows) {
    BoxId rect = create("produktion", 100, 100);
    auto& rules = tool.fields.field_visibility_rules;
    // This rule shows a field once it holds a real value. It is set for the first field as well,
    // which stays visible all the same.
    for (const auto& def : get_box_field_definitions(tool.fields, "produktion"))
        rules["produktion"][def.field_id] = "wenn_gefüllt";
    rules["produktion"]["ziel_was_wozu"] = "wenn_gefüllt";
    tool.layout_box_fields(rect);
    // Only the first field stays, empty as it is; the box falls back to 100.
    EXPECT_EQ(label_texts(rect), std::vector<std::string>{"Prozessname Produktion  (ID=1)"});
    EXPECT_EQ(box(rect).log_height, 100);

    BoxData& b = *tool.editor.box(rect);
    *b.field_values.get("ziel_was_wozu") = "  ???  ";  // still empty
    tool.layout_box_fields(rect);
    EXPECT_EQ(shown(rect).field_items.size(), 1u);

    *b.field_values.get("ziel_was_wozu") =
        "Ein langer Zieltext, der in der Box mehrfach umbrechen muss, damit sie wächst und wächst";
    tool.layout_box_fields(rect);
    EXPECT_EQ(label_texts(rect), (std::vector<std::string>{"Prozessname Produktion  (ID=1)", "Ziel (Was/Wozu)"}));
    EXPECT_GT(box(rect).log_height, 100);

    // This rule keeps a field out of the box even though it is filled, so the list falls back to
    // one entry.
    rules["produktion"]["ziel_was_wozu"] = "editieren";
    tool.layout_box_fields(rect);
    EXPECT_EQ(shown(rect).field_items.size(), 1u);
}

TEST_F(Boxes, SidePortsStay80BelowTheTopWhateverTheHeight) {
    BoxId rect = create("produktion", 200, 200);
    const BoxData& b = box(rect);
    ASSERT_GT(b.log_height, 100);
    // Ports run clockwise: top, right, bottom, left. Of the four, the bottom one depends on the
    // height; the side ports sit at 200 + 80 = 280.
    EXPECT_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[0]), std::make_pair(300.0, 200.0));
    EXPECT_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[1]), std::make_pair(400.0, 280.0));
    EXPECT_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[2]), std::make_pair(300.0, 200 + b.log_height));
    EXPECT_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[3]), std::make_pair(200.0, 280.0));

    tool.zoom(-0.5);  // 50 %
    EXPECT_DOUBLE_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[1]).second, (200 + 80) * 0.5);
    EXPECT_DOUBLE_EQ(port_centre(tool.views.box(BoxId{b.id})->ports[1]).first, 400 * 0.5);
}

TEST_F(Boxes, TextSizesFollowTheZoomAndTheHeadingIsBig) {
    BoxId heading = create("ueberschrift", 100, 100);
    BoxId info = create("info", 600, 100);
    struct Case { double zoom; int normal, small; };
    // Sizes come out whole and do not fall below 3: the small size 7 gives 10.5, shown as 10, at
    // 150 %, and 2.1, raised to 3, at 30 %.
    for (Case c : {Case{1.0, 10, 7}, Case{0.3, 3, 3}, Case{1.5, 15, 10}}) {
        tool.world.zoom_level = c.zoom;
        tool.update_box_canvas_geometry(heading);
        tool.update_box_canvas_geometry(info);
        const auto& h = shown(heading).field_items;
        EXPECT_EQ(tool.canvas.options(h[0].second)->font.size, 2 * c.normal) << c.zoom;
        EXPECT_TRUE(tool.canvas.options(h[0].second)->font.bold);
        EXPECT_EQ(tool.canvas.options(h[1].second)->font.size, c.normal);
        EXPECT_TRUE(tool.canvas.options(h[1].second)->font.bold);
        EXPECT_EQ(tool.canvas.options(h[0].first)->font.size, c.small);
        const auto& i = shown(info).field_items;
        EXPECT_TRUE(tool.canvas.options(i[0].second)->font.bold);
        EXPECT_FALSE(tool.canvas.options(i[1].second)->font.bold);
        EXPECT_EQ(tool.canvas.options(shown(info).title)->font.size, c.small);
    }
    EXPECT_EQ(box(heading).log_width, 400);
}

TEST_F(Boxes, BoxesAndRegistryKeysShareTheCounterAndFieldTextsLeadToTheirBox) {
    BoxId a = create("steuerung", 100, 100);
    BoxId b = create("hinweis", 400, 100);
    EXPECT_EQ(box(a).id, 1);
    EXPECT_EQ(box(b).id, 2);
    EXPECT_EQ(box(a).log_width, 160);
    // The second box is asked through each of its items; whichever is hit, the outline alone
    // stands for the box.
    for (ItemId item : tool.canvas.find_withtag("box_2"))
        EXPECT_EQ(tool.get_element_core_items(item), std::vector<ItemId>{test::rect_of(tool, b)});
}
