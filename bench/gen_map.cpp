// Writes a generated value stream map of N elements as a diagram file:
//   gen_map <elements> <path.quom> [seed]
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "world/ValueStreamTool.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: gen_map <elements> <path.quom> [seed]\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The user's own field definitions must not leak into the map.
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    const int elements = std::atoi(argv[1]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1u;
    quom::ScriptedPlatform platform;
    quom::ValueStreamTool tool(platform);
    const quom::bench::MapCounts c = quom::bench::generate_map(tool, elements, seed);
    if (!tool.write_diagram_file(argv[2])) return 1;
    std::cerr << argv[2] << ": " << c.elements << " elements (" << c.boxes << " boxes, " << c.markers
              << " markers/nodes, " << c.rhombs << " rhombs, " << c.connectors << " connectors, " << c.frames
              << " frames, " << c.swimlanes << " swimlanes, " << c.meanders << " meanders, " << c.sums
              << " sum boxes), " << tool.canvas.size() << " canvas items\n";
    return c.elements == elements ? 0 : 1;
}
