#include "export/PngExport.h"

#include "export/PngStream.h"

#include "canvas/CanvasRenderer.h"
#include "elements/BoxTypes.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <future>
#include <unordered_map>
#include <unordered_set>

namespace quom {

namespace {

// The diagram as the export shows it: the live canvas, minus the items that
// only exist while the user interacts, and with the items that show a
// passing highlight replaced by copies in their normal look. The copies live
// in a scratch canvas, so their bounding boxes and text layout are computed
// exactly as for live items, and the live diagram is never touched.
class ExportView {
public:
    explicit ExportView(const ValueStreamTool& tool) : tool_(tool) {
        const InteractionState& ui = tool.ui;
        for (ItemId id : tool.fixation._fixation_debug_item_ids) skip_.insert(id);
        for (ItemId id : ui.element_preview_ids) skip_.insert(id);
        for (ItemId id : ui.meander_alignment_guide_ids) skip_.insert(id);
        if (ui.selection_rect_id) skip_.insert(*ui.selection_rect_id);

        revert_meander_picks();
        for (ItemId id : ui.selected_items) revert_selection(id);
        revert_active_connector();
        for (const auto& [id, fill] : tool.search.search_highlight_original_fills) {
            const Item* it = tool.canvas.item(id);
            if (it && it->kind == ItemKind::Text) look(id).fill = fill;
        }

        for (auto& [id, options] : looks_) {
            const Item* it = tool.canvas.item(id);
            copies_.emplace(id, scratch_.create(it->kind, it->coords.to_vector(), std::move(options), {}));
        }
        looks_.clear();
    }

    bool skipped(ItemId id) const { return skip_.count(id) != 0; }

    const Item& resolve(const Item& live) const {
        auto it = copies_.find(live.id);
        return it == copies_.end() ? live : *scratch_.item(it->second);
    }

    std::optional<Rect> bbox(ItemId id) const {
        auto it = copies_.find(id);
        return it == copies_.end() ? tool_.canvas.bbox(id) : scratch_.bbox(it->second);
    }

private:
    const ValueStreamTool& tool_;
    Canvas scratch_;
    std::unordered_set<ItemId> skip_;
    std::unordered_map<ItemId, ItemOptions> looks_;
    std::unordered_map<ItemId, ItemId> copies_;  // live item -> its copy in scratch_

    // The options an item will be drawn with, starting from its live ones.
    ItemOptions& look(ItemId id) {
        auto it = looks_.find(id);
        if (it == looks_.end()) it = looks_.emplace(id, *tool_.canvas.options(id)).first;
        return it->second;
    }
    bool has(ItemId id, const char* tag) const { return tool_.canvas.has_tag(id, tag); }

    // The look an item gets back when it leaves the selection.
    void revert_selection(ItemId id) {
        const Item* it = tool_.canvas.item(id);
        if (!it) return;
        const ItemKind k = it->kind;
        auto outline = [&](const char* color, double width) {
            ItemOptions& o = look(id);
            o.outline = color;
            o.width = width;
        };
        auto line = [&](const char* color, double width) {
            ItemOptions& o = look(id);
            o.fill = color;
            o.width = width;
        };
        if ((k == ItemKind::Rectangle || k == ItemKind::Oval) && has(id, "box")) outline(COLOR_BOX_FRAME, 1);
        else if (k == ItemKind::Polygon && has(id, "rhomb")) outline(COLOR_BOX_FRAME, 1);
        else if (k == ItemKind::Rectangle && has(id, "frame")) outline(COLOR_FRAME_LINES, 2);
        else if (k == ItemKind::Line && has(id, "meander")) line(COLOR_MEANDER_LINES, 2);
        else if (k == ItemKind::Arc && has(id, "meander")) outline(COLOR_MEANDER_LINES, 2);
        else if (k == ItemKind::Text && has(id, "meander")) look(id).fill = COLOR_TEXT_1;
        else if (k == ItemKind::Rectangle && has(id, "meander_sum")) outline(COLOR_MEANDER_LINES, 1);
        else if (k == ItemKind::Line && (has(id, "pushmaterialconnector") || has(id, "pullmaterialconnector")))
            line(COLOR_MATERIALCONNECTOR_LINES, 5);
        else if (k == ItemKind::Line && (has(id, "pushinfoconnector") || has(id, "pullinfoconnector")))
            line(COLOR_INFOCONNECTOR_LINES, 2);
        else if (k == ItemKind::Line && has(id, "boxconnector")) line(COLOR_BOXCONNECTOR_LINES, 2);
    }

    void revert_active_connector() {
        const ConnectorUi& s = tool_.connector_ui;
        if (!s.connection_id) return;
        const ConnectionRecord* c = tool_.reg.connections.find(*s.connection_id);
        if (!c) return;
        if (tool_.canvas.exists(c->mid_circle)) {
            ItemOptions& o = look(c->mid_circle);
            o.outline = COLOR_CONNECTOR_CIRCLES;
            o.width = 1;
        }
        if (!s.selected_end) return;
        const bool start = *s.selected_end == "start";
        const ItemId dot = start ? c->start_dot : c->end_dot;
        if (!tool_.canvas.exists(dot)) return;
        const char* colour = (start ? c->start_port : c->end_port) ? COLOR_DOTS_GREEN : COLOR_PORTS;
        ItemOptions& o = look(dot);
        o.fill = colour;
        o.outline = colour;
        o.width = 1;
    }

    // Meanders picked in an open sum window are drawn red and bold.
    void revert_meander_picks() {
        if (!tool_.sums.active_meander_sum_id) return;
        const int size = normal_text_size(tool_.world.zoom_level);
        for (const auto& [id, m] : tool_.reg.meanders) {
            if (tool_.canvas.exists(m.dict_meander_text_id)) {
                ItemOptions& o = look(m.dict_meander_text_id);
                o.fill = COLOR_TEXT_1;
                o.font = Font{"Segoe UI", size, false, false};
            }
            for (ItemId line : {m.dict_meander_horizontal_line_id, m.dict_meander_vertical_line_left_id,
                                m.dict_meander_vertical_line_right_id})
                if (tool_.canvas.exists(line)) look(line).fill = COLOR_MEANDER_LINES;
            for (ItemId arc : {m.dict_meander_arc_left_id, m.dict_meander_arc_right_id})
                if (tool_.canvas.exists(arc)) look(arc).outline = COLOR_MEANDER_LINES;
        }
    }
};

PngExportRegion region_of(const ValueStreamTool& tool, const ExportView& view) {
    PngExportRegion region;
    static const char* const tags[] = {"box", "connection", "frame", "meander", "meander_sum", "rhomb"};
    std::unordered_set<ItemId> seen;
    std::optional<Rect> all;
    for (const char* tag : tags)
        for (ItemId id : tool.canvas.find_withtag(tag)) {
            if (view.skipped(id) || !seen.insert(id).second) continue;
            const std::optional<Rect> b = view.bbox(id);
            if (!b) continue;
            if (!all) all = *b;
            all->x1 = std::min(all->x1, b->x1);
            all->y1 = std::min(all->y1, b->y1);
            all->x2 = std::max(all->x2, b->x2);
            all->y2 = std::max(all->y2, b->y2);
        }
    if (seen.empty()) {
        region.status = PngExportRegion::Status::NoElements;
        return region;
    }
    if (!all) {
        region.status = PngExportRegion::Status::NoBoundingBox;
        return region;
    }
    const double m = PNG_EXPORT_MARGIN;
    region.area = Rect{all->x1 - m, all->y1 - m, all->x2 + m, all->y2 + m};
    // Whole pixels that cover the region; the tiny tolerance keeps an exact
    // product from growing by a pixel through rounding noise.
    auto pixels = [](double units) {
        const double px = std::ceil(units * PNG_EXPORT_PIXELS_PER_UNIT - 1e-6);
        return px > 2e9 ? 2'000'000'000 : static_cast<int>(std::max(1.0, px));
    };
    region.width_px = pixels(region.area.width());
    region.height_px = pixels(region.area.height());
    return region;
}

std::string too_large(std::int64_t w, std::int64_t h, std::int64_t limit) {
    return "Die Darstellung ist zu groß für ein PNG-Bild (" + std::to_string(w) + " × " + std::to_string(h) +
           " Pixel; höchstens " + std::to_string(limit / 1'000'000) +
           " Millionen Pixel). Bitte die Darstellung verkleinern (Zoom) und erneut exportieren.";
}

// Paints the image rows [y0, y0 + rows) of the region into the top of
// `band`, which is as wide as the image.
void render_band(const ValueStreamTool& tool, const ExportView& view, const PngExportRegion& region, QImage& band,
                 int y0, int rows) {
    band.fill(Qt::white);
    // Painted in tiles that share the band's memory, so that no single
    // paint device gets large enough to strain the rasteriser.
    constexpr int TILE = 2048;
    const double s = PNG_EXPORT_PIXELS_PER_UNIT;
    const int w = band.width(), h = rows;
    for (int ty = 0; ty < h; ty += TILE) {
        for (int tx = 0; tx < w; tx += TILE) {
            const int tw = std::min(TILE, w - tx);
            const int th = std::min(TILE, h - ty);
            QImage tile(band.scanLine(ty) + static_cast<std::size_t>(tx) * 4, tw, th, band.bytesPerLine(),
                        QImage::Format_RGB32);
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const int py = y0 + ty;  // image row of the tile's top
            painter.translate(-tx, -py);
            painter.scale(s, s);
            painter.translate(-region.area.x1, -region.area.y1);
            // One pixel of slack, so antialiased edges at tile borders match.
            const Rect area{region.area.x1 + (tx - 1) / s, region.area.y1 + (py - 1) / s,
                            region.area.x1 + (tx + tw + 1) / s, region.area.y1 + (py + th + 1) / s};
            for (const Item* it : tool.canvas.items_in_area(area))
                if (!view.skipped(it->id)) render_item(view.resolve(*it), painter);
        }
    }
}

QImage render_view(const ValueStreamTool& tool, const ExportView& view, const PngExportRegion& region,
                   std::string& error) {
    const std::int64_t w = region.width_px, h = region.height_px;
    if (w <= 0 || h <= 0 || w * h > PNG_IMAGE_MAX_PIXELS) {
        error = too_large(w, h, PNG_IMAGE_MAX_PIXELS);
        return QImage();
    }
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    if (image.isNull()) {
        error = "Für ein PNG-Bild von " + std::to_string(w) + " × " + std::to_string(h) +
                " Pixel ist nicht genug Speicher frei.";
        return QImage();
    }
    render_band(tool, view, region, image, 0, image.height());
    return image;
}

// Renders the region band by band and streams the rows into the file, so
// memory stays at two bands however large the image is. While one band is
// compressed on a second thread the next one is painted.
bool stream_view(const ValueStreamTool& tool, const ExportView& view, const PngExportRegion& region,
                 QIODevice& out, std::string& error) {
    const int w = region.width_px, h = region.height_px;
    constexpr std::int64_t BAND_BYTES = 32 << 20;
    const int band_rows =
        std::min(h, static_cast<int>(std::clamp<std::int64_t>(BAND_BYTES / (std::int64_t{w} * 4), 16, 2048)));
    QImage bands[2] = {QImage(w, band_rows, QImage::Format_RGB32), QImage(w, band_rows, QImage::Format_RGB32)};
    if (bands[0].isNull() || bands[1].isNull()) {
        error = "Für ein PNG-Bild von " + std::to_string(w) + " Pixel Breite ist nicht genug Speicher frei.";
        return false;
    }
    // 300 dpi in pixels per metre.
    PngRowWriter png(out, w, h, static_cast<int>(std::lround(300 / 0.0254)));
    auto compress = [&png](const QImage& band, int rows) {
        for (int y = 0; y < rows; ++y)
            if (!png.write_rgb32_row(reinterpret_cast<const std::uint32_t*>(band.constScanLine(y)))) return false;
        return true;
    };
    std::future<bool> pending;
    bool ok = true;
    for (int y0 = 0, i = 0; ok && y0 < h; y0 += band_rows, ++i) {
        QImage& band = bands[i % 2];
        const int rows = std::min(band_rows, h - y0);
        render_band(tool, view, region, band, y0, rows);
        if (pending.valid()) ok = pending.get();
        if (ok) pending = std::async(std::launch::async, compress, std::cref(band), rows);
    }
    if (pending.valid()) ok = pending.get() && ok;
    if (!ok || !png.finish()) {
        error = png.error();
        return false;
    }
    return true;
}

}  // namespace

PngExportRegion png_export_region(const ValueStreamTool& tool) {
    const ExportView view(tool);
    return region_of(tool, view);
}

QImage render_png_export(const ValueStreamTool& tool, const PngExportRegion& region, std::string& error) {
    const ExportView view(tool);
    return render_view(tool, view, region, error);
}

bool write_png_export(ValueStreamTool& tool, const std::string& path, std::string& error) {
    const ExportView view(tool);
    const PngExportRegion region = region_of(tool, view);
    if (region.status == PngExportRegion::Status::NoElements) {
        error = "Keine Elemente zum Exportieren vorhanden.";
        return false;
    }
    if (region.status == PngExportRegion::Status::NoBoundingBox) {
        error = "Keine gültigen Elemente gefunden.";
        return false;
    }
    const std::int64_t w = region.width_px, h = region.height_px;
    if (w > PNG_EXPORT_MAX_SIDE || h > PNG_EXPORT_MAX_SIDE || w * h > PNG_EXPORT_MAX_PIXELS) {
        error = too_large(w, h, PNG_EXPORT_MAX_PIXELS);
        return false;
    }

    QSaveFile file(QString::fromStdString(path));
    auto fail = [&](const std::string& reason) {
        error = "Die PNG-Datei konnte nicht geschrieben werden:\n" + path + "\n" + reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
    std::string reason;
    if (!stream_view(tool, view, region, file, reason)) {
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit()) return fail(file.errorString().toStdString());
    return true;
}

}  // namespace quom
