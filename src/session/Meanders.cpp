/*
 * Draws meanders, the brackets that join two base points by two legs, two rounded corners and a
 * horizontal run, with a handle at each base point and a label. meander_shape is the one place
 * where lines, arcs and handles get their coordinates; creation and the geometry update both call
 * it and differ in whether they make items or move them. The record keeps unzoomed end points and
 * the type, the view keeps the canvas items, and one id links the two.
 */
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

namespace quom {

namespace {

// Canvas coordinates of every item of a meander with base points (x1, y1)
// and (x2, y2), already zoomed.
struct MeanderShape {
    // Lines are stored as start point, then end point.
    std::vector<double> horizontal, left, right;
    // Bounding boxes of the full circles from which the corners are quarter cuts.
    std::vector<double> arc_left_box, arc_right_box;
    // Degrees, with 0 at the right and 90 at the top; a negative extent runs clockwise.
    double arc_left_start, arc_left_extent, arc_right_start, arc_right_extent;
    std::vector<double> handle_start, handle_end;
    // Level of the horizontal run, kept because the label is placed from it.
    double yh;
};

// Works in zoomed units throughout: the caller multiplies the base points by z, and the fixed
// sizes are multiplied here. For z = 1, an upper meander from (0, 100) to (200, 100) has its run
// from x = 10 to x = 190, and each leg ends 10 below the run, where its corner takes over.
MeanderShape meander_shape(bool up, double x1, double y1, double x2, double y2, double z) {
    const double r = 10 * z, h = MEANDER_DEFAULT_HEIGHT * z, hs = HANDLE_SIZE * z;
    MeanderShape m;
    // Measured from the outer base point, so the run clears both ends when they differ in height.
    // With y1 = 100 and y2 = 140 an upper run lies h above 100, and the right leg is 40 longer
    // than the left.
    m.yh = up ? std::min(y1, y2) - h : std::max(y1, y2) + h;
    const double yh = m.yh;
    m.horizontal = {x1 + r, yh, x2 - r, yh};
    // The legs stop where the corner begins: below the level for an upper
    // arc, above it for a lower one.
    const double leg_end = up ? yh + r : yh - r;
    m.left = {x1, y1, x1, leg_end};
    m.right = {x2, y2, x2, leg_end};
    if (up) {
        // The box is 2r wide, so its circle touches the leg's line at x1 and the run at yh.
        // Starting at the top (90) and turning 90 on reaches the left side (180), which joins run
        // and leg without a gap.
        m.arc_left_box = {x1, yh, x1 + 2 * r, yh + 2 * r};
        m.arc_left_start = 90, m.arc_left_extent = 90;
        m.arc_right_box = {x2 - 2 * r, yh, x2, yh + 2 * r};
        m.arc_right_start = 90, m.arc_right_extent = -90;
    } else {
        // Mirrored for a lower meander: the box lies above yh, and the arc starts at the bottom
        // (270) and turns back to the left side (180).
        m.arc_left_box = {x1, yh - 2 * r, x1 + 2 * r, yh};
        m.arc_left_start = 270, m.arc_left_extent = -90;
        m.arc_right_box = {x2 - 2 * r, yh - 2 * r, x2, yh};
        m.arc_right_start = 270, m.arc_right_extent = 90;
    }
    // hs is half the side of a handle, which is centred on its base point.
    m.handle_start = {x1 - hs, y1 - hs, x1 + hs, y1 + hs};
    m.handle_end = {x2 - hs, y2 - hs, x2 + hs, y2 + hs};
    return m;
}

}  // namespace

// Creates a meander of default width with both ends on the same level and returns its id. A type
// that is not read as Up is drawn downwards, while the record keeps the type text as passed in.
int ValueStreamTool::create_meander(const std::string& meander_type, double canvas_x1, double canvas_y1) {
    const double z = world.zoom_level;
    const double lx1 = snap_to_grid(canvas_x1), ly1 = snap_to_grid(canvas_y1);
    // snap_to_grid expects a canvas position and returns an unzoomed one. lx1 is already unzoomed,
    // so the right end is multiplied by z before it is snapped in turn.
    const double lx2 = snap_to_grid((lx1 + MEANDER_DEFAULT_WIDTH) * z), ly2 = ly1;
    const bool up = meander_kind(meander_type) == MeanderKind::Up;
    const MeanderShape m = meander_shape(up, lx1 * z, ly1 * z, lx2 * z, ly2 * z, z);
    const int s = normal_text_size(z);
    const int id = reg.next_meander_id++;
    const std::vector<std::string> base = {"meander", "meander_" + std::to_string(id)};
    // Gives an item the two tags shared by the whole meander plus the one for its own role.
    auto tags = [&](const char* role) {
        std::vector<std::string> t = base;
        t.push_back(role);
        return t;
    };
    const ItemOptions line{.fill = COLOR_MEANDER_LINES, .width = 2};
    const ItemOptions handle{.fill = COLOR_MEANDER_BOXES, .outline = COLOR_MEANDER_LINES, .width = 2};

    MeanderData rec;
    MeanderView v;
    rec.dict_meander_id = id;
    rec.dict_meander_type = meander_type;
    rec.dict_meander_log_x1 = lx1;
    rec.dict_meander_log_y1 = ly1;
    rec.dict_meander_log_x2 = lx2;
    rec.dict_meander_log_y2 = ly2;
    v.handle_start = canvas.create_rectangle(m.handle_start[0], m.handle_start[1], m.handle_start[2],
                                             m.handle_start[3], handle, tags("meander_handle_start"));
    v.handle_end = canvas.create_rectangle(m.handle_end[0], m.handle_end[1], m.handle_end[2], m.handle_end[3], handle,
                                           tags("meander_handle_end"));
    v.horizontal_line = canvas.create_line(m.horizontal, line, tags("meander_horizontal_line"));
    v.vertical_line_left = canvas.create_line(m.left, line, tags("meander_vertical_line_left"));
    v.vertical_line_right = canvas.create_line(m.right, line, tags("meander_vertical_line_right"));
    ItemOptions arc{.outline = COLOR_MEANDER_LINES, .width = 2};
    arc.start = m.arc_left_start;
    arc.extent = m.arc_left_extent;
    v.arc_left = canvas.create_arc(m.arc_left_box[0], m.arc_left_box[1], m.arc_left_box[2], m.arc_left_box[3], arc,
                                   tags("meander_arc_left"));
    // The same options object serves both arcs, so start and extent must be replaced before the
    // second is created.
    arc.start = m.arc_right_start;
    arc.extent = m.arc_right_extent;
    v.arc_right = canvas.create_arc(m.arc_right_box[0], m.arc_right_box[1], m.arc_right_box[2], m.arc_right_box[3], arc,
                                    tags("meander_arc_right"));
    rec.dict_meander_text = "Durchlaufzeit";
    ItemOptions text;
    text.text = rec.dict_meander_text;
    text.fill = COLOR_TEXT_1;
    text.font = Font{"Segoe UI", s, false, false};
    v.text = canvas.create_text((lx1 + lx2) * z / 2, m.yh - s - 5 * z, text, tags("meander_text"));
    // The legs start at the centres of the handles and were drawn later, so without this they
    // would lie across them.
    canvas.raise(v.handle_start);
    canvas.raise(v.handle_end);
    views.add_meander(id, std::move(v));
    editor.add(std::move(rec));
    // Logs the parameter, because rec has been moved from by now.
    qCDebug(lcElements).noquote() << "Meander erstellt:" << qs(meander_type) << "(ID=" << id << ")";
    ensure_layering_order();
    return id;
}

// Moves the existing items to where the record and the current zoom put them; without a record or
// a view no item is touched. The record's unzoomed points are the source, so repeated zoom steps
// do not add up rounding errors.
void ValueStreamTool::update_meander_canvas_geometry(int meander_id) {
    const DrawingElement drawing(*this, ElementRef{ElementKind::Meander, meander_id});
    const MeanderData* rec = model.find_meander(meander_id);
    const MeanderView* v = views.meander(meander_id);
    if (!rec || !v) return;
    const double z = world.zoom_level;
    const double x1 = rec->dict_meander_log_x1 * z, x2 = rec->dict_meander_log_x2 * z;
    const MeanderShape m = meander_shape(meander_kind(rec->dict_meander_type) == MeanderKind::Up, x1, rec->dict_meander_log_y1 * z, x2,
                                         rec->dict_meander_log_y2 * z, z);
    // Only coordinates and the text font: colours set by a selection or by
    // the sum window's highlight stay.
    canvas.set_coords(v->horizontal_line, m.horizontal);
    canvas.set_coords(v->vertical_line_left, m.left);
    canvas.set_coords(v->vertical_line_right, m.right);
    canvas.set_coords(v->arc_left, m.arc_left_box);
    canvas.set_coords(v->arc_right, m.arc_right_box);
    // Coordinates alone do not say which quarter of the circle is shown. The angles depend on the
    // type, so they are set along with the box.
    canvas.configure(v->arc_left, [&](ItemOptions& o) {
        o.start = m.arc_left_start;
        o.extent = m.arc_left_extent;
    });
    canvas.configure(v->arc_right, [&](ItemOptions& o) {
        o.start = m.arc_right_start;
        o.extent = m.arc_right_extent;
    });
    canvas.set_coords(v->handle_start, m.handle_start);
    canvas.set_coords(v->handle_end, m.handle_end);
    canvas.set_coords(v->text, {(x1 + x2) / 2, m.yh - 10 * z - 5 * z});
    canvas.set_font(v->text, Font{"Segoe UI", normal_text_size(z), false, false});
    ensure_layering_order();
}

std::optional<int> ValueStreamTool::meander_for_element_tag(const std::string& element_tag) const {
    return element_for_tag(element_tag, ElementKind::Meander);
}

}  // namespace quom
