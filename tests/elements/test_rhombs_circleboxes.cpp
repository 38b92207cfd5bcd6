/*
 * Creates rhombs and circleboxes through a ValueStreamTool on a scripted platform and checks their
 * ids, snapped positions, looks and ports. Positions in the records are logical, while canvas
 * coordinates are those values times the zoom level, so expectations after a zoom are scaled. The
 * views link the two sides: they give the canvas items of an id and, through port_of, the element
 * and port index of an item.
 */
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

// The tool is constructed from platform, which must therefore be declared before it.
struct RoundElements : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    // Averages the corners of a flat x, y list, which gives the middle of a symmetric port shape.
    // An empty list would divide zero by zero and yield NaN, which equals no expected value.
    std::pair<double, double> centre(ItemId poly) {
        auto c = tool.canvas.coords(poly);
        double x = 0, y = 0;
        for (size_t i = 0; i < c.size(); i += 2) x += c[i], y += c[i + 1];
        return {x / (c.size() / 2), y / (c.size() / 2)};
    }
};

}  // namespace

TEST_F(RoundElements, BoxesAndCircleboxesShareTheCounterRhombsHaveTheirOwn) {
    tool.create_box("produktion", 100, 100);
    auto circle = tool.create_circlebox("schrittmacher", 500, 500);
    int rhomb = tool.create_rhomb("raute_material", 700, 700);
    tool.create_box("knotenpunkt", 800, 800);  // handed over to the circlebox creation
    ASSERT_TRUE(circle);
    // The first box took id 1, so the circlebox gets 2 and the knotenpunkt 3, while the rhomb
    // counter starts at 1 on its own.
    EXPECT_EQ(tool.model.find_box(*circle)->id, 2);
    EXPECT_EQ(tool.model.find_box(BoxId{tool.model.boxes.back().id})->id, 3);
    EXPECT_EQ(rhomb, 1);
    EXPECT_TRUE(tool.model.contains(ElementKind::Rhomb, 1));
}

TEST_F(RoundElements, RhombGeometryLabelAndSymbolBucket) {
    int id = tool.create_rhomb("raute_material", 110, 230);
    const RhombData& r = *tool.model.find_rhomb(id);
    // 110 and 230 are 5.5 and 11.5 grid steps; ties go to the even step, here 6 and 12.
    EXPECT_EQ(r.dict_rhomb_log_x, 120);
    EXPECT_EQ(r.dict_rhomb_log_y, 240);
    EXPECT_EQ(r.dict_rhomb_symbol_key, "unklar_blau");
    auto bb = tool.canvas.bbox(tool.views.rhomb(r.dict_rhomb_id)->poly);
    ASSERT_TRUE(bb);
    EXPECT_NEAR(bb->width(), 80, 2);
    // The label is 54 below the centre, which is 14 below the bottom corner at 280.
    EXPECT_EQ(tool.canvas.coords(tool.views.rhomb(r.dict_rhomb_id)->label), (std::vector<double>{120, 240 + 54}));
    EXPECT_EQ(tool.canvas.text(tool.views.rhomb(r.dict_rhomb_id)->label), "Name/Menge");
    EXPECT_EQ(shown_image(*tool.canvas.options(tool.views.rhomb(r.dict_rhomb_id)->symbol)).width(), 52);
    // Ports in the order left, top, right, bottom, each known as a rhomb port.
    EXPECT_EQ(centre(tool.views.rhomb(r.dict_rhomb_id)->ports[0]), std::make_pair(80.0, 240.0));
    EXPECT_EQ(centre(tool.views.rhomb(r.dict_rhomb_id)->ports[1]), std::make_pair(120.0, 200.0));
    EXPECT_EQ(tool.views.port_of(tool.views.rhomb(r.dict_rhomb_id)->ports[1]), (PortRef{{ElementKind::Rhomb, id}, 1}));

    tool.zoom(-0.5);
    EXPECT_EQ(shown_image(*tool.canvas.options(tool.views.rhomb(r.dict_rhomb_id)->symbol)).width(), 24);  // asked for 27
    // Port 2 is the right corner, (160, 240) at full size, halved by the zoom to 0.5.
    EXPECT_EQ(centre(tool.views.rhomb(r.dict_rhomb_id)->ports[2]), std::make_pair(80.0, 120.0));

    int info = tool.create_rhomb("raute_information", 300, 300);
    // The symbol bucket depends on the rhomb type: blue for material, yellow for information.
    EXPECT_EQ(tool.model.find_rhomb(info)->dict_rhomb_symbol_key, "unklar_gelb");
}

TEST_F(RoundElements, CircleboxLookAndZoom) {
    BoxId s = *tool.create_circlebox("schrittmacher", 210, 190);
    const BoxData& b = *tool.model.find_box(s);
    EXPECT_EQ(b.log_x, 200);  // 10.5 and 9.5 grid steps both go to the even 10
    EXPECT_EQ(b.log_y, 200);
    EXPECT_EQ(tool.canvas.text(tool.views.box(s)->title), "S");
    EXPECT_TRUE(tool.canvas.options(tool.views.box(s)->title)->font.bold);
    EXPECT_EQ(tool.canvas.options(test::rect_of(tool, s))->fill, "#FFFF66");
    EXPECT_EQ(tool.canvas.options(*tool.views.box(s)->circle_ring)->outline, COLOR_CIRCLEBOX_RING);
    EXPECT_EQ(tool.canvas.text(tool.box_view(*tool.create_circlebox("knotenpunkt", 400, 400))->title), "");
    tool.zoom(-0.7);  // 30 %
    EXPECT_EQ(tool.canvas.options(tool.views.box(s)->title)->font.size, 6);
    // Port 0 of a circlebox is at the top, 20 above the centre, whereas port 0 of a rhomb is the
    // left one. At level 0.3 it lies at about (60, 54); the tolerance is needed because 0.3 has no
    // exact binary value.
    EXPECT_NEAR(centre(tool.views.box(s)->ports[0]).first, 200 * 0.3, 1e-9);
    EXPECT_NEAR(centre(tool.views.box(s)->ports[0]).second, (200 - 20) * 0.3, 1e-9);
    EXPECT_TRUE(tool.is_fixatable_marker_circlebox(s));
}
