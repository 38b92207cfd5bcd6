// Writes a generated value stream map of N elements as a diagram file:
//   gen_map <elements> <path.quom> [seed] [--drag-scenes]
// With --drag-scenes a strip above the map holds two scenes for dragging in
// the window (bench/gui_latency.sh): the hub of bench_map's box drag, and a
// block of 10 x 10 boxes chained by flows. Where to grab them is printed on
// standard output, in canvas pixels at the zoom level named.
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "session/ValueStreamTool.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Above the map, so both scenes are in view of a window just opened.
constexpr double STRIP_HEIGHT = 3000;

struct Scenes {
    quom::BoxId hub{};
    std::vector<quom::BoxId> block;
};

Scenes add_drag_scenes(quom::ValueStreamTool& tool) {
    tool.expand_world_top(STRIP_HEIGHT);
    return {quom::bench::add_hub(tool, 400, 350), quom::bench::add_box_block(tool, 1400, 200, 10, 10)};
}

// False when a scene is not where the script expects it.
bool print_drag_scenes(quom::ValueStreamTool& tool, const Scenes& s) {
    tool.zoom_to(1.0);
    const auto hub = quom::bench::grab_point(tool, s.hub);
    tool.zoom_to(0.3);
    const auto block = quom::bench::grab_point(tool, s.block.front());
    if (!hub || !block) return false;
    double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
    for (quom::BoxId b : s.block) {
        const quom::BoxData& r = *tool.model.find_box(b);
        x1 = std::min(x1, r.log_x);
        y1 = std::min(y1, r.log_y);
        x2 = std::max(x2, r.log_x + r.log_width);
        y2 = std::max(y2, r.log_y + r.log_height);
    }
    const double z = 0.3, margin = 40;
    std::cout << "hub_grab_at_100 " << hub->first << ' ' << hub->second << '\n'
              << "block_band_at_30 " << (x1 - margin) * z << ' ' << (y1 - margin) * z << ' ' << (x2 + margin) * z
              << ' ' << (y2 + margin) * z << '\n'
              << "block_grab_at_30 " << block->first << ' ' << block->second << '\n';
    return y2 + margin < STRIP_HEIGHT;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    bool drag_scenes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drag-scenes") == 0) drag_scenes = true;
        else args.push_back(argv[i]);
    }
    if (args.size() < 2) {
        std::cerr << "usage: gen_map <elements> <path.quom> [seed] [--drag-scenes]\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The user's own field definitions must not leak into the map.
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    const int elements = std::atoi(args[0]);
    const unsigned seed = args.size() > 2 ? static_cast<unsigned>(std::strtoul(args[2], nullptr, 10)) : 1u;
    quom::ScriptedPlatform platform;
    quom::ValueStreamTool tool(platform);
    const quom::bench::MapCounts c = quom::bench::generate_map(tool, elements, seed);
    Scenes scenes;
    if (drag_scenes) scenes = add_drag_scenes(tool);
    if (!tool.write_diagram_file(args[1])) return 1;
    std::cerr << args[1] << ": " << c.elements << " elements (" << c.boxes << " boxes, " << c.markers
              << " markers/nodes, " << c.rhombs << " rhombs, " << c.connectors << " connectors, " << c.frames
              << " frames, " << c.swimlanes << " swimlanes, " << c.meanders << " meanders, " << c.sums
              << " sum boxes), " << tool.canvas.size() << " canvas items"
              << (drag_scenes ? ", and the drag scenes above it" : "") << "\n";
    if (drag_scenes && !print_drag_scenes(tool, scenes)) {
        std::cerr << "gen_map: the drag scenes do not fit their strip\n";
        return 1;
    }
    return c.elements == elements ? 0 : 1;
}
