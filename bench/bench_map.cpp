// The editor's core on generated value stream maps of 200, 2,000 and 10,000
// elements (open, save and the zoom step also 50,000), without a window:
// open, save, one zoom step alone and with the repaint after it, one motion
// step of a group drag and of a box drag, a full repaint of a 1600 x 1000
// view, a point query, the exports, the figures of a value stream. Each map is generated once per process and saved with the
// program's own writer; every benchmark opens that file, so it works on
// exactly the state a user gets after opening the map.
#include "app/MetricsPanel.h"
#include "canvas/CanvasRenderer.h"
#include "document/Metrics.h"
#include "view/BoxTypes.h"
#include "export/ExcelExport.h"
#include "session/TextfieldTables.h"
#include "session/PngExport.h"
#include "session/VectorExport.h"
#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "session/Recovery.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <QApplication>
#include <QTableWidget>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>

#include <time.h>

namespace {

using namespace quom;
using quom::bench::generate_map;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// Path of the saved map of this size, generated on first use.
std::string map_file(int elements) {
    static std::map<int, std::string> files;
    auto it = files.find(elements);
    if (it != files.end()) return it->second;
    // Maps written by gen_map beforehand (map_<N>.quom in $QUOM_BENCH_MAPS)
    // save the generation time, e.g. under a profiler.
    if (const QByteArray dir = qgetenv("QUOM_BENCH_MAPS"); !dir.isEmpty()) {
        const QString path = QString::fromUtf8(dir) + QString("/map_%1.quom").arg(elements);
        if (QFile::exists(path)) return files[elements] = path.toStdString();
    }
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    generate_map(tool, elements, 1);
    const std::string path = scratch().filePath(QString("map_%1.quom").arg(elements)).toStdString();
    tool.write_diagram_file(path);
    return files[elements] = path;
}

struct OpenedMap {
    ScriptedPlatform platform;
    std::unique_ptr<ValueStreamTool> tool;

    explicit OpenedMap(int elements) {
        const std::string path = map_file(elements);
        tool = std::make_unique<ValueStreamTool>(platform);
        tool->canvas.set_viewport_size(1600, 1000);
        tool->open_path(path);
    }
    // Scrolls so that the view's top-left corner is at this canvas point.
    void look_at(double canvas_x, double canvas_y) {
        const Rect& r = tool->canvas.scroll_region();
        tool->canvas.xview_moveto((canvas_x - r.x1) / r.width());
        tool->canvas.yview_moveto((canvas_y - r.y1) / r.height());
    }
    void look_at_middle() {
        const Rect& r = tool->canvas.scroll_region();
        look_at(std::max(r.x1, (r.x1 + r.x2) / 2 - 800), std::max(r.y1, (r.y1 + r.y2) / 2 - 500));
    }
    // The window's paint of the whole view.
    void paint_view(QImage& image) const {
        const Canvas& c = tool->canvas;
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.translate(-c.view_x(), -c.view_y());
        const Rect view{c.view_x(), c.view_y(), c.view_x() + image.width(), c.view_y() + image.height()};
        render_canvas(c, painter, view);
    }
    // A painter reads the stack after every step: include its restoration.
    // It reads as a painter does, the items of its area.
    void read_stack() {
        const Canvas& c = tool->canvas;
        benchmark::DoNotOptimize(c.items_in_area(Rect{c.view_x(), c.view_y(), c.view_x() + 1, c.view_y() + 1}));
    }
    // The shapes of the first n rectangular boxes, as a selection holds them.
    std::vector<ItemId> rect_boxes(std::size_t n) const {
        std::vector<ItemId> out;
        for (BoxId k : box_ids(tool->model))
            if (out.size() < n && !is_circlebox_type(tool->model.find_box(k)->type))
                out.push_back(tool->box_view(k)->rect);
        return out;
    }
};

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
}
// The growth table's sizes. Without $QUOM_BENCH_MAPS the 50,000 map is
// generated in the process first, which takes a while.
void growth_sizes(benchmark::internal::Benchmark* b) {
    sizes(b);
    b->Arg(50000);
}

void BM_Open(benchmark::State& state) {
    const std::string path = map_file(static_cast<int>(state.range(0)));
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    tool.canvas.set_viewport_size(1600, 1000);
    // The first open also decodes the symbol images the map shows (once per
    // run of the program, counted in the window's start-up figures); each
    // further open is what opening another map costs.
    if (!tool.open_path(path)) state.SkipWithError("open failed");
    for (auto _ : state) {
        if (!tool.open_path(path)) state.SkipWithError("open failed");
        // The window paints right after opening: the stack is sorted by then.
        benchmark::DoNotOptimize(tool.canvas.find_overlapping(0, 0, 1, 1));
    }
    state.counters["items"] = static_cast<double>(tool.canvas.size());
}
BENCHMARK(BM_Open)->Apply(growth_sizes);

// The reader's parse of the map's text alone (JSON text to value, before any
// check or drawing).
void BM_ParseDiagramText(benchmark::State& state) {
    QFile file(QString::fromStdString(map_file(static_cast<int>(state.range(0)))));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the map");
        return;
    }
    const std::string text = file.readAll().toStdString();
    for (auto _ : state) benchmark::DoNotOptimize(parse_diagram_text(text));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseDiagramText)->Apply(growth_sizes);

void BM_Save(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const std::string path = scratch().filePath("saved.quom").toStdString();
    for (auto _ : state)
        if (!map.tool->write_diagram_file(path)) state.SkipWithError("save failed");
}
BENCHMARK(BM_Save)->Apply(growth_sizes);

// What one poll of the recovery snapshots costs the user-interface thread
// after a change: the diagram taken as a value, compared with the last one
// seen and the one saved, and copied for the worker that serialises and
// writes it (that work is not measured; it overlaps the next polls).
void BM_AutosaveSnapshot(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const QString folder = scratch().filePath("Wiederherstellung");
    Recovery recovery(*map.tool, folder.toStdString(), "bench", 1);
    const BoxId first = box_ids(map.tool->model).front();
    std::int64_t now = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        map.tool->editor.box(first)->log_x += (++n % 2) ? 20 : -20;  // a change the comparison has to find
        state.ResumeTiming();
        recovery.tick(now += 1000);
    }
    recovery.wait_for_write();
}
BENCHMARK(BM_AutosaveSnapshot)->Apply(sizes);

// One zoom step in, then one out, alternating. One round trip first, so the
// steps go between zoom levels already seen (text shaping and symbol scaling
// of a level seen for the first time cost more; see the README).
// Kept out of line so that callgrind can count the measured steps alone
// (--toggle-collect='*measured_zoom_step*'), without the warm-up.
[[gnu::noinline]] void measured_zoom_step(OpenedMap& map, bool in) {
    map.tool->zoom(in ? ZOOM_STEP : -ZOOM_STEP);
    map.read_stack();
}

void BM_ZoomStep(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    // Both levels seen once, painted as the window does after each step.
    for (double step : {ZOOM_STEP, -ZOOM_STEP}) {
        map.tool->zoom(step);
        map.read_stack();
    }
    bool in = false;
    for (auto _ : state) {
        in = !in;
        measured_zoom_step(map, in);
    }
}
BENCHMARK(BM_ZoomStep)->Apply(growth_sizes);

// 100 selected boxes moved together by one motion step.
void BM_GroupDragStep(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(map.rect_boxes(100));
    const BoxData& first = *t.model.find_box(*t.box_of_item(map.rect_boxes(1)[0]));
    const double y = first.log_y + 10;
    double x = first.log_x + 10;
    t.start_group_move(x, y);
    state.counters["selected"] = static_cast<double>(t.ui.selected_items.size());
    for (auto _ : state) {
        x += (static_cast<int>(x) % 2 == 0) ? 21 : -19;
        t.group_move_step(x, y, false);
        map.read_stack();
    }
    t.finish_group_move();
}
BENCHMARK(BM_GroupDragStep)->Apply(sizes);

// The hub of the map generator in free space right of the map, and a view
// point on it that grabs the box.
struct Hub {
    BoxId box{};
    double px = 0, py = 0;
};
Hub add_hub(OpenedMap& map) {
    ValueStreamTool& t = *map.tool;
    const double hub_x = t.world.canvas_width_log + 800, hub_y = 600;
    t.expand_world_right(2400);
    Hub h{quom::bench::add_hub(t, hub_x, hub_y)};
    map.look_at(hub_x - 400, hub_y - 300);
    if (const auto p = quom::bench::grab_point(t, h.box)) {
        h.px = p->first - t.canvas.view_x();
        h.py = p->second - t.canvas.view_y();
    }
    return h;
}

// Dragged through the pointer handlers like the mouse does.
void BM_BoxDragStep20Flows3Markers(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    const Hub hub = add_hub(map);
    const double px = hub.px, py = hub.py;
    t.on_canvas_button_press({.x = px, .y = py});
    t.on_canvas_motion({.x = px + 40, .y = py});  // past the drag threshold
    const BoxDrag* grabbed = t.ui.gesture ? t.ui.gesture->drag<BoxDrag>() : nullptr;
    if (!grabbed || grabbed->box != hub.box) {
        state.SkipWithError("the press did not grab the box");
        return;
    }
    bool out = false;
    for (auto _ : state) {
        out = !out;
        t.on_canvas_motion({.x = px + (out ? 80 : 40), .y = py + (out ? 40 : 0)});
        map.read_stack();
    }
    t.on_canvas_button_release({.x = px + 40, .y = py});
}
BENCHMARK(BM_BoxDragStep20Flows3Markers)->Apply(sizes);

// Undo and redo of one step, alternating: the step is taken back and done
// again each iteration.
void undo_redo(benchmark::State& state, ValueStreamTool& t) {
    if (!t.history.can_undo()) {
        state.SkipWithError("the action left no step");
        return;
    }
    for (auto _ : state) {
        t.undo();
        t.redo();
    }
}

// The hub box dragged once with its 20 docked flows and 3 fixed markers.
void BM_UndoRedoBoxMove(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    const Hub hub = add_hub(map);
    t.reset_history();
    t.on_canvas_button_press({.x = hub.px, .y = hub.py});
    t.on_canvas_motion({.x = hub.px + 40, .y = hub.py + 20});
    t.on_canvas_motion({.x = hub.px + 80, .y = hub.py + 40});
    t.on_canvas_button_release({.x = hub.px + 80, .y = hub.py + 40});
    undo_redo(state, t);
}
BENCHMARK(BM_UndoRedoBoxMove)->Apply(sizes);

// 100 boxes selected and moved by one arrow key press.
void BM_UndoRedoGroupMove(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(map.rect_boxes(100));
    t.move_selection_by_grid(1, 1);
    t.clear_selection();
    undo_redo(state, t);
}
BENCHMARK(BM_UndoRedoGroupMove)->Apply(sizes);

// 100 boxes selected and deleted, with the flows docked on them.
void BM_UndoRedoDelete(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(map.rect_boxes(100));
    t.delete_selection();
    undo_redo(state, t);
}
BENCHMARK(BM_UndoRedoDelete)->Apply(sizes);

// Ctrl+C of 100 boxes and the flows docked on them: the fragment, its PNG
// and SVG (drawn from a diagram of their own) and its text.
std::vector<ItemId> boxes_with_their_flows(OpenedMap& map, std::size_t n) {
    ValueStreamTool& t = *map.tool;
    std::vector<ItemId> items = map.rect_boxes(n);
    std::set<int> boxes;
    for (ItemId item : items)
        if (auto b = t.box_of_item(item)) boxes.insert(raw(*b));
    for (const ConnectorData& c : t.document().connectors)
        for (const ConnectorEnd* end : {&c.start, &c.end})
            if (end->port && end->port->owner.kind == ElementKind::Box && boxes.count(end->port->owner.id)) {
                items.push_back(t.connector_view(ConnectorId{c.id})->line);
                break;
            }
    return items;
}

void BM_Copy100BoxesWithFlows(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(boxes_with_their_flows(map, 100));
    for (auto _ : state) t.copy_selection();
}
BENCHMARK(BM_Copy100BoxesWithFlows)->Apply(sizes);

// Ctrl+V of that copy beside the originals (the undo between pastes not
// counted). Added boxes and markers alone are drawn in place; with flows the
// drawing is rebuilt from the document, as undo rebuilds it.
void paste_and_undo(benchmark::State& state, bool with_flows) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(with_flows ? boxes_with_their_flows(map, 100) : map.rect_boxes(100));
    t.copy_selection();
    for (auto _ : state) {
        t.paste_clipboard();
        state.PauseTiming();
        t.undo();
        state.ResumeTiming();
    }
}
void BM_Paste100Boxes(benchmark::State& state) { paste_and_undo(state, false); }
BENCHMARK(BM_Paste100Boxes)->Apply(sizes);
void BM_Paste100BoxesWithFlows(benchmark::State& state) { paste_and_undo(state, true); }
BENCHMARK(BM_Paste100BoxesWithFlows)->Apply(sizes);

// Resident memory in bytes (Linux), 0 elsewhere.
double resident_bytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A long session: 1,000 undo/redo cycles of the same 100-box delete, each
// timed on its own, in one iteration. Each cycle makes some 1,500 items anew,
// so item ids rise by millions; the counters compare the cycles late in the
// session with the first ones, in this thread's CPU time (the machine is
// shared; the wall time of a cycle also holds other programs' turns):
// first100/last100/slowest100 are the means of the first, the last and the
// slowest hundred cycles (ms), slowest the longest cycle, and
// slowest100_per_first100 the ratio of the two means; resident_growth_MB
// what the resident size grew by over the cycles. QUOM_BENCH_CYCLES=file
// writes every cycle's CPU and wall time (ms) and the resident size
// after it (MB) there.
void BM_UndoRedoDeleteLongSession(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection(map.rect_boxes(100));
    t.delete_selection();
    if (!t.history.can_undo()) {
        state.SkipWithError("the action left no step");
        return;
    }
    constexpr std::size_t kCycles = 1000;
    std::vector<double> cpu, wall;
    cpu.reserve(kCycles);
    wall.reserve(kCycles);
    const double resident_before = resident_bytes();
    const QByteArray trace = qgetenv("QUOM_BENCH_CYCLES");
    std::vector<double> resident;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCycles; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double start_cpu = thread_cpu_ms();
            t.undo();
            t.redo();
            cpu.push_back(thread_cpu_ms() - start_cpu);
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!trace.isEmpty()) resident.push_back(resident_bytes() / 1e6);
        }
    }
    auto mean = [](auto first, auto last) { return std::accumulate(first, last, 0.0) / double(last - first); };
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    const double first = mean(cpu.begin(), cpu.begin() + 100);
    const double slowest = mean(sorted.end() - 100, sorted.end());
    state.counters["first100"] = first;
    state.counters["last100"] = mean(cpu.end() - 100, cpu.end());
    state.counters["slowest100"] = slowest;
    state.counters["slowest"] = sorted.back();
    state.counters["slowest100_per_first100"] = slowest / first;
    state.counters["slowest_wall"] = *std::max_element(wall.begin(), wall.end());
    state.counters["resident_growth_MB"] = (resident_bytes() - resident_before) / 1e6;
    if (!trace.isEmpty()) {
        QFile f(QString::fromUtf8(trace));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (std::size_t i = 0; i < cpu.size(); ++i)
                f.write(QByteArray::number(cpu[i], 'f', 3) + ' ' + QByteArray::number(wall[i], 'f', 3) + ' ' +
                        QByteArray::number(resident[i], 'f', 1) + '\n');
    }
}
BENCHMARK(BM_UndoRedoDeleteLongSession)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 single-box moves, each its own step (a different box each time), and
// what the history holds afterwards.
void BM_History1000BoxMoves(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    const std::vector<ItemId> boxes = map.rect_boxes(1000);
    const double before = resident_bytes();
    for (auto _ : state)
        for (std::size_t i = 0; i < 1000; ++i) {
            t.set_selection({boxes[i % boxes.size()]});
            t.move_selection_by_grid(i % 2 ? -1 : 1, 0);
        }
    state.counters["steps"] = static_cast<double>(t.history.undo_count());
    state.counters["history_MB"] = static_cast<double>(t.history.bytes()) / 1e6;
    state.counters["resident_growth_MB"] = (resident_bytes() - before) / 1e6;
}
BENCHMARK(BM_History1000BoxMoves)->Apply(sizes)->Iterations(1);

// One arrow-key move of one selected box with the step it records.
void BM_CommitBoxMove(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    t.set_selection({map.rect_boxes(1).front()});
    int i = 0;
    for (auto _ : state) t.move_selection_by_grid(++i % 2 ? 1 : -1, 0);
    if (!t.history.can_undo()) state.SkipWithError("the move left no step");
}
BENCHMARK(BM_CommitBoxMove)->Apply(sizes);

// Undo and redo of a text typed into one box's field.
void BM_UndoRedoTextEdit(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    BoxId box{};
    for (const BoxData& b : t.model.boxes)
        if (b.type == "produktion") {
            box = BoxId{b.id};
            break;
        }
    t.reset_history();
    {
        EditScope edit(t, "Text");
        t.set_box_field_texts(box, {{"Prozessname Produktion", "Montage mit einem längeren Namen"}});
    }
    undo_redo(state, t);
}
BENCHMARK(BM_UndoRedoTextEdit)->Apply(sizes);

// A press and release on a box without moving: a click that changes nothing.
void BM_PressReleaseNoChange(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    const Hub hub = add_hub(map);
    // The first click records the hub's boxes, added outside a step.
    t.on_canvas_button_press({.x = hub.px, .y = hub.py});
    t.on_canvas_button_release({.x = hub.px, .y = hub.py});
    const std::size_t steps = t.history.undo_count();
    for (auto _ : state) {
        t.on_canvas_button_press({.x = hub.px, .y = hub.py});
        t.on_canvas_button_release({.x = hub.px, .y = hub.py});
    }
    if (t.history.undo_count() != steps)
        state.SkipWithError(("the click made a step: " + t.undo_menu_text()).c_str());
}
BENCHMARK(BM_PressReleaseNoChange)->Apply(sizes);

// The recovery poll when nothing changed since the last one.
void BM_RecoveryPollNoChange(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const QString folder = scratch().filePath("Wiederherstellung");
    Recovery recovery(*map.tool, folder.toStdString(), "bench", 1);
    std::int64_t now = 0;
    recovery.tick(now += 1000);
    recovery.wait_for_write();
    for (auto _ : state) recovery.tick(now += 1000);
    recovery.wait_for_write();
}
BENCHMARK(BM_RecoveryPollNoChange)->Apply(sizes);

// The same with the map unsaved and its snapshot written: each poll of the
// window while the user works on an unsaved map.
void BM_RecoveryPollNoChangeUnsaved(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const QString folder = scratch().filePath("Wiederherstellung");
    Recovery recovery(*map.tool, folder.toStdString(), "bench", 1);
    map.tool->editor.box(box_ids(map.tool->model).front())->log_x += 20;
    std::int64_t now = 0;
    for (int i = 0; i < 3; ++i) recovery.tick(now += 1000);  // seen, pending, written
    recovery.wait_for_write();
    if (!recovery.unsaved()) state.SkipWithError("the map is not unsaved");
    for (auto _ : state) recovery.tick(now += 1000);
    recovery.wait_for_write();
}
BENCHMARK(BM_RecoveryPollNoChangeUnsaved)->Apply(sizes);

// A full repaint of a 1600 x 1000 view in the middle of the map; the second
// argument is the zoom in percent.
void BM_Repaint1600x1000(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    ValueStreamTool& t = *map.tool;
    const double zoom = state.range(1) / 100.0;
    t.zoom(zoom - t.world.zoom_level);
    map.look_at_middle();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) map.paint_view(image);
    const Rect view{t.canvas.view_x(), t.canvas.view_y(), t.canvas.view_x() + 1600, t.canvas.view_y() + 1000};
    state.counters["items_in_view"] = static_cast<double>(t.canvas.items_in_area(view).size());
}
// Wall time: Qt blends large fills on its thread pool while this thread waits.
BENCHMARK(BM_Repaint1600x1000)
    ->ArgsProduct({{200, 2000, 10000}, {100, 30}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One notch of Ctrl+wheel as the window shows it: the zoom step of
// BM_ZoomStep, then the repaint of the 1600 x 1000 view in the middle of the
// map at the new level (without the copy to the screen).
void BM_ZoomStepAndPaint(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    map.look_at_middle();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (double step : {ZOOM_STEP, -ZOOM_STEP}) {
        map.tool->zoom(step);
        map.paint_view(image);
    }
    bool in = false;
    for (auto _ : state) {
        in = !in;
        measured_zoom_step(map, in);
        map.paint_view(image);
    }
}
BENCHMARK(BM_ZoomStepAndPaint)->Apply(growth_sizes)->UseRealTime();

// find_overlapping at a single point, random points over the whole world.
void BM_FindOverlappingAtPoint(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const Rect& r = map.tool->canvas.scroll_region();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(r.x1, r.x2), uy(r.y1, r.y2);
    for (auto _ : state) {
        const double x = ux(rng), y = uy(rng);
        benchmark::DoNotOptimize(map.tool->canvas.find_overlapping(x, y, x, y));
    }
}
BENCHMARK(BM_FindOverlappingAtPoint)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The whole map as a PNG file at print resolution. A map whose bands would
// not fit into the export's memory is refused; the refusal is reported as
// the error.
void BM_PngExport(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const std::string path = scratch().filePath("export.png").toStdString();
    const PngExportRegion region = png_export_region(*map.tool);
    state.counters["megapixels"] = static_cast<double>(region.width_px) * region.height_px / 1e6;
    for (auto _ : state) {
        std::string error;
        if (!write_png_export(*map.tool, path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_PngExport)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole map as a vector PDF or SVG file; the file's size is reported.
template <bool (*Write)(ValueStreamTool&, const std::string&, std::string&, const ExportProgress&,
                        const ExportOptions&)>
void vector_export(benchmark::State& state, const char* name) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const std::string path = scratch().filePath(name).toStdString();
    for (auto _ : state) {
        std::string error;
        if (!Write(*map.tool, path, error, {}, {})) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
}
void BM_PdfExport(benchmark::State& state) { vector_export<write_pdf_export>(state, "export.pdf"); }
void BM_SvgExport(benchmark::State& state) { vector_export<write_svg_export>(state, "export.svg"); }
BENCHMARK(BM_PdfExport)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SvgExport)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The text fields of every box as an Excel workbook.
void BM_WorkbookExport(benchmark::State& state) {
    OpenedMap map(static_cast<int>(state.range(0)));
    const std::string path = scratch().filePath("export.xlsx").toStdString();
    for (auto _ : state) {
        std::string error;
        if (!write_textfields_workbook(*map.tool, path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_WorkbookExport)->Apply(sizes);

// All figures of a map holding one long value stream: the generated map with
// a stream of 200 processes (a tenth of the elements on the smaller maps)
// added to its document: supplier, processes with cycle time, OEE, operators
// and stock, a stock rhomb before every other one, a parallel twin merging
// back at every tenth, the customer. What the panel computes after an edit.
Document map_with_stream(int elements) {
    const int processes = std::min(200, elements / 10);
    const int twins = processes / 10, rhombs = processes / 2;
    // Supplier and customer, the processes and twins, the rhombs, the flows.
    const int stream = 2 + processes + twins + rhombs + (processes + 1 + rhombs + 2 * twins);
    OpenedMap map(elements - stream);
    Document d = map.tool->document();
    int box_id = 0, rhomb_id = 0, conn_id = 0;
    for (const BoxData& b : d.boxes) box_id = std::max(box_id, b.id);
    for (const RhombData& r : d.rhombs) rhomb_id = std::max(rhomb_id, r.dict_rhomb_id);
    for (const ConnectorData& c : d.connectors) conn_id = std::max(conn_id, c.id);
    const double y0 = 20000;
    auto box = [&](const std::string& type, double x, double y, FieldTextMap values) {
        BoxData b{.id = ++box_id, .type = type, .log_x = x, .log_y = y, .log_width = 200, .log_height = 100};
        b.field_values = std::move(values);
        d.boxes.push_back(std::move(b));
        return ElementRef{ElementKind::Box, box_id};
    };
    auto rhomb = [&](double x, double y, const std::string& label) {
        d.rhombs.push_back({++rhomb_id, "raute_material", x, y, 40, "unklar_blau", label});
        return ElementRef{ElementKind::Rhomb, rhomb_id};
    };
    auto flow = [&](ElementRef from, ElementRef to) {
        ConnectorData c{.id = ++conn_id, .type = "pushmaterialconnector", .symbol_key = "unklar_blau"};
        c.start.port = PortRef{from, from.kind == ElementKind::Box ? 1 : 2};
        c.end.port = PortRef{to, to.kind == ElementKind::Box ? 3 : 0};
        d.connectors.push_back(std::move(c));
    };
    auto process = [&](int i, double y) {
        return box("produktion", 400.0 * (i + 1), y,
                   {{"prozessname_produktion", "Prozess " + std::to_string(i + 1)},
                    {"mittlere_zykluszeit", std::to_string(30 + i % 70) + " s"},
                    {"auslastung_oee", std::to_string(70 + i % 30) + " %"},
                    {"mitarbeiteranzahl", std::to_string(1 + i % 3)},
                    {"material_bestand", i % 3 == 0 ? "1,5 Tage" : "1.200 Stk"}});
    };
    ElementRef previous = box("kundelieferant", 0, y0, {{"unternehmensname", "Lieferant"}});
    for (int i = 0; i < processes; ++i) {
        const ElementRef p = process(i, y0);
        if (i % 2 == 1) {
            const ElementRef r = rhomb(400.0 * (i + 1) - 100, y0 + 50, std::to_string(100 * i) + " A / 640 B");
            flow(previous, r);
            flow(r, p);
        } else {
            flow(previous, p);
        }
        if (i % 10 == 5) {
            const ElementRef twin = process(i, y0 + 300);
            flow(previous, twin);
            flow(twin, p);
        }
        previous = p;
    }
    flow(previous, box("kundelieferant", 400.0 * (processes + 1), y0, {{"unternehmensname", "Kunde"}}));
    d.metrics_basis = MetricsBasis{9600, 20, 2, 25200};
    return d;
}

void BM_Metrics(benchmark::State& state) {
    const Document d = map_with_stream(static_cast<int>(state.range(0)));
    if (d.element_count() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the map has not the size asked for");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(compute_metrics(d));
    const Metrics m = compute_metrics(d);
    state.counters["processes"] = static_cast<double>(m.processes.size());
    state.counters["critical"] = static_cast<double>(m.critical_path.size());
}
BENCHMARK(BM_Metrics)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What the "Kennzahlen" panel does after an edit of the same map, opened in
// the editor: the document taken from the editor, every figure computed and
// worded, and the panel's tables given the texts (only changed ones are set).
void BM_MetricsPanelRefresh(benchmark::State& state) {
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    tool.canvas.set_viewport_size(1600, 1000);
    if (!tool.load_state(to_json(map_with_stream(static_cast<int>(state.range(0))), {}))) {
        state.SkipWithError("the map did not open");
        return;
    }
    MetricsPanel panel(tool);
    panel.resize(460, 900);
    panel.show();  // shown: a hidden panel computes nothing
    panel.refresh();
    for (auto _ : state) panel.refresh();
    state.counters["rows"] = panel.processes()->rowCount();
    // The share of taking the document from the editor, which the panel
    // cannot make cheaper itself.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(tool.document());
    state.counters["document_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 20;
}
BENCHMARK(BM_MetricsPanelRefresh)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // the figures panel is a widget
    // The user's own field definitions must not leak into the maps.
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
