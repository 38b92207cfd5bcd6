// Opening (or refusing) files of just under 10 MB shaped to find every loop
// of the reader that a file can drive: one object with a million members, a
// huge text, thousands of fields, elements far off, crowds of links on one
// port. Each must be opened or refused within 2 s on the project's machine.
#include "platform/ScriptedPlatform.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

using namespace quom;

namespace {

// Builds JSON diagram texts in memory, writes one at a time to a temporary file and times how long
// the tool takes to open or refuse it. Small helpers assemble the texts from a common header, a
// repeated item and a standard box; a table names each shape and holds the function that builds
// it. The benchmark's argument is an index into that table, so table and registered range must
// stay in step. The budgets below subtract 200 or 400 bytes from this size to leave room for the
// text around the repeated part.
constexpr std::size_t FILE_BYTES = 10 * 1000 * 1000;

// The comma after zoom_level is fixed, so members must hold at least one member and must not begin
// with a comma.
std::string top(const std::string& members) {
    return "{\"version\":4,\"zoom_level\":1.0," + members + "}";
}

// Repeats `item(i)` joined by commas until the text reaches the size.
std::string repeated(std::size_t budget, const std::function<std::string(std::size_t)>& item) {
    std::string out;
    // The size is checked before an item is added, so the result can pass the budget by almost one
    // item; callers' slack has to cover that too. A budget of 0 gives an empty string.
    for (std::size_t i = 0; out.size() < budget; ++i) {
        if (i) out += ',';
        out += item(i);
    }
    return out;
}

// Places boxes on a grid of 200 columns, 210 apart across and 150 down, so that different ids
// never share a position: id 1 lands at 310,100 and id 401 at 310,400. A non-empty extra must
// start with its own comma, because it follows log_y directly.
std::string box(std::size_t id, const std::string& extra = {}) {
    return "{\"id\":" + std::to_string(id) + ",\"type\":\"produktion\",\"log_x\":" + std::to_string(100 + (id % 200) * 210) +
           ",\"log_y\":" + std::to_string(100 + (id / 200) * 150) + extra + "}";
}

struct Shape {
    const char* name;
    // A function rather than a finished string, so that only the shape being run takes up its
    // megabytes.
    std::function<std::string()> text;
};

// Built on the first call and kept, which keeps references to its entries valid. The position of
// an entry is its benchmark argument, so inserting one in the middle renumbers those after it.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"one_huge_text",
         [] {
             std::string words;
             while (words.size() < FILE_BYTES - 200) words += "Wort ";
             return top("\"boxes\":[" + box(1, ",\"field_values\":{\"prozessname_produktion\":\"" + words + "\"}") + "]");
         }},
        {"one_word_without_blanks",
         [] { return top("\"boxes\":[" + box(1, ",\"field_values\":{\"prozessname_produktion\":\"" + std::string(FILE_BYTES - 200, 'x') + "\"}") + "]"); }},
        {"million_value_keys",
         [] {
             return top("\"boxes\":[" +
                        box(1, ",\"field_values\":{" +
                                   repeated(FILE_BYTES - 200, [](std::size_t i) { return "\"k" + std::to_string(i) + "\":\"\""; }) + "}") +
                        "]");
         }},
        {"million_data_keys_unknown_type",
         [] {
             // Written out by hand because box() always gives the type produktion, and this shape
             // needs another one.
             return top("\"boxes\":[{\"id\":1,\"type\":\"zukunft\",\"log_x\":0,\"log_y\":0,\"data\":{" +
                        repeated(FILE_BYTES - 200, [](std::size_t i) { return "\"k" + std::to_string(i) + "\":\"\""; }) + "}}]");
         }},
        {"hundred_thousand_own_fields",
         [] {
             return top("\"state_box_field_definitions\":{\"produktion\":[" +
                        repeated(FILE_BYTES - 400,
                                 [](std::size_t i) {
                                     return "{\"field_id\":\"f" + std::to_string(i) + "\",\"field_name\":\"F" +
                                            std::to_string(i) + "\",\"order_index\":" + std::to_string(i) + "}";
                                 }) +
                        "]},\"boxes\":[" + box(1) + "]");
         }},
        {"three_thousand_fields_on_many_boxes",
         [] {
             // A definition takes about 60 bytes, so a budget of 3000 * 60 yields roughly 3000 of
             // them.
             std::string defs = repeated(3000 * 60, [](std::size_t i) {
                 return "{\"field_id\":\"f" + std::to_string(i) + "\",\"field_name\":\"F" + std::to_string(i) +
                        "\",\"order_index\":" + std::to_string(i) + "}";
             });
             // The boxes get what the definitions leave over, so the file keeps its size while the
             // work can grow with fields times boxes. Ids start at 1.
             return top("\"state_box_field_definitions\":{\"produktion\":[" + defs + "]},\"boxes\":[" +
                        repeated(FILE_BYTES - defs.size() - 400, [](std::size_t i) { return box(i + 1); }) + "]");
         }},
        {"million_order_ids",
         [] {
             // There are neither boxes nor field definitions in this text, so the order list names
             // ids the file itself never defines.
             return top("\"box_field_order_by_type\":{\"produktion\":[" +
                        repeated(FILE_BYTES - 200, [](std::size_t i) { return "\"f" + std::to_string(i) + "\""; }) + "]}");
         }},
        {"million_order_types",
         [] {
             return top("\"box_field_order_by_type\":{" +
                        repeated(FILE_BYTES - 200, [](std::size_t i) { return "\"t" + std::to_string(i) + "\":[]"; }) + "}");
         }},
        {"million_rules",
         [] {
             return top("\"field_visibility_rules\":{\"produktion\":{" +
                        repeated(FILE_BYTES - 200, [](std::size_t i) { return "\"f" + std::to_string(i) + "\":\"immer\""; }) +
                        "}}");
         }},
        {"many_boxes", [] { return top("\"boxes\":[" + repeated(FILE_BYTES - 200, [](std::size_t i) { return box(i + 1); }) + "]"); }},
        {"many_flows_on_one_port",
         [] {
             return top("\"boxes\":[" + box(1) + "],\"connections\":[" +
                        repeated(FILE_BYTES - 400,
                                 [](std::size_t i) {
                                     // Every flow starts at port 0 of box 1, so work done per port
                                     // for each docked flow would grow with the square of their
                                     // number.
                                     return "{\"id\":" + std::to_string(i + 1) +
                                            ",\"type\":\"boxconnector\",\"log_x1\":0,\"log_y1\":0,\"log_x2\":100,"
                                            "\"log_y2\":100,\"start_box_id\":1,\"start_port_index\":0}";
                                 }) +
                        "]");
         }},
        {"chain_of_flows_docked_on_flows",
         [] {
             return top("\"connections\":[" +
                        repeated(FILE_BYTES - 200,
                                 [](std::size_t i) {
                                     // Flow i has id i + 1 and ends on id i + 2, the flow that
                                     // comes next in the file. Each link therefore points forward
                                     // to an element not yet read, and the last one points to an
                                     // id that does not exist.
                                     return "{\"id\":" + std::to_string(i + 1) +
                                            ",\"type\":\"pushmaterialconnector\",\"log_x1\":" + std::to_string((i % 100) * 50) +
                                            ",\"log_y1\":" + std::to_string((i / 100) * 50) + ",\"log_x2\":1,\"log_y2\":1,"
                                            "\"end_conn_id\":" + std::to_string(i + 2) + ",\"end_conn_port_index\":0}";
                                 }) +
                        "]");
         }},
        {"many_markers_on_one_point",
         [] {
             return top("\"boxes\":[" + box(1) + "," +
                        repeated(FILE_BYTES - 400,
                                 [](std::size_t i) {
                                     // Marker ids start at 2 because box 1, the target they all
                                     // share, is in the same list.
                                     return "{\"id\":" + std::to_string(i + 2) +
                                            ",\"type\":\"engpass\",\"log_x\":50,\"log_y\":50,\"is_marker_fixated\":true,"
                                            "\"fixated_target_type\":\"box\",\"fixated_target_id\":1,\"fixpoint_key\":\"NE\"}";
                                 }) +
                        "]");
         }},
        {"sum_of_a_million_meander_ids",
         [] {
             // One meander is enough: the list below repeats its id 1. At two bytes an entry that
             // makes nearly five million duplicates.
             return top("\"meanders\":[{\"dict_meander_id\":1,\"dict_meander_type\":\"meander_up\",\"dict_meander_log_x1\":0,"
                        "\"dict_meander_log_y1\":0,\"dict_meander_log_x2\":100,\"dict_meander_log_y2\":0,\"dict_meander_text\":\"5\"}],"
                        "\"meander_sums\":[{\"id\":1,\"log_x\":0,\"log_y\":0,\"log_width\":200,\"log_height\":80,"
                        "\"display_top_mode\":\"auto\",\"auto_top_meander_ids\":[" +
                        repeated(FILE_BYTES - 400, [](std::size_t) { return std::string("1"); }) + "]}]");
         }},
        {"elements_at_the_far_corner",
         [] {
             // The one tiny file here: the load comes from the coordinates, not the length. 1e300
             // still fits a double, but multiplying it by itself overflows to infinity.
             return top("\"frames\":[{\"id\":1,\"log_x\":1000000,\"log_y\":1000000,\"log_width\":1000000,\"log_height\":1000000}],"
                        "\"boxes\":[" + box(1, ",\"log_height\":1e300") + "]");
         }},
        {"million_junk_members",
         [] {
             // The leading comma joins the junk to the box's own members, so it sits directly in
             // the box object and not in a nested one.
             return top("\"boxes\":[" + box(1, "," + repeated(FILE_BYTES - 200, [](std::size_t i) {
                                                   return "\"j" + std::to_string(i) + "\":0";
                                               })) +
                        "]");
         }},
    };
    return all;
}

void BM_OpenHostileFile(benchmark::State& state) {
    const Shape& shape = shapes()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(shape.name);
    QTemporaryDir dir;
    // Set before the tool is constructed, so that settings looked up through APPDATA come from an
    // empty directory and not from the user's profile.
    qputenv("APPDATA", dir.path().toUtf8());
    const std::string path = dir.filePath("datei.quom").toStdString();
    {
        // The inner scope closes the file, and so flushes it, before it is opened for reading, and
        // frees the text before timing starts.
        const std::string text = shape.text();
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly);
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    tool.canvas.set_viewport_size(1600, 1000);
    for (auto _ : state) {
        const bool opened = tool.open_path(path);
        tool.canvas.size();  // the stack is read as the window paints next
        // A refusal is a valid result, so it is reported as 0 beside the time and does not fail
        // the run.
        state.counters["opened"] = opened ? 1 : 0;
        // Runs inside the timed loop, so the time shown includes emptying the diagram again.
        tool.clear_diagram();
    }
}
// DenseRange includes both ends, so 0 to 15 covers the 16 shapes; a new shape needs a higher end.
// One iteration gives the time of a single opening, and real time measures what a user would wait.
BENCHMARK(BM_OpenHostileFile)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Written out instead of using the library's main because the Qt application must exist before a
// benchmark runs. The platform is chosen before it is constructed, which lets the program run
// without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
