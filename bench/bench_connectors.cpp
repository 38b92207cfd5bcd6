// One motion step of a box drag with connectors docked on it: 50 connectors
// on the box's ports, and a chain of 200 flows each docked on the previous
// flow's connection port. Each step must fit one 60 Hz frame (16 ms).
#include "platform/ScriptedPlatform.h"
#include "session/ValueStreamTool.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quom;

struct Scene {
    QTemporaryDir appdata;
    ScriptedPlatform platform;
    std::unique_ptr<ValueStreamTool> tool;
    BoxId rect{};

    Scene() {
        // The tool reads the user data file at construction; keep it away from the real one.
        qputenv("APPDATA", appdata.path().toUtf8());
        tool = std::make_unique<ValueStreamTool>(platform);
        tool->canvas.set_viewport_size(1600, 1000);
        tool->create_box("produktion", 1000, 1000);
        rect = BoxId{tool->model.boxes.back().id};
    }

    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        const ConnectorId id = tool->create_connector(type, x1, y1, x2, y2);
        tool->connector_reset_state();
        return id;
    }
    void dock(ConnectorId line, const char* end, ItemId port) {
        tool->connector_select_end(line, side_named(end), ConnectorActivation::Dot);
        tool->connector_snap_selected_end_to_port(port);
        tool->connector_reset_state();
    }

    // A press on the box, then motion steps alternating by 40 units, so every
    // step really moves the snapped box.
    void run(benchmark::State& state) {
        // A point of the box that no connector covers, so the press grabs the box.
        double px = 0, py = 0;
        const BoxData* box = tool->model.find_box(rect);
        for (double y = box->log_y + 10; y < box->log_y + box->log_height && px == 0; y += 5)
            for (double x = box->log_x + 10; x < box->log_x + box->log_width && px == 0; x += 5) {
                bool free = true;
                for (ItemId id : tool->canvas.find_overlapping(x - 6, y - 6, x + 6, y + 6))
                    if (tool->canvas.has_tag(id, "connection")) free = false;
                if (free) {
                    px = x - tool->canvas.view_x();
                    py = y - tool->canvas.view_y();
                }
            }
        tool->on_canvas_button_press({.x = px, .y = py});
        tool->on_canvas_motion({.x = px + 40, .y = py});  // past the drag threshold
        if (!tool->ui.gesture || !tool->ui.gesture->drag<BoxDrag>()) {
            state.SkipWithError("the press did not grab the box");
            return;
        }
        bool out = false;
        for (auto _ : state) {
            out = !out;
            tool->on_canvas_motion({.x = px + (out ? 80 : 40), .y = py + (out ? 40 : 0)});
            // A painter reads the stack after every step: include the layering restore.
            benchmark::DoNotOptimize(tool->canvas.find_overlapping(0, 0, 1600, 1000).size());
        }
        tool->on_canvas_button_release({.x = px + 40, .y = py});
        state.counters["connectors"] = static_cast<double>(tool->model.connectors.size());
    }
};

void BM_BoxMoveWith50DockedConnectors(benchmark::State& state) {
    Scene scene;
    const char* types[] = {"pushmaterialconnector", "pullmaterialconnector", "pushinfoconnector", "pullinfoconnector",
                           "boxconnector"};
    const std::vector<ItemId> ports = scene.tool->box_view(scene.rect)->ports;
    for (int i = 0; i < 50; ++i) {
        const double x = 200 + (i % 10) * 160, y = 200 + (i / 10) * 300;
        const ConnectorId line = scene.connector(types[i % 5], x, y, x + 160, y + 40);
        scene.dock(line, "end", ports[static_cast<std::size_t>(i % 4)]);
    }
    scene.run(state);
}
BENCHMARK(BM_BoxMoveWith50DockedConnectors)->Unit(benchmark::kMillisecond);

void BM_BoxMoveWithChainOf200Connectors(benchmark::State& state) {
    Scene scene;
    const std::vector<ItemId> ports = scene.tool->box_view(scene.rect)->ports;
    // The first flow leaves the box's right port; each further flow starts on
    // the previous one's top or bottom port.
    ConnectorId previous = scene.connector("pushmaterialconnector", 1300, 1080, 1460, 1080);
    scene.dock(previous, "start", ports[1]);
    for (int i = 1; i < 200; ++i) {
        const ItemId port = scene.tool->connector_view(previous)->conn_ports[static_cast<std::size_t>(i % 2)];
        const auto centre = *scene.tool->port_position_of(*scene.tool->views.port_of(port));
        const ConnectorId line = scene.connector(i % 2 ? "pullmaterialconnector" : "pushmaterialconnector", centre.first,
                                            centre.second, centre.first + 160, centre.second);
        scene.dock(line, "start", port);
        previous = line;
    }
    scene.run(state);
}
BENCHMARK(BM_BoxMoveWithChainOf200Connectors)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
