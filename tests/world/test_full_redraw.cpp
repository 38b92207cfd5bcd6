#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quom;
using namespace quom::bench;

namespace {

// A generated map plus the chains whose redraw order matters: a flow docked
// on a material flow whose own start sits on a port created after that flow's
// ports, and a flow docked on a marker fixed to a flow.
void build_map(ValueStreamTool& t) {
    generate_map(t, 200, 11);
    const double y = t.world.canvas_height_log - 600;
    const BoxId b1 = add_box(t, "produktion", 100, y, {{"prozessname_produktion", "Drehen und Fräsen der Wellen"}});
    const ConnectorId flow =
        add_flow_from_point(t, "pushmaterialconnector", 400, y + 300, t.box_view(b1)->ports[1]);
    const BoxId b2 = add_box(t, "produktion", 900, y, {{"prozessname_produktion", "Härten, Anlassen und Richten der Wellen im Durchlaufofen mit Abschrecken"}});
    dock_end(t, flow, "start", t.box_view(b2)->ports[2]);  // bottom: moves with the height
    const BoxId b3 = add_box(t, "produktion", 500, y + 250);
    const ConnectionRecord& f = *t.reg.connections.find(flow);
    add_flow(t, "pushinfoconnector", t.box_view(b3)->ports[0], t.views.connector(f.id)->conn_ports[1]);
    const BoxId marker = fix_marker(t, "engpass", "connection", raw(flow), "E");
    add_flow(t, "pullinfoconnector", t.box_view(marker)->ports[0], t.box_view(b2)->ports[3]);
}

// The redraw of a zoom step as it was before connectors were held back:
// every element at once, then every docked end with its connector redrawn.
void zoom_eagerly(ValueStreamTool& t, double delta) {
    t.world.zoom_level = std::round(std::clamp(t.world.zoom_level + delta, ZOOM_MIN, ZOOM_MAX) * 10) / 10;
    t._draw_grid();
    t._set_scroll_region();
    t._update_all_element_geometry();
    t._reconnect_all_connections_to_ports();
    t._ensure_layering_order();
}

void expect_same_drawing(const ValueStreamTool& a, const ValueStreamTool& b, const std::string& when) {
    const std::vector<ItemId> stack = a.canvas.find_all();
    ASSERT_EQ(stack, b.canvas.find_all()) << when;
    for (ItemId id : stack) {
        const Item& x = *a.canvas.item(id);
        const Item& y = *b.canvas.item(id);
        ASSERT_EQ(x.coords, y.coords) << when << ", item " << id << " " << x.tags.at(0);
        ASSERT_EQ(x.bbox.x1, y.bbox.x1) << when << ", item " << id;
        ASSERT_EQ(x.bbox.y2, y.bbox.y2) << when << ", item " << id;
        ASSERT_EQ(x.options.font, y.options.font) << when << ", item " << id;
        ASSERT_EQ(x.options.width, y.options.width) << when << ", item " << id;
    }
}

}  // namespace

TEST(FullRedraw, ZoomDrawsEveryConnectorWhereAnEagerRedrawPutsIt) {
    test::TempAppData appdata;
    ScriptedPlatform pa, pb;
    ValueStreamTool a{pa}, b{pb};
    build_map(a);
    build_map(b);
    expect_same_drawing(a, b, "built");
    for (double delta : {ZOOM_STEP, ZOOM_STEP, -ZOOM_STEP, -ZOOM_STEP, -ZOOM_STEP, -ZOOM_STEP}) {
        a._zoom(delta);
        zoom_eagerly(b, delta);
        expect_same_drawing(a, b, "zoom " + std::to_string(a.world.zoom_level));
    }
    EXPECT_FALSE(a.held_connectors.has_value());
    for (ConnectorId line : a.reg.connections.keys()) EXPECT_FALSE(a.connector_view(line)->drawing_held);
}
