// One motion step of a group drag on a large map: 2,000 elements (boxes in
// a grid, flows docked between neighbours), 100 boxes selected and moved
// together, the layering restored and a 1600 x 1000 view repainted. It must
// fit one 60 Hz frame (16 ms).
#include "canvas/CanvasRenderer.h"
#include "platform/ScriptedPlatform.h"
#include "session/ValueStreamTool.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quom;

// Builds the whole scene in its constructor, outside the timed loop, and leaves the first 100
// boxes selected for the group move.
struct Map {
    // Members are destroyed in reverse order, so the tool goes before the platform it was built
    // with and before this folder.
    QTemporaryDir appdata;
    ScriptedPlatform platform;
    std::unique_ptr<ValueStreamTool> tool;
    std::vector<BoxId> boxes;

    Map() {
        // Must come before the tool is made, which reads the user data file at construction.
        qputenv("APPDATA", appdata.path().toUtf8());
        tool = std::make_unique<ValueStreamTool>(platform);
        tool->canvas.set_viewport_size(1600, 1000);
        // The last box starts at x = 100 + 39 * 300 = 11800 and y = 100 + 24 * 500 = 12100, hence
        // the 12,000 units added each way.
        for (int i = 0; i < 3; ++i) tool->expand_world_right(4000), tool->expand_world_bottom(4000);
        // 1,000 boxes and 1,000 flows between horizontal neighbours.
        const int columns = 40;
        for (int i = 0; i < 1000; ++i) {
            tool->create_box("steuerung", 100 + (i % columns) * 300, 100 + (i / columns) * 500);
            boxes.push_back(BoxId{tool->model.boxes.back().id});
        }
        for (int i = 0; i < 1000; ++i) {
            const BoxData& a = *tool->model.find_box(boxes[i]);
            // Box 39 ends its row, so its flow runs to box 40 at the start of the next; the modulo
            // joins box 999 back to box 0.
            const BoxData& b = *tool->model.find_box(boxes[(i + 1) % boxes.size()]);
            const ConnectorId line = tool->create_connector("pushinfoconnector", 0, 0, 100, 100);
            tool->connector_reset_state();
            tool->connector_select_end(line, ConnectorSide::Start, ConnectorActivation::Dot);
            tool->connector_snap_selected_end_to_port(tool->views.box(BoxId{a.id})->ports[1]);
            tool->connector_select_end(line, ConnectorSide::End, ConnectorActivation::Dot);
            tool->connector_snap_selected_end_to_port(tool->views.box(BoxId{b.id})->ports[3]);
            tool->connector_reset_state();
        }
        std::vector<ItemId> selection;
        // Flows 0 to 98 have both ends on selected boxes; flows 99 and 999 have only one.
        for (std::size_t i = 0; i < 100; ++i) selection.push_back(tool->box_view(boxes[i])->rect);
        tool->set_selection(selection);
    }
};

void BM_GroupDragStep(benchmark::State& state) {
    Map map;
    ValueStreamTool& t = *map.tool;
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    t.start_group_move(150, 150);
    double x = 150;
    for (auto _ : state) {
        // Even x goes up by 21, odd x down by 19: 150, 171, 152, 173. Each step thus really moves
        // the group, which drifts by only 2 units per pair.
        x += (static_cast<int>(x) % 2 == 0) ? 21 : -19;
        t.group_move_step(x, 150, false);
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        render_canvas(t.canvas, painter, Rect{0, 0, 1600, 1000});
    }
    state.counters["items"] = static_cast<double>(t.canvas.size());
}
BENCHMARK(BM_GroupDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this has to be
    // set first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
