/*
 * Draws the boxes that show meander sums and places their canvas items by record and zoom. A box
 * exists twice under one id: as a model record with unzoomed position, size and field texts, and
 * as a view holding the canvas items. Creation builds both in one pass, so field i of the record
 * belongs to field i of the view, and the geometry update relies on that pairing. Both paths take
 * field positions from field_place, which keeps a new box and an updated one alike.
 */
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

namespace quom {

namespace {

// The title stays inside its box at every level (its font keeps a minimum
// size, so at small levels it would run over the border).
double title_width(double log_width, double z) { return std::max(1.0, (log_width - 8) * z); }

// Creation walks this list, so its order becomes the field order in record and view. Every name
// must be one that sum_field knows, since creation dereferences the place without a test.
const char* const SUM_FIELD_NAMES[] = {"left_top", "left_bottom", "mid", "right_top", "right_bottom"};

// Centre and size in zoomed canvas units: a text is put at the centre as it is, a border goes
// through place_rect first.
struct FieldPlace {
    double cx, cy, w, h;
};

// Three equal columns below the title; the left and right ones split in two.
std::optional<FieldPlace> field_place(const std::string& name, double x1, double y1, double x2, double y2, double z,
                                      int s) {
    // The fields begin below a header of 5 zoomed units, the text size s and 12 more zoomed units.
    // s comes from the zoom level already, so it is not multiplied again. With z = 1, y1 = 0 and s
    // = 10, t is 27.
    const double t = y1 + 5 * z + s + 12 * z, b = y2;
    // For a box 300 wide and 100 high at the origin with t = 27, c is 100, m is 63.5 and half is
    // 36.5. left_top then has its centre at (50, 45.25) and covers 0 to 100 across and 27 to 63.5
    // down.
    const double c = (x2 - x1) / 3, m = (t + b) / 2, half = (b - t) / 2;
    const std::optional<SumField> field = sum_field(name);
    if (!field) return std::nullopt;
    switch (*field) {
    case SumField::LeftTop: return FieldPlace{x1 + c / 2, (t + m) / 2, c, half};
    case SumField::LeftBottom: return FieldPlace{x1 + c / 2, (m + b) / 2, c, half};
    case SumField::Mid: return FieldPlace{x1 + 3 * c / 2, (t + b) / 2, c, b - t};
    case SumField::RightTop: return FieldPlace{x1 + 5 * c / 2, (t + m) / 2, c, half};
    case SumField::RightBottom: return FieldPlace{x1 + 5 * c / 2, (m + b) / 2, c, half};
    }
    return std::nullopt;
}

// Corners in the order left, top, right, bottom, as the canvas rectangles take them.
std::vector<double> place_rect(const FieldPlace& p) {
    return {p.cx - p.w / 2, p.cy - p.h / 2, p.cx + p.w / 2, p.cy + p.h / 2};
}

}  // namespace

// Creates a box of default size whose top left corner is the grid point for the given canvas
// position, and returns its id. Record and view are filled side by side as locals and handed over
// once the items exist.
int ValueStreamTool::create_meander_sum(double canvas_x, double canvas_y) {
    const double z = world.zoom_level;
    const int s = normal_text_size(z);
    // Snapping takes a canvas position and gives an unzoomed one, hence the multiplication by z
    // before drawing.
    const double log_x = snap_to_grid(canvas_x), log_y = snap_to_grid(canvas_y);
    const double x1 = log_x * z, y1 = log_y * z;
    const double x2 = x1 + MEANDER_SUM_DEFAULT_WIDTH * z, y2 = y1 + MEANDER_SUM_DEFAULT_HEIGHT * z;
    const int id = reg.next_meander_sum_id++;
    const std::string tag = "meander_sum_" + std::to_string(id);

    MeanderSumData rec;
    MeanderSumView v;
    rec.id = id;
    rec.log_x = log_x;
    rec.log_y = log_y;
    rec.log_width = MEANDER_SUM_DEFAULT_WIDTH;
    rec.log_height = MEANDER_SUM_DEFAULT_HEIGHT;
    rec.display_top_mode = rec.display_bottom_mode = "auto";
    v.fill_rect = canvas.create_rectangle(x1, y1, x2, y2, {.fill = COLOR_MEANDER_BOXES},
                                          {"meander_sum", tag, "meander_sum_bg"});
    v.frame_rect = canvas.create_rectangle(x1, y1, x2, y2, {.outline = COLOR_MEANDER_LINES, .width = 1},
                                           {"meander_sum", tag, "meander_sum_frame"});
    rec.title = "DLZ-Meander Summen";
    ItemOptions title;
    title.text = rec.title;
    title.fill = COLOR_TEXT_1;
    title.anchor = Anchor::N;
    title.font = Font{"Segoe UI", s, true, false};
    title.elide_width = title_width(MEANDER_SUM_DEFAULT_WIDTH, z);
    v.title = canvas.create_text((x1 + x2) / 2, y1 + 5 * z, title, {"meander_sum", tag, "meander_sum_title"});
    for (const char* name : SUM_FIELD_NAMES) {
        const FieldPlace p = *field_place(name, x1, y1, x2, y2, z, s);
        const std::string name_tag = std::string("field_name=") + name;
        auto r = place_rect(p);
        std::pair<std::string, std::string> field;
        MeanderSumView::Field items;
        field.first = name;
        items.border = canvas.create_rectangle(r[0], r[1], r[2], r[3], {.outline = COLOR_MEANDER_LINES, .width = 1},
                                               {"meander_sum", tag, "meander_sum_field_border", name_tag});
        const std::optional<SumField> which = sum_field(field.first);
        field.second = which == SumField::LeftTop || which == SumField::LeftBottom ? "???" : "unklar";
        ItemOptions text;
        text.text = field.second;
        text.fill = COLOR_TEXT_1;
        text.font = Font{"Segoe UI", s, false, false};
        items.text = canvas.create_text(p.cx, p.cy, text, {"meander_sum", tag, "meander_sum_field", name_tag});
        rec.fields.push_back(std::move(field));
        v.fields.push_back(items);
    }
    // Field borders just above the background; title, texts and border on top.
    for (const auto& f : v.fields) canvas.raise(f.border);
    canvas.raise(v.title);
    for (const auto& f : v.fields) canvas.raise(f.text);
    canvas.raise(v.frame_rect);
    // The two moves empty the locals, so neither v nor rec may be read after them; the steps below
    // use the id alone.
    views.add_meander_sum(id, std::move(v));
    editor.add(std::move(rec));
    qCDebug(lcElements) << "DLZ-Summen-Box erstellt (ID=" << id << ")";
    refresh_meander_sum_display_fields(id);
    return id;
}

// Fits the existing items to the record at the current zoom and leaves colours and texts as they
// are. Without a record or a view for the id, no item is touched.
void ValueStreamTool::update_meander_sum_canvas_geometry(int sum_id) {
    const DrawingElement drawing(*this, ElementRef{ElementKind::MeanderSum, sum_id});
    const MeanderSumData* rec = model.find_meander_sum(sum_id);
    const MeanderSumView* v = views.meander_sum(sum_id);
    if (!rec || !v) return;
    const double z = world.zoom_level;
    const int s = normal_text_size(z);
    // Worked out from the unzoomed record each time, not from the items' present coordinates, so
    // rounding cannot build up over repeated zoom steps.
    const double x1 = rec->log_x * z, y1 = rec->log_y * z;
    const double x2 = (rec->log_x + rec->log_width) * z, y2 = (rec->log_y + rec->log_height) * z;
    canvas.set_coords(v->fill_rect, {x1, y1, x2, y2});
    canvas.set_coords(v->frame_rect, {x1, y1, x2, y2});
    canvas.set_coords(v->title, {(x1 + x2) / 2, y1 + 5 * z});
    canvas.set_font(v->title, Font{"Segoe UI", s, true, false});
    // The exact comparison works because the stored width came from the same function: with width
    // and zoom unchanged, the configure call is skipped.
    if (const ItemOptions* o = canvas.options(v->title); o && o->elide_width != title_width(rec->log_width, z))
        canvas.configure(v->title, [w = title_width(rec->log_width, z)](ItemOptions& opt) { opt.elide_width = w; });
    // Pairs the two lists by index and stops at the end of the shorter one.
    for (std::size_t i = 0; i < rec->fields.size() && i < v->fields.size(); ++i) {
        auto p = field_place(rec->fields[i].first, x1, y1, x2, y2, z, s);
        // A field whose name has no place keeps its old position.
        if (!p) continue;
        canvas.set_coords(v->fields[i].border, place_rect(*p));
        canvas.set_coords(v->fields[i].text, {p->cx, p->cy});
        canvas.set_font(v->fields[i].text, Font{"Segoe UI", s, false, false});
    }
    if (!canvas.out_of_date()) {  // a zoom step keeps the stacking
        for (const auto& f : v->fields) {
            canvas.raise(f.border);
            canvas.raise(f.text);
        }
        canvas.raise(v->title);
        canvas.raise(v->frame_rect);
    }
    ensure_layering_order();
}

std::optional<int> ValueStreamTool::meander_sum_for_element_tag(const std::string& element_tag) const {
    return element_for_tag(element_tag, ElementKind::MeanderSum);
}

// Empty for an unknown box, an unknown field name and a field without text alike, so a caller
// cannot tell these cases apart by the result.
std::string ValueStreamTool::meander_sum_field_text(int meander_sum_id, const std::string& field_name) const {
    const MeanderSumData* rec = model.find_meander_sum(meander_sum_id);
    if (!rec) return {};
    for (const auto& [name, text] : rec->fields)
        if (name == field_name) return text;
    return {};
}

}  // namespace quom
