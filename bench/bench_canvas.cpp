// Drawing-area costs on a map of 50,000 items: hit tests, restoring the
// layering order, and painting one screen.
#include "canvas/Canvas.h"
#include "canvas/CanvasRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quom;

// Builds one synthetic canvas and times queries, reordering, coordinate changes and painting on
// it. map() creates the canvas on its first call and returns the same one afterwards, so raised
// lines and rescaled coordinates left by one benchmark are the starting state of the next. Each
// benchmark fetches it before its timed loop, which keeps the construction out of the figures. The
// loops that disturb the stack also end with a read, because apply_layering defers the sorting and
// the cost would otherwise go unmeasured.
const std::vector<std::string> kOrder = {
    "swimlane_topline", "box", "rhomb", "rhomb_label", "frame_square", "frame_box", "frame_text", "frame_handle",
    "meander_alignment_guide", "meander_sum", "meander", "connection_line", "connection_arrow", "connection_dot",
    "connection_mid", "connection_symbol", "connection_port", "connection_label", "knotenpunkt", "schrittmacher",
    "zeitspreizung", "wartezeit", "engpass", "prioritaet", "box_port", "swimlane_rect", "swimlane_textimage",
    "swimlane_handle"};

constexpr double kWorldW = 24000, kWorldH = 12000;
constexpr double kStepX = 300, kStepY = 250;
constexpr int kColumns = 80;

ItemOptions style(const std::string& fill, const std::string& outline, double width = 1) {
    ItemOptions o;
    o.fill = fill;
    o.outline = outline;
    o.width = width;
    return o;
}

// The bold flag also picks the font size, 10 instead of 7. Callers start text 4 units inside a
// 200-wide box, so a wrap width of 190 ends at 194, still within the box.
ItemOptions text_style(const std::string& text, double wrap, bool bold) {
    ItemOptions o;
    o.fill = "#000000";
    o.text = text;
    o.anchor = Anchor::NW;
    o.wrap_width = wrap;
    o.font.size = bold ? 10 : 7;
    o.font.bold = bold;
    return o;
}

// Corners run top, right, bottom, left as a flat x, y list: diamond(140, 40, 4) gives 140,36,
// 144,40, 140,44, 136,40.
std::vector<double> diamond(double x, double y, double r) { return {x, y - r, x + r, y, x, y + r, x - r, y}; }

// Both vectors get one entry per pass of the fill loop, so the same index means the same element
// in each. A line's id is stored in both.
struct Map {
    Canvas canvas;
    std::vector<ItemId> lines;  // one connector line per element, for stack changes
    // Grid lines are not recorded here, so a benchmark that walks these ids leaves the grid where
    // it is.
    std::vector<std::vector<ItemId>> element_items;
};

// A realistic mix: the grid, then per element a box (shape, title, two field
// texts, four ports) and a flow leaving it (line, arrowhead, two end dots,
// middle circle and symbol), tagged as the elements tag them.
Map& map() {
    // The static is initialised once per process. This matters because the benchmark library may
    // call a benchmark function several times while it searches for an iteration count.
    static std::unique_ptr<Map> m = [] {
        auto m = std::make_unique<Map>();
        Canvas& c = m->canvas;
        c.set_layering_order(kOrder, "grid");
        for (double x = 0; x <= kWorldW; x += 20)
            c.create_line({x, 0, x, kWorldH}, style("#f2f2f2", ""), {"grid"});
        for (double y = 0; y <= kWorldH; y += 20)
            c.create_line({0, y, kWorldW, y}, style("#f2f2f2", ""), {"grid"});
        QImage symbol(45, 45, QImage::Format_ARGB32_Premultiplied);
        symbol.fill(QColor("#3366cc"));
        int n = 0;
        // Each pass adds exactly 14 items: 8 for the box and 6 for the flow. The grid takes 1201 +
        // 601 = 1802, so 3442 elements fit and the canvas ends at 49,990 items. Change the 14
        // together with the items created below, or the total can pass 50,000.
        while (c.size() + 14 <= 50000) {
            // Integer division gives the row and the remainder the column: n = 85 is column 5, row
            // 1, so x = 1540 and y = 290.
            const double x = 40 + (n % kColumns) * kStepX, y = 40 + (n / kColumns) * kStepY;
            const std::string box_tag = "box_" + std::to_string(n);
            const std::string con_tag = "connection_" + std::to_string(n);
            std::vector<ItemId> items;
            items.push_back(c.create_rectangle(x, y, x + 200, y + 100, style("#d8f5d0", "#969696"),
                                               {"produktion", box_tag, "box", "box_rect"}));
            items.push_back(c.create_text(x + 4, y + 4, text_style("Produktion", 0, false),
                                          {"produktion", box_tag, "box", "box_title"}));
            items.push_back(c.create_text(x + 4, y + 20, text_style("Prozessname " + std::to_string(n), 190, true),
                                          {"produktion", box_tag, "box", "box_field"}));
            items.push_back(c.create_text(x + 4, y + 44, text_style("Zykluszeit 42 s, Rüstzeit 15 min", 190, false),
                                          {"produktion", box_tag, "box", "box_field"}));
            // Port centres in the order top, right, bottom, left, at the middle of each side of
            // the 200 x 100 box.
            const double px[4] = {x + 100, x + 200, x + 100, x};
            const double py[4] = {y, y + 50, y + 100, y + 50};
            for (int p = 0; p < 4; ++p)
                items.push_back(c.create_polygon(diamond(px[p], py[p], 4), style("#000000", "#000000"),
                                                 {"produktion", box_tag, "box", "box_port"}));
            ItemOptions line = style("#969696", "", 5);
            line.dash = {5, 5};
            // The flow starts on the right port and ends at the next column's x, 125 units lower.
            // For the box at 40, 40 it runs from 240,90 to 340,215, with its middle at 290,152.5.
            const double x1 = x + 200, y1 = y + 50, x2 = x + kStepX, y2 = y + 50 + kStepY / 2;
            const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
            ItemId l = c.create_line({x1, y1, x2, y2}, line, {"pushmaterialconnector", con_tag, "connection_line"});
            m->lines.push_back(l);
            items.push_back(l);
            items.push_back(c.create_polygon({x2, y2, x2 - 12, y2 - 4, x2 - 8, y2 - 10}, style("#969696", "#969696"),
                                             {"pushmaterialconnector", con_tag, "connection_arrow"}));
            items.push_back(c.create_oval(x1 - 4, y1 - 4, x1 + 4, y1 + 4, style("#000000", "#000000"),
                                          {"pushmaterialconnector", con_tag, "connection_dot"}));
            items.push_back(c.create_oval(x2 - 4, y2 - 4, x2 + 4, y2 + 4, style("#000000", "#000000"),
                                          {"pushmaterialconnector", con_tag, "connection_dot"}));
            items.push_back(c.create_oval(mx - 25, my - 25, mx + 25, my + 25, style("#cfe8ff", "#969696"),
                                          {"pushmaterialconnector", con_tag, "connection_mid"}));
            ItemOptions img;
            img.image = symbol;
            items.push_back(c.create_image(mx, my, img,
                                           {"pushmaterialconnector", con_tag, "connection_mid", "connection_symbol"}));
            m->element_items.push_back(std::move(items));
            ++n;
        }
        c.apply_layering();
        // This read makes the pending sort happen during setup, so the first benchmark to run does
        // not pay for it.
        c.find_all();
        return m;
    }();
    return *m;
}

void BM_FindOverlappingSmallRect(benchmark::State& state) {
    Canvas& c = map().canvas;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(0, kWorldW), uy(0, kWorldH);
    // The points are drawn before timing starts, so random number generation stays out of the
    // result, and the fixed seed repeats the same queries in each run.
    std::vector<std::pair<double, double>> points(1024);
    for (auto& p : points) p = {ux(rng), uy(rng)};
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        // The mask wraps the index only because 1024 is a power of two: i = 1025 reads point 1.
        // Another table size needs a modulo.
        auto [x, y] = points[i++ & 1023];
        auto ids = c.find_overlapping(x - 5, y - 5, x + 5, y + 5);
        found += ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["items"] = static_cast<double>(c.size());
    state.counters["found_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindOverlappingSmallRect);

// One full restoration: a raise makes the stack dirty, apply_layering marks
// it, the next read does the work.
void BM_LayeringRestore(benchmark::State& state) {
    Map& m = map();
    Canvas& c = m.canvas;
    std::size_t i = 0;
    for (auto _ : state) {
        // 7919 is prime and does not divide the 3442 lines, so the walk jumps through the map (0,
        // 1035, 2070, 3105, 698) and raises each line once before any repeats.
        c.raise(m.lines[(i++ * 7919) % m.lines.size()]);
        c.apply_layering();
        // A zero-size query inside the first box returns few items, so the time is mostly the
        // restoration and not the collecting of hits.
        auto ids = c.find_overlapping(100, 100, 100, 100);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["items"] = static_cast<double>(c.size());
}
BENCHMARK(BM_LayeringRestore)->Unit(benchmark::kMicrosecond);

// A zoom step: every element's items get new coordinates and the layering
// order is applied after each element, then the view is read once.
void BM_ZoomStepAllElements(benchmark::State& state) {
    Map& m = map();
    Canvas& c = m.canvas;
    double f = 1.0;
    for (auto _ : state) {
        // f flips between two literals, which makes the exact comparison reliable. The first pass
        // multiplies by 1.001 and the second by its inverse, so coordinates swing back, apart from
        // rounding, instead of growing with the iteration count.
        f = f == 1.0 ? 1.001 : 1.0;
        for (const auto& items : m.element_items) {
            for (ItemId id : items) {
                std::vector<double> xy = c.coords(id);
                for (double& v : xy) v *= f == 1.0 ? 1 / 1.001 : 1.001;
                c.set_coords(id, std::move(xy));
            }
            // Calling this once per element is part of what is measured: thousands of requests are
            // followed by a single read after the loop.
            c.apply_layering();
        }
        auto ids = c.find_overlapping(100, 100, 100, 100);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["elements"] = static_cast<double>(m.element_items.size());
}
BENCHMARK(BM_ZoomStepAllElements)->Unit(benchmark::kMillisecond);

void BM_PaintView1600x1000(benchmark::State& state) {
    Canvas& c = map().canvas;
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    // The area must be as large as the image, 7600 - 6000 = 1600 by 5000 - 4000 = 1000. The
    // translation below then puts canvas point 6000,4000 on pixel 0,0.
    const Rect area{6000, 4000, 7600, 5000};
    std::size_t drawn = c.items_in_area(area).size();
    for (auto _ : state) {
        image.fill(Qt::white);
        // The painter lives for one iteration, so its setup and its finishing in the destructor
        // are timed too.
        QPainter p(&image);
        p.translate(-area.x1, -area.y1);
        render_canvas(c, p, area);
    }
    state.counters["items_drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_PaintView1600x1000)->Unit(benchmark::kMillisecond);

}  // namespace

// Fonts need a GUI application; the offscreen platform needs no display.
int main(int argc, char** argv) {
    // The platform plugin is chosen when the application object is constructed, so the variable
    // has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
