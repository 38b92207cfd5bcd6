/*
 * Draws the balance of a value stream as canvas items and saves that canvas as PNG or SVG. Drawing
 * fixes a vertical scale from the highest value first, then places axis, bars, labels and takt
 * line by it, and returns the covered area. The two writers need that area: they shift its corner
 * to the origin and replay the canvas through the same renderer, so both formats match. Both end
 * in one helper that replaces the target file only after complete output, and the save command
 * adds dialog and messages.
 */
#include "export/LineBalanceChart.h"

#include "canvas/CanvasRenderer.h"
#include "document/MetricsText.h"
#include "export/SvgWriter.h"
#include "platform/DurableFile.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// The look, in canvas units and "#rrggbb".
constexpr double LEFT = 80, TOP = 96, PLOT_HEIGHT = 320, BOTTOM = 64, RIGHT = 150;
// A pair of bars takes 32 + 6 + 32 = 70 of the 104 units of a slot. The bottleneck frame adds 5 on
// either side, which still leaves 24 units between it and the next slot's frame position.
constexpr double SLOT = 104, BAR = 32, GAP = 6;
constexpr const char* AXIS = "#404040";
constexpr const char* GRID = "#e2e2e2";
constexpr const char* CYCLE_FILL = "#a9cbe8";
constexpr const char* CYCLE_OUTLINE = "#5a8dba";
constexpr const char* EFFECTIVE_FILL = "#2f6fa8";
constexpr const char* OVER_FILL = "#d0392b";
constexpr const char* TAKT = "#c0000f";
constexpr const char* TEXT = "#202020";

Font font(int size, bool bold = false) {
    Font f;
    f.size = size;
    f.bold = bold;
    return f;
}

// A step of 1, 2 or 5 times a power of ten that gives four to eight ticks.
double tick_step(double top) {
    // Needs a positive, finite top, since the logarithm of 0 has no usable floor. For 64.8 the raw
    // step is 12.96 and the power 10, so 1 is too small and 2 gives a step of 20.
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached only if rounding in the logarithm leaves raw just above ten times the power.
    return 10 * power;
}

}  // namespace

std::string chart_box_tag(int box_id) { return "box_" + std::to_string(box_id); }

Rect draw_line_balance(Canvas& canvas, const Metrics& m) {
    canvas.clear();
    const std::size_t n = m.processes.size();
    // An empty stream still gets the width of one slot, which leaves room for the note. Three
    // processes give a plot of 312 and a whole width of 80 + 312 + 150 = 542.
    const double plot_width = std::max<double>(1, double(n)) * SLOT;
    const double width = LEFT + plot_width + RIGHT, height = TOP + PLOT_HEIGHT + BOTTOM;
    canvas.create_rectangle(0, 0, width, height, {.fill = "#ffffff", .outline = ""}, {"chart", "ground"});
    canvas.create_text(16, 14, {.fill = TEXT, .text = "Taktabstimmung", .font = font(14, true), .anchor = Anchor::NW},
                       {"chart", "title"});

    // Legend.
    double lx = 16;
    const double ly = 50;
    // Each call moves lx past the text it has just drawn, so the order of the calls is the order
    // on screen and the takt entry below starts where the last one ended.
    auto legend = [&](const char* fill, const char* outline, const char* label) {
        canvas.create_rectangle(lx, ly, lx + 14, ly + 14, {.fill = fill, .outline = outline}, {"chart", "legend"});
        const ItemId t = canvas.create_text(lx + 20, ly + 7, {.fill = TEXT, .text = label, .font = font(9), .anchor = Anchor::W},
                                            {"chart", "legend"});
        // The measured text sets the next start; 100 units stand in when the canvas has no
        // bounding box for it.
        lx = canvas.bbox(t).value_or(Rect{lx, ly, lx + 100, ly}).x2 + 18;
    };
    legend(CYCLE_FILL, CYCLE_OUTLINE, "Zykluszeit");
    legend(EFFECTIVE_FILL, EFFECTIVE_FILL, "eff. Zykluszeit (÷ OEE)");
    legend(OVER_FILL, OVER_FILL, "über dem Kundentakt");
    canvas.create_line({lx, ly + 7, lx + 28, ly + 7}, {.fill = TAKT, .width = 2, .dash = {6, 4}}, {"chart", "legend"});
    // With its value: on a long stream the line's own label may be scrolled away.
    canvas.create_text(lx + 34, ly + 7,
                       {.fill = TEXT,
                        .text = m.takt_s ? "Kundentakt " + figure_text(m.takt_s, FigureUnit::Seconds) : "Kundentakt unklar",
                        .font = font(9),
                        .anchor = Anchor::W},
                       {"chart", "legend"});

    const double base = TOP + PLOT_HEIGHT;
    if (n == 0) {
        canvas.create_text(LEFT + plot_width / 2 + RIGHT / 2, TOP + PLOT_HEIGHT / 2,
                           {.fill = TEXT, .text = "Kein Prozess im Wertstrom", .font = font(10)}, {"chart", "note"});
        return {0, 0, width, height};
    }

    // The takt counts as well, so its line stays inside the plot even when every bar is far below
    // it. Missing values count as 0.
    double highest = m.takt_s.value_or(0);
    for (const ProcessFigures& p : m.processes)
        highest = std::max({highest, p.cycle_time_s.value_or(0), p.effective_cycle_time_s.value_or(0)});
    // With no positive value the scale would divide by zero; the negated comparison also catches
    // NaN. Any positive height serves then, so 1 is used.
    if (!(highest > 0) || !std::isfinite(highest)) highest = 1;
    const double step = tick_step(highest * 1.08);
    // Rounds up to a whole step, so the top grid line closes the plot. A highest value of 60
    // becomes 64.8 with headroom, the step is 20 and the top 80; y_of(60) is then 416 - 240 = 176.
    const double top_value = std::ceil(highest * 1.08 / step) * step;
    auto y_of = [&](double v) { return base - v / top_value * PLOT_HEIGHT; };

    // Axis, grid lines and their values.
    for (double v = 0; v <= top_value + step / 2; v += step) {
        // The half step in the loop's bound absorbs the rounding error of repeated addition, which
        // could otherwise lose the top tick.
        const double y = y_of(v);
        // Zero gets its number but no grid line, because the axis is drawn there.
        if (v > 0) canvas.create_line({LEFT, y, LEFT + plot_width, y}, {.fill = GRID, .width = 1}, {"chart", "grid"});
        canvas.create_text(LEFT - 8, y, {.fill = TEXT, .text = german_figure(v, 2), .font = font(9), .anchor = Anchor::E},
                           {"chart", "axis"});
    }
    canvas.create_line({LEFT, TOP - 8, LEFT, base, LEFT + plot_width, base}, {.fill = AXIS, .width = 1.5}, {"chart", "axis"});
    canvas.create_text(LEFT - 8, TOP - 16, {.fill = TEXT, .text = "Sekunden", .font = font(9), .anchor = Anchor::SE},
                       {"chart", "axis"});

    for (std::size_t i = 0; i < n; ++i) {
        const ProcessFigures& p = m.processes[i];
        // Centre of the slot: the first process sits at 80 + 52 = 132, with its bars starting at
        // 97 and 135.
        const double cx = LEFT + (double(i) + 0.5) * SLOT;
        const std::string own = chart_box_tag(p.box_id);
        const std::string name = p.name.empty() ? "Kästchen " + std::to_string(p.box_id) : p.name;
        canvas.create_text(cx, base + 8,
                           {.fill = TEXT, .text = name, .font = font(9, p.bottleneck), .anchor = Anchor::N,
                            .elide_width = SLOT - 8},
                           {"chart", "name", own});
        // A missing value reads "unklar" at the base line, which keeps it apart from a measured 0.
        auto value_text = [&](double x, double y, std::optional<double> v) {
            canvas.create_text(x, y - 3, {.fill = TEXT, .text = v ? german_figure(*v, 1) : "unklar", .font = font(8),
                                          .anchor = Anchor::S},
                               {"chart", "value", own});
        };
        // Logistics entries keep their slot and name but get no bars, values or bottleneck frame.
        if (p.logistics) {
            canvas.create_text(cx, base - 12, {.fill = TEXT, .text = "Logistik", .font = font(8), .anchor = Anchor::S},
                               {"chart", "note", own});
            continue;
        }
        const double x1 = cx - GAP / 2 - BAR, x2 = cx + GAP / 2;
        if (p.cycle_time_s) {
            canvas.create_rectangle(x1, y_of(*p.cycle_time_s), x1 + BAR, base, {.fill = CYCLE_FILL, .outline = CYCLE_OUTLINE},
                                    {"chart", CHART_CYCLE_BAR_TAG, own});
        }
        value_text(x1 + BAR / 2, p.cycle_time_s ? y_of(*p.cycle_time_s) : base, p.cycle_time_s);
        if (p.effective_cycle_time_s) {
            // Being over the takt changes both colour and tag; the flag comes from the metrics and
            // is not worked out again here.
            const std::string fill = p.over_takt ? OVER_FILL : EFFECTIVE_FILL;
            std::vector<std::string> tags{"chart", CHART_EFFECTIVE_BAR_TAG, own};
            if (p.over_takt) tags.push_back(CHART_OVER_TAKT_TAG);
            canvas.create_rectangle(x2, y_of(*p.effective_cycle_time_s), x2 + BAR, base, {.fill = fill, .outline = fill}, tags);
        }
        // A missing bar counts as ending at the base line, so the other one decides the height of
        // the frame.
        const double eff_top = p.effective_cycle_time_s ? y_of(*p.effective_cycle_time_s) : base;
        value_text(x2 + BAR / 2, eff_top, p.effective_cycle_time_s);
        if (p.bottleneck) {
            // A frame round the pair and the word above the higher bar.
            const double top = std::min(eff_top, p.cycle_time_s ? y_of(*p.cycle_time_s) : base) - 18;
            // y grows downwards, so the smaller y belongs to the higher bar. The 18 units above it
            // make room for the value label inside the frame, and the empty fill keeps the bars
            // drawn before it visible.
            canvas.create_rectangle(x1 - 5, top, x2 + BAR + 5, base, {.fill = "", .outline = "#000000", .width = 2.5},
                                    {"chart", CHART_BOTTLENECK_TAG, own});
            canvas.create_text(cx, top - 3, {.fill = "#000000", .text = "Engpass", .font = font(9, true), .anchor = Anchor::S},
                               {"chart", CHART_BOTTLENECK_TAG, own});
        }
    }

    // Drawn after the bars so that the dashed line crosses over them. It runs 8 units past the
    // plot, and its label starts 4 units further on in the right margin.
    if (m.takt_s) {
        const double y = y_of(*m.takt_s);
        canvas.create_line({LEFT, y, LEFT + plot_width + 8, y}, {.fill = TAKT, .width = 2, .dash = {6, 4}},
                           {"chart", CHART_TAKT_LINE_TAG});
        canvas.create_text(LEFT + plot_width + 12, y,
                           {.fill = TAKT, .text = "Kundentakt " + figure_text(m.takt_s, FigureUnit::Seconds),
                            .font = font(9, true), .anchor = Anchor::W},
                           {"chart", CHART_TAKT_LINE_TAG});
    } else {
        canvas.create_text(LEFT + plot_width + 12, TOP,
                           {.fill = TAKT, .text = "Kundentakt unklar:\nkeine Kennzahlen-\nGrundlagen", .font = font(9),
                            .anchor = Anchor::NW},
                           {"chart", "note"});
    }
    return {0, 0, width, height};
}

namespace {

template <class Write>
bool write_file(const std::string& path, const char* kind, std::string& error, Write&& write) {
    // QSaveFile collects the output in a temporary file; each early return below leaves an
    // existing file at the path as it was.
    QSaveFile file(QString::fromStdString(path));
    auto fail = [&](const std::string& reason) {
        error = std::string("Die ") + kind + "-Datei konnte nicht geschrieben werden:\n" + path + "\n" + reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
    if (!write(file)) {
        file.cancelWriting();
        return fail(file.errorString().toStdString());
    }
    // The commit yields a reason only on failure; an empty result means the target has been
    // replaced.
    if (auto failed = commit_durably(file)) return fail(*failed);
    return true;
}

}  // namespace

bool write_line_balance_png(const Canvas& canvas, const Rect& area, const std::string& path, std::string& error,
                            double scale) {
    // A stream of hundreds of processes is a very wide chart: its image is
    // kept below 32,000 pixels a side.
    scale = std::min(scale, 32000 / std::max({area.width(), area.height(), 1.0}));
    // Rounded up so that a fractional edge is not cut off. 300 processes make a chart 31430 units
    // wide, so the scale drops from 2 to about 1.018; three processes keep 2 and give 1084 by 960
    // pixels.
    QImage image(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale)), QImage::Format_RGB32);
    if (image.isNull()) {
        error = "Das Bild ist zu groß.";
        return false;
    }
    // A new QImage holds uninitialised pixels, so it is filled before painting.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        // Qt applies the later call to the points first: the area's corner moves to 0, 0 in canvas
        // units, and the result is then scaled.
        painter.scale(scale, scale);
        painter.translate(-area.x1, -area.y1);
        render_canvas(canvas, painter, area);
    }
    return write_file(path, "PNG", error, [&](QSaveFile& file) { return image.save(&file, "PNG"); });
}

bool write_line_balance_svg(const Canvas& canvas, const Rect& area, const std::string& path, std::string& error) {
    SvgDocument svg(QSizeF(area.width(), area.height()), 96, "Taktabstimmung");
    {
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = "Das SVG-Dokument konnte nicht begonnen werden.";
            return false;
        }
        painter.translate(-area.x1, -area.y1);
        render_canvas(canvas, painter, area);
        // The painter has to finish before the document is written out below.
        painter.end();
    }
    return write_file(path, "SVG", error, [&](QSaveFile& file) { return svg.write(file); });
}

void save_line_balance(Platform& platform, const std::string& diagram_path, const Canvas& canvas, const Rect& area,
                       bool svg) {
    const std::string ext = svg ? ".svg" : ".png";
    FileDialogOptions o;
    o.title = svg ? "Taktabstimmung als SVG speichern" : "Taktabstimmung als PNG speichern";
    o.default_extension = ext;
    o.file_types = {{svg ? "SVG-Grafik" : "PNG-Bild", "*" + ext}, {"Alle Dateien", "*.*"}};
    const QFileInfo diagram(QString::fromStdString(diagram_path));
    const std::string base = diagram_path.empty() ? "unbenannt" : diagram.completeBaseName().toStdString();
    o.initial_file = base + " - Taktabstimmung" + ext;
    // A bare file name has the path ".", which says nothing about the diagram's folder, so the
    // dialog's default stays.
    if (diagram.path() != QStringLiteral(".")) o.initial_dir = diagram.path().toStdString();
    const std::string path = platform.ask_save_filename(o);
    if (path.empty()) return;
    std::string error;
    // The PNG takes the default scale of 2 pixels a unit. Either writer fills the error text that
    // is shown below.
    const bool ok = svg ? write_line_balance_svg(canvas, area, path, error)
                        : write_line_balance_png(canvas, area, path, error);
    if (!ok) {
        platform.show_error("Fehler", error);
        return;
    }
    platform.show_info("Erfolg", std::string(svg ? "SVG" : "PNG") + " erfolgreich gespeichert:\n" + path);
}

}  // namespace quom
