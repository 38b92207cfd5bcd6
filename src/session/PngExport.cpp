#include "session/PngExport.h"

#include "session/ExportView.h"
#include "export/PngStream.h"
#include "platform/DurableFile.h"

#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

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

std::string megabytes(std::uint64_t bytes);

std::string too_large_for_memory(std::int64_t w, std::int64_t h, std::uint64_t need, std::uint64_t limit) {
    return "Die Darstellung ist zu groß für ein PNG-Bild (" + std::to_string(w) + " × " + std::to_string(h) +
           " Pixel; der Export bräuchte " + megabytes(need) + " Arbeitsspeicher, höchstens " + megabytes(limit) +
           " stehen zur Verfügung). Bitte die Darstellung verkleinern (Zoom) und erneut exportieren.";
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
// memory stays at a few bands however large the image is. The bands are
// painted in order on this thread and each is compressed on a thread of its
// own while the next ones are painted; the compressed bands are written in
// order. False with an empty error when `progress` stopped it.
bool stream_view(const ExportView& view, const PngExportRegion& region, const PngExportPlan& plan, QIODevice& out,
                 std::string& error, const ExportProgress& progress) {
    const int w = region.width_px, h = region.height_px;
    const int band_rows = plan.band_rows;
    const int band_count = (h + band_rows - 1) / band_rows;
    const int images = std::min(plan.workers + 1, band_count);
    std::vector<QImage> bands(static_cast<std::size_t>(images));
    for (QImage& band : bands) {
        band = QImage(w, band_rows, QImage::Format_RGB32);
        if (band.isNull()) {
            error = "Für ein PNG-Bild von " + std::to_string(w) + " Pixel Breite ist nicht genug Speicher frei.";
            return false;
        }
    }
    // 300 dpi in pixels per metre.
    PngBandWriter png(out, w, h, static_cast<int>(std::lround(300 / 0.0254)));
    struct Job {
        int slot;
        std::vector<std::uint32_t> above;  // the row before the band, which its filter refers to
        std::future<PngBand> band;
    };
    std::deque<Job> jobs;  // in the order of the image
    std::vector<int> free_slots;
    for (int i = images - 1; i >= 0; --i) free_slots.push_back(i);
    bool ok = true;
    // Waits for the oldest band and writes it.
    auto write_oldest = [&] {
        Job& job = jobs.front();
        const PngBand band = job.band.get();
        ok = ok && png.write_band(band);
        free_slots.push_back(job.slot);
        jobs.pop_front();
    };
    std::vector<std::uint32_t> above;
    bool stopped = false;
    for (int y0 = 0; ok && y0 < h; y0 += band_rows) {
        if (free_slots.empty()) write_oldest();
        if (!ok) break;
        const int slot = free_slots.back();
        free_slots.pop_back();
        QImage& band = bands[static_cast<std::size_t>(slot)];
        const int rows = std::min(band_rows, h - y0);
        if (!render_band(view, region, band, y0, rows, progress)) {
            stopped = true;
            break;
        }
        std::vector<std::uint32_t> last_row(reinterpret_cast<const std::uint32_t*>(band.constScanLine(rows - 1)),
                                            reinterpret_cast<const std::uint32_t*>(band.constScanLine(rows - 1)) + w);
        Job job{slot, std::move(above), {}};
        above = std::move(last_row);
        const std::uint32_t* before = job.above.empty() ? nullptr : job.above.data();
        const bool last = y0 + rows == h;
        const auto stride = static_cast<std::size_t>(band.bytesPerLine());
        try {
            job.band = std::async(std::launch::async, deflate_png_band, band.constBits(), stride, w, rows, before, last);
        } catch (const std::system_error&) {
            // No thread to be had: this band is compressed here.
            std::promise<PngBand> done;
            done.set_value(deflate_png_band(band.constBits(), stride, w, rows, before, last));
            job.band = done.get_future();
        }
        jobs.push_back(std::move(job));
    }
    // The bands still being compressed read the images: wait for them.
    while (!jobs.empty()) {
        if (stopped) {
            jobs.front().band.wait();
            jobs.pop_front();
        } else {
            write_oldest();
        }
    }
    if (stopped) return false;
    if (!ok || !png.finish()) {
        error = png.error();
        return false;
    }
    return true;
}

// The cores this process may run on (a process bound to some of them gets
// no more threads than it has cores).
int usable_cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::uint64_t physical_memory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) : 0;
#endif
}

std::string megabytes(std::uint64_t bytes) {
    const std::string digits = std::to_string((bytes + (1 << 20) - 1) >> 20);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    return grouped + " MB";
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

PngExportPlan plan_png_export(int width, int height, int cores, std::uint64_t limit) {
    PngExportPlan plan;
    if (width <= 0 || height <= 0) return plan;
    const std::uint64_t row = static_cast<std::uint64_t>(width) * 4;
    // Bands of about 32 MB: large enough that painting a band's tiles costs
    // little beside them, small enough that an image of a few hundred
    // megapixels still gives every core a band.
    constexpr std::uint64_t BAND_BYTES = 32 << 20;
    plan.band_rows =
        std::min(height, static_cast<int>(std::clamp<std::uint64_t>(BAND_BYTES / row, 16, 2048)));
    const std::uint64_t band = row * static_cast<std::uint64_t>(plan.band_rows);
    // A band compressed: its compressor and output, and the copy of the row
    // above it; one more band is being painted meanwhile.
    const std::uint64_t job = png_band_work_bytes(width, plan.band_rows) + row;
    const int bands = (height + plan.band_rows - 1) / plan.band_rows;
    auto need = [&](int workers) {
        const int images = std::min(workers + 1, bands);
        return static_cast<std::uint64_t>(images) * band + static_cast<std::uint64_t>(workers) * job;
    };
    int workers = std::max(1, std::min(cores, bands));
    while (workers > 1 && need(workers) > limit) --workers;
    plan.bytes = need(workers);
    plan.workers = plan.bytes <= limit ? workers : 0;
    return plan;
}

std::uint64_t png_export_memory_limit() {
    // Where the system does not tell, a size any machine that runs the editor has.
    const std::uint64_t memory = physical_memory();
    return (memory ? memory : std::uint64_t{4} << 30) / 2;
}

PngExportRegion png_export_region(const ValueStreamTool& tool) {
    const ExportView view(tool);
    return export_region(tool, view);
}

QImage render_png_export(const ValueStreamTool& tool, const PngExportRegion& region, std::string& error,
                         const ExportOptions& options) {
    const ExportView view(tool, options.as_on_screen);
    return render_view(view, region, error);
}

bool write_png_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress, const ExportOptions& options) {
    const ExportView view(tool, options.as_on_screen);
    const PngExportRegion region = export_region(tool, view);
    if (region.status != PngExportRegion::Status::Ok) {
        error = export_region_refusal(region.status);
        return false;
    }
    const int cores = usable_cores();
    const std::uint64_t limit = png_export_memory_limit();
    const PngExportPlan plan = plan_png_export(region.width_px, region.height_px, cores, limit);
    if (plan.workers == 0) {
        error = too_large_for_memory(region.width_px, region.height_px, plan.bytes, limit);
        return false;
    }

    QSaveFile file(QString::fromStdString(path));
    auto fail = [&](const std::string& reason) {
        error = "Die PNG-Datei konnte nicht geschrieben werden:\n" + path + "\n" + reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
    std::string reason;
    if (!stream_view(view, region, plan, file, reason, progress)) {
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
