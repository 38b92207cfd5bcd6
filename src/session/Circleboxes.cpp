/*
 * Draws circular markers with a letter text, an outer ring and four diamond ports, and keeps them
 * in step with the stored data. Creation snaps a point, takes the next box id and draws the items,
 * then hands the data to the editor and the item ids to the views under the same id. Later
 * geometry updates move those same items instead of drawing new ones. Stored positions and radii
 * are logical; they are multiplied by the zoom level just before they reach the canvas.
 */
#include "document/DocumentParts.h"
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

namespace quom {

namespace {

// The floor of 3 keeps the font size from reaching zero at small zoom levels, where the cast cuts
// off the fraction.
int letter_size(double z) { return std::max(3, static_cast<int>(2 * TEXT_FONT_SIZE * z)); }

}  // namespace

BoxId ValueStreamTool::build_circlebox(BoxId id, const std::string& type, double log_x, double log_y, double radius,
                                        const std::string& fill, const std::string& letter_text) {
    const double z = world.zoom_level, R = radius * z;
    const double cx = log_x * z, cy = log_y * z;
    const std::string tag = "box_" + std::to_string(raw(id));
    const std::string type_tag = box_type_tag(type);
    auto tags = [&](const char* role) { return std::vector<std::string>{"box", tag, "circlebox", type_tag, role}; };

    BoxData b;
    b.id = raw(id);
    b.type = type;
    BoxView v;
    v.rect = canvas.create_oval(cx - R, cy - R, cx + R, cy + R, {.fill = fill}, tags("box_rect"));
    v.circle_ring = canvas.create_oval(cx - R, cy - R, cx + R, cy + R, {.outline = COLOR_CIRCLEBOX_RING, .width = 1},
                                       tags("box_ring"));
    ItemOptions letter;
    letter.text = letter_text;
    letter.fill = "#000000";
    letter.font = Font{"Segoe UI", 2 * normal_text_size(z), true, false};
    letter.anchor = Anchor::Center;
    v.title = canvas.create_text(cx, cy, letter, tags("box_title"));
    b.log_x = log_x;
    b.log_y = log_y;
    b.log_width = b.log_height = 0;
    b.log_radius_circlebox = radius;
    // port_position reads b, so the position and radius have to be filled in before this loop.
    for (int i = 0; i < 4; ++i) {
        const auto [px, py] = *port_position(b, i);
        ItemId port = canvas.create_polygon(as_vector(diamond(px * z, py * z, HANDLE_SIZE * z)),
                                            {.fill = COLOR_PORTS, .outline = COLOR_PORTS}, tags("box_port"));
        v.ports.push_back(port);
    }
    // Raising in this order stacks the disc lowest, then the ring, the letter and the ports, so
    // the filled disc cannot cover the others.
    canvas.raise(v.rect);
    canvas.raise(*v.circle_ring);
    canvas.raise(v.title);
    for (ItemId p : v.ports) canvas.raise(p);
    editor.add(std::move(b));
    views.add_box(id, std::move(v));
    return id;
}

std::optional<BoxId> ValueStreamTool::create_circlebox(const std::string& type, double canvas_x, double canvas_y) {
    const double log_x = snap_to_grid(canvas_x), log_y = snap_to_grid(canvas_y);
    const CircleboxLook look = circlebox_look(type);
    const BoxId id{reg.next_box_id++};
    const BoxId key = build_circlebox(id, type, log_x, log_y, GRID_SIZE, look.fill, look.letter);
    qCDebug(lcElements).noquote() << "Kreis-Element erstellt:" << qs(type) << "(ID=" << raw(id) << ")";
    ensure_layering_order();
    return key;
}

void ValueStreamTool::update_circlebox_canvas_geometry(BoxId box_id) {
    const DrawingElement drawing(*this, element_ref(box_id));
    // A fixed marker stands on its point already: the editor keeps it there.
    const BoxData* b = model.find_box(box_id);
    const BoxView* v = b ? views.box(box_id) : nullptr;
    if (!v) return;
    const double z = world.zoom_level;
    // With zoom 2, log_x 100 and radius 20, cx is 200 and R is 40, so the oval spans 160 to 240
    // across. A box without a stored radius gets one grid step.
    const double cx = b->log_x * z, cy = b->log_y * z, R = b->log_radius_circlebox.value_or(GRID_SIZE) * z;
    canvas.set_coords(v->rect, {cx - R, cy - R, cx + R, cy + R});
    if (v->circle_ring) {
        canvas.set_coords(*v->circle_ring, {cx - R, cy - R, cx + R, cy + R});
        paint_marker_ring(box_id);
    }
    canvas.set_coords(v->title, {cx, cy});
    canvas.set_font(v->title, Font{"Segoe UI", letter_size(z), true, false});
    for (size_t i = 0; i < v->ports.size() && i < 4; ++i) {
        const auto [px, py] = *port_position(*b, static_cast<int>(i));
        canvas.set_coords(v->ports[i], diamond(px * z, py * z, HANDLE_SIZE * z));
    }
    ensure_layering_order();
}

}  // namespace quom
