/*
 * Creates swimlanes, renders their rotated labels and keeps their canvas items in place. The model
 * holds logical units, and positions on the canvas are those times the zoom. create_swimlane draws
 * the four items and registers view and data; update_swimlane_canvas_geometry later moves the same
 * items from the model, with the label pinned to the visible left edge. Both get the label picture
 * from create_vertical_textimage, which caches by everything that shapes it.
 */
#include "platform/Logging.h"
#include "canvas/Fonts.h"
#include "canvas/VerticalText.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

constexpr std::size_t TEXT_IMAGE_CACHE_LIMIT = 512;

// The size is a half edge: with a HANDLE_SIZE of 5 and zoom 2, the centre (100, 50) gives a square
// from (90, 40) to (110, 60).
std::vector<double> handle_square(double cx, double cy, double z) {
    const double h = HANDLE_SIZE * z;
    return {cx - h, cy - h, cx + h, cy + h};
}

}  // namespace

QImage ValueStreamTool::create_vertical_textimage(const std::string& text, double font_size, const std::string& color,
                                                   double max_image_height, double max_image_width) {
    // The key holds every argument, so a new parameter that changes the picture must be added to
    // it, or an old image would be returned. The font family can stay out, as it is chosen once
    // and then kept.
    const AreasState::TextImageKey key{text, font_size, color, max_image_height, max_image_width};
    if (auto it = areas.vertical_text_images.find(key); it != areas.vertical_text_images.end()) return it->second;

    // The bundled bold font when it is there, else the drawing's own font.
    if (!areas.swimlane_font_family) {
        std::string family;
        const QString path = QString::fromStdString(resource_path(platform, "Fonts/segoeuib.ttf"));
        if (QFileInfo::exists(path)) {
            const int font_id = QFontDatabase::addApplicationFont(path);
            if (font_id >= 0) {
                const QStringList families = QFontDatabase::applicationFontFamilies(font_id);
                if (!families.isEmpty()) family = families.front().toStdString();
            }
        }
        // Without the bundled file the drawing's font (Segoe UI or its open
        // fallback) is used in bold; only a machine with neither is worth a note.
        if (family.empty() && !QFontDatabase::hasFamily(resolved_family("Segoe UI")))
            qCWarning(lcResources) << "Swimlane-Schrift nicht geladen, Standardschrift wird verwendet";
        areas.swimlane_font_family = family;
    }
    const QImage rotated = vertical_text_image(
        layout_vertical_text(QString::fromStdString(*areas.swimlane_font_family), text, font_size, color,
                             max_image_height, max_image_width));
    // When full, the cache is dropped whole instead of entry by entry. The new image is held
    // locally and goes in afterwards, so it survives.
    if (areas.vertical_text_images.size() >= TEXT_IMAGE_CACHE_LIMIT) areas.vertical_text_images.clear();
    areas.vertical_text_images.emplace(key, rotated);
    return rotated;
}

// Gives the layout behind the shown label, so size, colour and limits must stay the same as in
// update_swimlane_canvas_geometry. Being const it cannot look up the font, and uses an empty
// family until the first image has been made.
VerticalText ValueStreamTool::swimlane_text_layout(const SwimlaneData& sl) const {
    const double z = world.zoom_level;
    return layout_vertical_text(QString::fromStdString(areas.swimlane_font_family.value_or(std::string())),
                                sl.dict_swimlane_text, 1.5 * normal_text_size(z), COLOR_TEXT_1,
                                sl.dict_swimlane_log_width * z, sl.dict_swimlane_log_height * z);
}

SwimlaneId ValueStreamTool::create_swimlane(double canvas_x, double canvas_y) {
    const double z = world.zoom_level;
    const int s = normal_text_size(z);
    const double log_y = snap_to_grid(canvas_y);
    const double y1 = log_y * z, y2 = (log_y + SWIMLANE_DEFAULT_HEIGHT) * z, w = SWIMLANE_DEFAULT_WIDTH * z;
    const double xl = canvas_x;
    // The counter moves on at once, so the id is used up for this swimlane and also names its tag,
    // as in "swimlane_7".
    const int id = reg.next_swimlane_id++;
    const std::string tag = "swimlane_" + std::to_string(id);

    SwimlaneData sl;
    SwimlaneView v;
    sl.dict_swimlane_id = id;
    v.rect =
        canvas.create_rectangle(xl, y1, xl + w, y2, {.fill = COLOR_SWIMLANE_BOX, .outline = COLOR_SWIMLANE_BOXLINE, .width = 2},
                                {"swimlane", tag, "swimlane_rect"});
    v.topline = canvas.create_line({20 * z, y1, 20 * z + (world.canvas_width_log - 40) * z, y1},
                                   {.fill = COLOR_SWIMLANE_LINE, .width = 6}, {"swimlane", tag, "swimlane_topline"});
    sl.dict_swimlane_text = "Swimlane Fachbereich ABC";
    // The lane's width goes in as the maximum image height and its height as the maximum width, in
    // the same order as in the other two calls.
    v.shown_image = create_vertical_textimage(sl.dict_swimlane_text, 1.5 * s, COLOR_TEXT_1, w, y2 - y1);
    ItemOptions image;
    image.image = v.shown_image;
    v.text_image = canvas.create_image(xl + w / 2, (y1 + y2) / 2, image, {"swimlane", tag, "swimlane_textimage"});
    auto q = handle_square(xl + w / 2, y2, z);
    v.handle = canvas.create_rectangle(q[0], q[1], q[2], q[3],
                                       {.fill = COLOR_SWIMLANE_HANDLE, .outline = COLOR_SWIMLANE_HANDLELINE, .width = 2},
                                       {"swimlane", tag, "swimlane_handle"});
    // The stored x is one grid unit, while the items were drawn at canvas_x; the next geometry
    // update pins them to the left edge.
    sl.dict_swimlane_log_x = GRID_SIZE;
    sl.dict_swimlane_log_y = log_y;
    sl.dict_swimlane_log_width = SWIMLANE_DEFAULT_WIDTH;
    sl.dict_swimlane_log_height = SWIMLANE_DEFAULT_HEIGHT;
    // Raised from bottom to top: the line, the box over it, then the label, and the handle above
    // them all.
    for (ItemId item : {v.topline, v.rect, v.text_image, v.handle}) canvas.raise(item);
    // The view is registered before the data, so the swimlane is not in the model without its
    // view. Both are moved from here, and only the id is used afterwards.
    views.add_swimlane(SwimlaneId{id}, std::move(v));
    editor.add(std::move(sl));
    qCDebug(lcElements) << "Swimlane erstellt (ID=" << id << ")";
    ensure_layering_order();
    return SwimlaneId{id};
}

void ValueStreamTool::update_swimlane_canvas_geometry(SwimlaneId swimlane_id) {
    const DrawingElement drawing(*this, element_ref(swimlane_id));
    const SwimlaneData* sl = model.find_swimlane(swimlane_id);
    SwimlaneView* v = views.swimlane(swimlane_id);
    // A swimlane missing from the model or the views is passed over without a change.
    if (!sl || !v) return;
    const double z = world.zoom_level;
    const double y1 = sl->dict_swimlane_log_y * z;
    const double y2 = (sl->dict_swimlane_log_y + sl->dict_swimlane_log_height) * z;
    const double w = sl->dict_swimlane_log_width * z;
    // Pinned one grid unit right of the visible left edge.
    const double f = canvas.xview().first;
    // Turns the scrolled fraction into a canvas position. At a fraction of 0.25, a canvas 4000
    // wide and zoom 1.5, this is 1500 + 30 = 1530.
    const double xl = f * world.canvas_width_log * z + 20 * z;
    // The line does not follow the scrolling: it spans the canvas with 20 units left free at both
    // ends, from 20 to 980 at a width of 1000 and zoom 1.
    canvas.set_coords(v->topline, {20 * z, y1, 20 * z + (world.canvas_width_log - 40) * z, y1});
    canvas.set_coords(v->rect, {xl, y1, xl + w, y2});
    canvas.set_coords(v->handle, handle_square(xl + w / 2, y2, z));
    canvas.set_coords(v->text_image, {xl + w / 2, (y1 + y2) / 2});
    const QImage image = create_vertical_textimage(sl->dict_swimlane_text, 1.5 * normal_text_size(z), COLOR_TEXT_1, w,
                                                    sl->dict_swimlane_log_height * z);
    // The same cached image again changes nothing on the canvas.
    if (image.cacheKey() != v->shown_image.cacheKey() || !canvas.options(v->text_image) ||
        canvas.options(v->text_image)->image.cacheKey() != image.cacheKey()) {
        // The view keeps the image last set, which the next update compares by cache key.
        v->shown_image = image;
        canvas.set_image(v->text_image, image);
    }
    ensure_layering_order();
}

std::optional<SwimlaneId> ValueStreamTool::swimlane_for_element_tag(const std::string& element_tag) const {
    if (const std::optional<int> id = element_for_tag(element_tag, ElementKind::Swimlane)) return SwimlaneId{*id};
    return std::nullopt;
}

}  // namespace quom
