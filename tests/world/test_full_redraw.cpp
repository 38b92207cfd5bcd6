#include "canvas/CanvasRenderer.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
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
    const ConnectorData& f = *t.model.find_connector(flow);
    add_flow(t, "pushinfoconnector", t.box_view(b3)->ports[0], t.views.connector(ConnectorId{f.id})->conn_ports[1]);
    const BoxId marker = fix_marker(t, "engpass", "connection", raw(flow), "E");
    add_flow(t, "pullinfoconnector", t.box_view(marker)->ports[0], t.box_view(b2)->ports[3]);
}

// The redraw of a zoom step as it was before connectors were held back:
// every element at once, then every docked end with its connector redrawn.
void zoom_eagerly(ValueStreamTool& t, double delta) {
    t.world.zoom_level = std::round(std::clamp(t.world.zoom_level + delta, ZOOM_MIN, ZOOM_MAX) * 10) / 10;
    t.draw_grid();
    t.set_scroll_region();
    t.update_all_element_geometry();
    t.reconnect_all_connections_to_ports();
    t.ensure_layering_order();
}

// Same items in the same places and looks, and the same document. The
// stacking is compared apart: a full redraw raises some items, a zoom step
// keeps the stacking as it was.
void expect_same_drawing(const ValueStreamTool& a, const ValueStreamTool& b, const std::string& when) {
    std::vector<ItemId> ids = a.canvas.find_all(), other = b.canvas.find_all();
    std::sort(ids.begin(), ids.end());
    std::sort(other.begin(), other.end());
    ASSERT_EQ(ids, other) << when;
    for (ItemId id : ids) {
        const Item& x = *a.canvas.item(id);
        const Item& y = *b.canvas.item(id);
        ASSERT_EQ(x.coords, y.coords) << when << ", item " << id << " " << a.canvas.tags(id).at(0);
        ASSERT_EQ(x.bbox.x1, y.bbox.x1) << when << ", item " << id;
        ASSERT_EQ(x.bbox.y2, y.bbox.y2) << when << ", item " << id;
        ASSERT_EQ(x.options.font, y.options.font) << when << ", item " << id;
        ASSERT_EQ(x.options.width, y.options.width) << when << ", item " << id;
    }
    EXPECT_EQ(to_json(a.document(), {}).dump(1), to_json(b.document(), {}).dump(1)) << when;
}

QImage paint_view(const ValueStreamTool& t) {
    const Canvas& c = t.canvas;
    QImage image(static_cast<int>(c.viewport_width()), static_cast<int>(c.viewport_height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-c.view_x(), -c.view_y());
    render_canvas(c, painter, Rect{c.view_x(), c.view_y(), c.view_x() + image.width(), c.view_y() + image.height()});
    return image;
}

void look_at(ValueStreamTool& t, double fx, double fy) {
    t.canvas.xview_moveto(fx);
    t.canvas.yview_moveto(fy);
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
        const std::vector<ItemId> stack = a.canvas.find_all();
        a.zoom(delta);
        zoom_eagerly(b, delta);
        expect_same_drawing(a, b, "zoom " + std::to_string(a.world.zoom_level));
        EXPECT_EQ(a.canvas.find_all(), stack) << "a zoom step keeps the stacking";
    }
    EXPECT_FALSE(a.held_connectors.has_value());
    for (ConnectorId line : connector_ids(a.model)) EXPECT_FALSE(a.connector_view(line)->drawing_held);
}

// A zoom step draws the view at once and the rest of the map when it is read
// or comes into view. Views painted right after the steps, and after scrolling
// to places not drawn since, show what a tool that redrew everything shows.
TEST(FullRedraw, ZoomedAndScrolledViewsPaintAsAFullRedrawDoes) {
    test::TempAppData appdata;
    ScriptedPlatform pa, pb;
    ValueStreamTool a{pa}, b{pb};
    build_map(a);
    build_map(b);
    for (ValueStreamTool* t : {&a, &b}) t->canvas.set_viewport_size(640, 400);
    const double places[][2] = {{0, 0}, {0.5, 0.5}, {1, 1}, {0.25, 0.9}, {0.9, 0.1}, {0.6, 0.3}};
    const double steps[] = {-ZOOM_STEP, -ZOOM_STEP, -ZOOM_STEP, ZOOM_STEP, 5 * ZOOM_STEP, -2 * ZOOM_STEP};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        look_at(a, places[i][0], places[i][1]);
        look_at(b, places[i][0], places[i][1]);
        a.zoom(steps[i]);
        zoom_eagerly(b, steps[i]);
        ASSERT_EQ(a.canvas.view_y(), b.canvas.view_y());
        EXPECT_TRUE(paint_view(a) == paint_view(b)) << "zoom " << a.world.zoom_level << ", the view of the step";
        // Painting only: nothing else reads the canvas before the next step.
        for (const auto& [fx, fy] : places) {
            look_at(a, fx, fy);
            look_at(b, fx, fy);
            ASSERT_EQ(a.canvas.view_x(), b.canvas.view_x());
            EXPECT_TRUE(paint_view(a) == paint_view(b))
                << "zoom " << a.world.zoom_level << ", view at " << fx << ", " << fy;
        }
    }
    expect_same_drawing(a, b, "after all views");
}
