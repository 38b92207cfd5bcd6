/*
 * Builds and redraws swimlanes: a bar with upright text, a line across the drawing and a handle at
 * the middle of the bar's lower edge. Creation makes the four canvas items and stores their ids in
 * a record; the update recomputes their positions from the record's logical values, the zoom and
 * the scroll position. Both take the text as a picture from one cache kept in the areas state, and
 * both finish by restoring the layering order.
 */
#include "canvas/Fonts.h"
#include "elements/BoxTypes.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quom {

namespace {

// 96 dpi, so that a font of n pixels is exactly n canvas units high on the
// image whatever the screen says.
constexpr int DOTS_PER_METER_96DPI = 3780;
constexpr std::size_t TEXT_IMAGE_CACHE_LIMIT = 512;

// A side below 1 is raised to 1, since an image without pixels cannot be painted on. The fill is
// needed because a new QImage holds uninitialised pixels.
QImage image_96dpi(int width, int height) {
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(DOTS_PER_METER_96DPI);
    img.setDotsPerMeterY(DOTS_PER_METER_96DPI);
    img.fill(Qt::transparent);
    return img;
}

// HANDLE_SIZE is half the side, so at zoom 1 the square reaches that far from its centre in each
// direction.
std::vector<double> handle_square(double cx, double cy, double z) {
    const double h = HANDLE_SIZE * z;
    return {cx - h, cy - h, cx + h, cy + h};
}

}  // namespace

// The text is laid out horizontally and turned at the end, so both limits apply before the turn:
// callers pass the lane's width as max_image_height and its height as max_image_width.
QImage ValueStreamTool::_create_vertical_textimage(const std::string& text, double font_size, const std::string& color,
                                                   double max_image_height, double max_image_width) {
    // The key holds every argument that shapes the picture. The font family is missing from it
    // because it is settled once, on the first miss.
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
        if (family.empty()) std::cout << "Swimlane-Schrift nicht geladen, Standardschrift wird verwendet" << std::endl;
        // Stored even when empty, so a failed search for the font is neither repeated nor reported
        // again.
        areas.swimlane_font_family = family;
    }
    QFont font(areas.swimlane_font_family->empty() ? resolved_family("Segoe UI")
                                                   : QString::fromStdString(*areas.swimlane_font_family));
    font.setBold(true);
    // Sizes are image pixels; at 96 dpi a point is 96/72 pixels.
    font.setPointSizeF(std::max(1.0, font_size) * 72.0 / 96.0);
    // Text is measured against an image of the same resolution as the one drawn on, so that the
    // wrapping fits the result.
    const QImage probe = image_96dpi(1, 1);
    const QFontMetricsF fm(font, &probe);
    auto line_width = [&](const QString& s) { return fm.horizontalAdvance(s); };
    // The height of the ink alone, so it differs from line to line with the letters used.
    auto line_height = [&](const QString& s) { return fm.tightBoundingRect(s).height(); };

    // Greedy word wrap; a word wider than the band stays whole on its own line.
    std::vector<QString> lines;
    QString line;
    for (const QString& word : QString::fromStdString(text).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                    Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line_width(candidate) <= max_image_width) {
            line = candidate;
        } else {
            // The line is empty here when the first word is already too wide; the check keeps a
            // blank line out of the list.
            if (!line.isEmpty()) lines.push_back(line);
            line = word;
        }
    }
    if (!line.isEmpty()) lines.push_back(line);

    const double pad = 2;
    // Two lines with ink heights 10 and 12 give 4 + 2 * 5 + 22 = 36. A text without words gives 4
    // + 2 * 3 = 10, with a width of 4.
    double total_h = 2 * pad + 2 * (static_cast<double>(lines.size()) - 1 + 4), widest = 0;
    std::vector<double> heights;
    for (const QString& l : lines) {
        heights.push_back(line_height(l));
        total_h += heights.back();
        widest = std::max(widest, line_width(l));
    }
    // Only the height is capped. An overlong word makes the image wider than max_image_width, and
    // so taller after the turn.
    const int img_h = static_cast<int>(std::min(total_h, max_image_height));
    const int img_w = static_cast<int>(widest + 2 * pad);
    QImage img = image_96dpi(img_w, img_h);
    {
        // The inner scope ends the painter before the image is turned.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor(QString::fromStdString(color)));
        // What falls outside the image is cut off, never shrunk.
        double y = -2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double x = std::floor((img.width() - line_width(lines[i])) / 2);
            // drawText expects the baseline, hence the ascent added to the line's top.
            p.drawText(QPointF(x, y + fm.ascent()), lines[i]);
            y += heights[i] + 6;
        }
    }
    // -90 degrees in y-down coordinates: the text reads from bottom to top.
    QImage rotated = img.transformed(QTransform().rotate(-90));
    // Set again on the turned image, so its resolution does not depend on what the transform
    // carries over.
    rotated.setDotsPerMeterX(DOTS_PER_METER_96DPI);
    rotated.setDotsPerMeterY(DOTS_PER_METER_96DPI);
    // The font size and the limits follow the zoom, so zooming keeps adding keys. A full cache is
    // emptied as a whole; pictures already handed out stay valid, as QImage copies share their
    // pixels by reference count.
    if (areas.vertical_text_images.size() >= TEXT_IMAGE_CACHE_LIMIT) areas.vertical_text_images.clear();
    areas.vertical_text_images.emplace(key, rotated);
    return rotated;
}

// Only the vertical position is snapped to the grid, and it is kept as a logical value: log_y 100
// at zoom 0.5 is drawn at 50. canvas_x is used as given for the first drawing.
int ValueStreamTool::_create_swimlane(double canvas_x, double canvas_y) {
    const double z = world.zoom_level;
    const int s = normal_text_size(z);
    const double log_y = _snap_to_grid(canvas_y);
    const double y1 = log_y * z, y2 = (log_y + SWIMLANE_DEFAULT_HEIGHT) * z, w = SWIMLANE_DEFAULT_WIDTH * z;
    const double xl = canvas_x;
    const int id = reg.next_swimlane_id++;
    // All four items carry this tag, by which swimlane_for_element_tag finds the lane again.
    const std::string tag = "swimlane_" + std::to_string(id);

    SwimlaneRecord sl;
    sl.dict_swimlane_id = id;
    sl.dict_swimlane_rect_id =
        canvas.create_rectangle(xl, y1, xl + w, y2, {.fill = COLOR_SWIMLANE_BOX, .outline = COLOR_SWIMLANE_BOXLINE, .width = 2},
                                {"swimlane", tag, "swimlane_rect"});
    // Leaves 20 logical units free on both sides: with a width of 2000 the line runs from 20 to
    // 1980, times the zoom.
    sl.dict_swimlane_topline_id =
        canvas.create_line({20 * z, y1, 20 * z + (world.canvas_width_log - 40) * z, y1},
                           {.fill = COLOR_SWIMLANE_LINE, .width = 6}, {"swimlane", tag, "swimlane_topline"});
    sl.dict_swimlane_text = "Swimlane Fachbereich ABC";
    sl.dict_swimlane_tkimage = _create_vertical_textimage(sl.dict_swimlane_text, 1.5 * s, COLOR_TEXT_1, w, y2 - y1);
    ItemOptions image;
    image.image = sl.dict_swimlane_tkimage;
    sl.dict_swimlane_textimage_id =
        canvas.create_image(xl + w / 2, (y1 + y2) / 2, image, {"swimlane", tag, "swimlane_textimage"});
    auto q = handle_square(xl + w / 2, y2, z);
    sl.dict_swimlane_handle_id =
        canvas.create_rectangle(q[0], q[1], q[2], q[3],
                                {.fill = COLOR_SWIMLANE_HANDLE, .outline = COLOR_SWIMLANE_HANDLELINE, .width = 2},
                                {"swimlane", tag, "swimlane_handle"});
    // The record takes the grid margin rather than canvas_x; the update places the bar by the
    // scroll position and does not read this value.
    sl.dict_swimlane_log_x = GRID_SIZE;
    sl.dict_swimlane_log_y = log_y;
    sl.dict_swimlane_log_width = SWIMLANE_DEFAULT_WIDTH;
    sl.dict_swimlane_log_height = SWIMLANE_DEFAULT_HEIGHT;
    // Raised one after the other, the handle last, so that the bar and the text do not cover it.
    for (ItemId item : {sl.dict_swimlane_topline_id, sl.dict_swimlane_rect_id, sl.dict_swimlane_textimage_id,
                        sl.dict_swimlane_handle_id})
        canvas.raise(item);
    // The record is moved away here, so the lines below use the id.
    reg.swimlanes.insert(id, std::move(sl));
    std::cout << "Swimlane erstellt (ID=" << id << ")" << std::endl;
    _ensure_layering_order();
    return id;
}

// Does nothing for an unknown id. Otherwise the items keep their identity and get new coordinates,
// and a new picture where needed.
void ValueStreamTool::_update_swimlane_canvas_geometry(int swimlane_id) {
    SwimlaneRecord* sl = reg.swimlanes.find(swimlane_id);
    if (!sl) return;
    const double z = world.zoom_level;
    const double y1 = sl->dict_swimlane_log_y * z;
    const double y2 = (sl->dict_swimlane_log_y + sl->dict_swimlane_log_height) * z;
    const double w = sl->dict_swimlane_log_width * z;
    // Pinned one grid unit right of the visible left edge.
    const double f = canvas.xview().first;
    // The first xview value is the fraction scrolled out on the left. With 0.25, a logical width
    // of 2000 and zoom 0.5 the bar starts at 250 + 10 = 260.
    const double xl = f * world.canvas_width_log * z + 20 * z;
    canvas.set_coords(sl->dict_swimlane_topline_id, {20 * z, y1, 20 * z + (world.canvas_width_log - 40) * z, y1});
    canvas.set_coords(sl->dict_swimlane_rect_id, {xl, y1, xl + w, y2});
    canvas.set_coords(sl->dict_swimlane_handle_id, handle_square(xl + w / 2, y2, z));
    canvas.set_coords(sl->dict_swimlane_textimage_id, {xl + w / 2, (y1 + y2) / 2});
    const QImage image = _create_vertical_textimage(sl->dict_swimlane_text, 1.5 * normal_text_size(z), COLOR_TEXT_1, w,
                                                    sl->dict_swimlane_log_height * z);
    // The same cached image again changes nothing on the canvas.
    if (image.cacheKey() != sl->dict_swimlane_tkimage.cacheKey() || !canvas.options(sl->dict_swimlane_textimage_id) ||
        canvas.options(sl->dict_swimlane_textimage_id)->image.cacheKey() != image.cacheKey()) {
        // Reached when the picture is new, the item has no options or the item shows another
        // picture. Comparing cache keys avoids comparing pixels, and works because a cache hit
        // returns a copy with the same key.
        sl->dict_swimlane_tkimage = image;
        canvas.set_image(sl->dict_swimlane_textimage_id, image);
    }
    _ensure_layering_order();
}

std::optional<int> ValueStreamTool::swimlane_for_element_tag(const std::string& element_tag) const {
    for (int id : reg.swimlanes.key_order()) {
        // Not checked for null: the registry's key order holds only keys that have a record. If
        // several lanes carry the tag, the one created first wins.
        const SwimlaneRecord* sl = reg.swimlanes.find(id);
        if (canvas.has_tag(sl->dict_swimlane_rect_id, element_tag)) return id;
    }
    return std::nullopt;
}

}  // namespace quom
