#include "export/PngExport.h"

#include "export/ExportView.h"
#include "export/PngStream.h"
#include "platform/DurableFile.h"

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

PngExportRegion export_region(const ValueStreamTool& tool, const ExportView& view) {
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

namespace {

std::string too_large(std::int64_t w, std::int64_t h, std::int64_t limit) {
    return "Die Darstellung ist zu groß für ein PNG-Bild (" + std::to_string(w) + " × " + std::to_string(h) +
           " Pixel; höchstens " + std::to_string(limit / 1'000'000) +
           " Millionen Pixel). Bitte die Darstellung verkleinern (Zoom) und erneut exportieren.";
}

// Paints the image rows [y0, y0 + rows) of the region into the top of
// `band`, which is as wide as the image.
// Returns false, the band unfinished, when `progress` asked to stop.
bool render_band(const ExportView& view, const PngExportRegion& region, QImage& band, int y0, int rows,
                 const ExportProgress& progress = {}) {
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
            // Told before each tile: a band of a very wide map holds many.
            const double done = (y0 + ty + static_cast<double>(tx) / w * th) / region.height_px;
            if (progress && !progress(done)) return false;
            view.draw_area(painter, area);
        }
    }
    return true;
}

QImage render_view(const ExportView& view, const PngExportRegion& region, std::string& error) {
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
    render_band(view, region, image, 0, image.height());
    return image;
}

// Renders the region band by band and streams the rows into the file, so
// memory stays at two bands however large the image is. While one band is
// compressed on a second thread the next one is painted.
// False with an empty error when `progress` stopped it.
bool stream_view(const ExportView& view, const PngExportRegion& region, QIODevice& out, std::string& error,
                 const ExportProgress& progress) {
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
        const bool painted = render_band(view, region, band, y0, rows, progress);
        if (pending.valid()) ok = pending.get() && ok;
        if (!painted) return false;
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

std::string export_region_refusal(PngExportRegion::Status status) {
    switch (status) {
    case PngExportRegion::Status::NoElements:
        return "Keine Elemente zum Exportieren vorhanden.";
    case PngExportRegion::Status::NoBoundingBox:
        return "Keine gültigen Elemente gefunden.";
    case PngExportRegion::Status::Ok:
        break;
    }
    return {};
}

PngExportRegion png_export_region(const ValueStreamTool& tool) {
    const ExportView view(tool);
    return export_region(tool, view);
}

QImage render_png_export(const ValueStreamTool& tool, const PngExportRegion& region, std::string& error) {
    const ExportView view(tool);
    return render_view(view, region, error);
}

bool write_png_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress) {
    const ExportView view(tool);
    const PngExportRegion region = export_region(tool, view);
    if (region.status != PngExportRegion::Status::Ok) {
        error = export_region_refusal(region.status);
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
    if (!stream_view(view, region, file, reason, progress)) {
        file.cancelWriting();
        if (reason.empty()) {
            error.clear();
            return false;
        }
        return fail(reason);
    }
    if (auto failed = commit_durably(file)) return fail(*failed);
    return true;
}

}  // namespace quom
