// libFuzzer target for the diagram reader: every input goes through the file
// path the open command takes (size check, nesting check, parse, validate,
// restore). Any input must end in a restored diagram or in a refusal that
// told the user and left the previous diagram untouched; a restored diagram
// must save to a file the reader takes back.
#include "persistence/FileFormat.h"
#include "platform/ScriptedPlatform.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace quom;

struct Harness {
    QTemporaryDir dir;
    ScriptedPlatform platform;
    std::unique_ptr<ValueStreamTool> tool;
    std::string input_path;

    Harness() {
        qputenv("APPDATA", dir.path().toUtf8());
        input_path = dir.filePath("input.quom").toStdString();
        tool = std::make_unique<ValueStreamTool>(platform);
        tool->canvas.set_viewport_size(800, 600);
        baseline();
    }

    // The diagram that a refused file must leave as it is: one box with a
    // docked flow.
    void baseline() {
        tool->clear_diagram();
        tool->draw_grid();
        tool->create_box("produktion", 100, 100);
        tool->create_box("kundelieferant", 500, 100);
        tool->create_connector("pushmaterialconnector", 300, 180, 500, 180);
        tool->connector_reset_state();
    }

    struct Shape {
        std::size_t boxes, connections, rhombs, frames, items;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const {
        const auto& d = tool->document();
        return {d.boxes.size(), d.connectors.size(), d.rhombs.size(), d.frames.size(), tool->canvas.size()};
    }
};

Harness* harness = nullptr;

// A written file without what differs between two writes of one diagram:
// the time of writing, and the drawing item id of a flow a marker is fixed
// to (renumbered by every load; its persistent id is written beside it).
std::string comparable(ordered_json state) {
    state.erase("meta_created_at");
    state.erase("meta_file_name");
    for (auto& b : state["boxes"])
        if (b.value("fixated_target_type", ordered_json()) == "connection") b.erase("fixated_target_id");
    return state.dump(1);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    harness = new Harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = *harness;
    {
        QFile f(QString::fromStdString(h.input_path));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write the input file");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const Harness::Shape before = h.shape();
    h.platform.shown.clear();
    if (!h.tool->open_path(h.input_path)) {
        if (h.platform.shown.empty()) fail("refused without telling the user");
        if (!(h.shape() == before)) fail("a refused file changed the diagram");
        return 0;
    }
    // What was restored must save, open again and save to the same text.
    const std::string text = diagram_to_text(h.tool->get_state());
    ordered_json again;
    try {
        again = ordered_json::parse(text);
    } catch (const std::exception&) {
        fail("the written file is no JSON");
    }
    if (auto reason = validate_diagram(again)) {
        std::fprintf(stderr, "refusal of own file: %s\n", reason->c_str());
        fail("the reader refuses the file the writer wrote");
    }
    {
        QFile f(QString::fromStdString(h.input_path));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write the input file");
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    h.platform.shown.clear();
    if (!h.tool->open_path(h.input_path)) {
        if (!h.platform.shown.empty()) std::fprintf(stderr, "refusal of own file: %s\n", h.platform.shown.back().text.c_str());
        fail("the reader refuses the file the writer wrote");
    }
    if (comparable(ordered_json::parse(diagram_to_text(h.tool->get_state()))) != comparable(std::move(again))) {
        std::fprintf(stderr, "first write:\n%s\n", text.c_str());
        fail("the file written after reopening differs");
    }
    h.baseline();
    return 0;
}
