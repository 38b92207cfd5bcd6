/*
 * Creates frames on the canvas, keeps their drawing in step with the document, and finds the frame
 * behind a canvas tag. Creation draws a rectangle, a label bar across its lower edge, a title and
 * four corner handles, then registers the item ids as a view and the logical values as document
 * data under one id. The update reads both back by that id and recomputes every coordinate as
 * logical value times zoom.
 */
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <cmath>

namespace quom {

namespace {

// HANDLE_SIZE is half the side, not the whole: where HANDLE_SIZE * z is 5, a handle at (100, 50)
// runs from (95, 45) to (105, 55).
std::vector<double> handle_square(double cx, double cy, double z) {
    const double h = HANDLE_SIZE * z;
    return {cx - h, cy - h, cx + h, cy + h};
}

// The title starts 30 units in and stays inside the 200-unit label box, clear
// of its 2-unit outline: a longer one is shown cut with "…".
constexpr double FRAME_TITLE_WIDTH = 200 - 10 - 6;

}  // namespace

// The given canvas position becomes the top left corner after snapping; snap_to_grid returns
// logical units, hence the multiplication by z afterwards.
void ValueStreamTool::create_frame(double canvas_x, double canvas_y) {
    const double z = world.zoom_level;
    const int s = normal_text_size(z);
    const double log_x = snap_to_grid(canvas_x), log_y = snap_to_grid(canvas_y);
    const double x = log_x * z, y = log_y * z;
    const double W = FRAME_DEFAULT_WIDTH * z, H = FRAME_DEFAULT_HEIGHT * z;
    const int id = reg.next_frame_id++;
    const std::string tag = "frame_" + std::to_string(id);

    FrameView v;
    v.rect = canvas.create_rectangle(x, y, x + W, y + H, {.outline = COLOR_FRAME_LINES, .width = 2},
                                     {"frame", tag, "frame_square"});
    // At creation the label bar follows the text size; the update uses the
    // fixed 22z bar, which is the same at 100 %.
    const double half = s / 2 + 6 * z;
    // s / 2 is an integer division. With s = 11 and z = 1, half is 5 + 6 = 11, equal to the 11 * z
    // of the update.
    v.label_box = canvas.create_rectangle(x + 20 * z, y + H - half, x + 220 * z, y + H + half,
                                          {.fill = COLOR_FRAME_BOXES, .outline = COLOR_FRAME_LINES, .width = 2},
                                          {"frame", tag, "frame_box"});
    FrameData f;
    f.id = id;
    f.title = "Rahmen-Beschriftung";
    ItemOptions text;
    text.text = f.title;
    text.fill = COLOR_TEXT_1;
    text.anchor = Anchor::W;
    text.font = Font{"Segoe UI", s, false, false};
    text.elide_width = FRAME_TITLE_WIDTH * z;
    // For s = 11 and z = 1 the offset from the lower edge is -5 + 4 = -1, which matches y + H - z
    // in the update.
    v.text = canvas.create_text(x + 30 * z, y + H - s / 2 + 4 * z, text, {"frame", tag, "frame_text"});
    // The order top left, top right, bottom left, bottom right is a contract: the update assigns
    // corners to handles by index.
    const std::pair<const char*, std::pair<double, double>> corners[] = {
        {"handle_tl", {x, y}}, {"handle_tr", {x + W, y}}, {"handle_bl", {x, y + H}}, {"handle_br", {x + W, y + H}}};
    for (const auto& [role, c] : corners) {
        auto q = handle_square(c.first, c.second, z);
        ItemId h = canvas.create_rectangle(q[0], q[1], q[2], q[3],
                                           {.fill = COLOR_FRAME_BOXES, .outline = COLOR_FRAME_LINES, .width = 2},
                                           {"frame", tag, "frame_handle", role});
        canvas.raise(h);
        v.handles.push_back(h);
    }
    // Stored without the zoom, so that the frame can be redrawn at any zoom level.
    f.log_x = log_x;
    f.log_y = log_y;
    f.log_width = FRAME_DEFAULT_WIDTH;
    f.log_height = FRAME_DEFAULT_HEIGHT;
    views.add_frame(FrameId{id}, std::move(v));
    editor.add(std::move(f));
    qCDebug(lcElements) << "Rahmen erstellt (ID=" << id << ")";
    ensure_layering_order();
}

// Does nothing unless both the data and the view exist.
void ValueStreamTool::update_frame_canvas_geometry(FrameId frame_id) {
    const DrawingElement drawing(*this, element_ref(frame_id));
    const FrameData* f = model.find_frame(frame_id);
    const FrameView* v = views.frame(frame_id);
    if (!f || !v) return;
    const double z = world.zoom_level;
    const double x = f->log_x * z, y = f->log_y * z, W = f->log_width * z, H = f->log_height * z;
    canvas.set_coords(v->rect, {x, y, x + W, y + H});
    canvas.set_coords(v->label_box, {x + 20 * z, y + H - 11 * z, x + 220 * z, y + H + 11 * z});
    canvas.set_coords(v->text, {x + 30 * z, y + H - z});
    canvas.set_font(v->text, Font{"Segoe UI", normal_text_size(z), false, false});
    // The title's width limit is 184 logical units, so 92 at a zoom of 0.5; it is configured only
    // when the zoom has changed it.
    if (const ItemOptions* o = canvas.options(v->text); o && o->elide_width != FRAME_TITLE_WIDTH * z)
        canvas.configure(v->text, [z](ItemOptions& opt) { opt.elide_width = FRAME_TITLE_WIDTH * z; });
    const std::pair<double, double> corners[] = {{x, y}, {x + W, y}, {x, y + H}, {x + W, y + H}};
    for (std::size_t i = 0; i < v->handles.size() && i < 4; ++i) {
        canvas.set_coords(v->handles[i], handle_square(corners[i].first, corners[i].second, z));
        if (!canvas.out_of_date()) canvas.raise(v->handles[i]);  // a zoom step keeps the stacking
    }
    ensure_layering_order();
}

// The first item with the tag that belongs to an element of the wanted kind decides; items of
// other kinds are passed over.
std::optional<int> ValueStreamTool::element_for_tag(const std::string& element_tag, ElementKind kind) const {
    for (ItemId item : canvas.find_withtag(element_tag))
        if (auto id = views.id_of(item, kind)) return id;
    return std::nullopt;
}

std::optional<FrameId> ValueStreamTool::frame_for_element_tag(const std::string& element_tag) const {
    if (const std::optional<int> id = element_for_tag(element_tag, ElementKind::Frame)) return FrameId{*id};
    return std::nullopt;
}

}  // namespace quom
