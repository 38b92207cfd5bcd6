// Comparing two versions of a generated map and merging three, at 200 and
// 10,000 elements. The versions differ as two people's edits of a day would:
// about one element in fifty moved, one in fifty retexted, some deleted and
// added, and on the merge's two sides a few edits of the same parts.
#include "document/Compare.h"
#include "document/Merge.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "session/MapComparison.h"
#include "session/ValueStreamTool.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace quom;

const Document& generated(int elements) {
    static std::map<int, Document> maps;
    auto it = maps.find(elements);
    if (it == maps.end()) {
        ScriptedPlatform platform;
        ValueStreamTool tool(platform);
        bench::generate_map(tool, elements, 1);
        it = maps.emplace(elements, tool.document()).first;
    }
    return it->second;
}

// One side's edits: every `step`-th box moved (with what is docked on it
// left as it was: the comparison does not care), every `step`-th flow and
// meander retexted from `offset` on, a few elements deleted and added.
Document edited(const Document& base, int step, int offset, const char* text) {
    Document d = base;
    for (std::size_t i = offset; i < d.boxes.size(); i += step) d.boxes[i].log_x += 40;
    for (std::size_t i = offset; i < d.connectors.size(); i += step) d.connectors[i].top_text = text;
    for (std::size_t i = offset; i < d.meanders.size(); i += step) d.meanders[i].dict_meander_text = text;
    for (std::size_t i = offset; i < d.frames.size(); i += step) d.frames[i].title = text;
    int next = 0;
    for (const BoxData& b : d.boxes) next = std::max(next, b.id);
    for (int n = 0; n < static_cast<int>(base.boxes.size()) / (2 * step); ++n) {
        BoxData b = base.boxes[static_cast<std::size_t>(n)];
        b.id = ++next;
        b.log_y += 10000;
        if (!b.field_values.empty()) b.field_values.begin()->second = text;
        d.boxes.push_back(b);
    }
    if (d.rhombs.size() > static_cast<std::size_t>(offset + 1)) d.rhombs.erase(d.rhombs.begin() + offset + 1);
    return d;
}

void BM_Compare(benchmark::State& state) {
    const Document& a = generated(static_cast<int>(state.range(0)));
    const Document b = edited(a, 50, 0, "neu");
    std::size_t differences = 0;
    for (auto _ : state) {
        const Comparison c = compare(a, b);
        differences = c.added.size() + c.removed.size() + c.changed.size();
        benchmark::DoNotOptimize(differences);
    }
    state.counters["elements"] = static_cast<double>(a.element_count());
    state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(BM_Compare)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state) {
    const Document& base = generated(static_cast<int>(state.range(0)));
    // Disjoint edits, a share of the same ones (steps 50 and 75 meet every
    // 150th element) and additions under the same ids on both sides.
    const Document ours = edited(base, 50, 0, "unsere");
    const Document theirs = edited(base, 75, 0, "ihre");
    std::size_t conflicts = 0, renumbered = 0;
    for (auto _ : state) {
        const MergeResult r = merge(base, ours, theirs);
        conflicts = r.conflicts.size();
        renumbered = r.renumbered.size();
        benchmark::DoNotOptimize(r.document.boxes.data());
    }
    state.counters["elements"] = static_cast<double>(base.element_count());
    state.counters["conflicts"] = static_cast<double>(conflicts);
    state.counters["renumbered"] = static_cast<double>(renumbered);
}
BENCHMARK(BM_Merge)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

// What "Vergleichen mit …" adds to every step while it runs: the open map's
// document, its comparison with the other file, the marks, the panel's
// entries and the figures of both maps.
void BM_ComparisonRefresh(benchmark::State& state) {
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    bench::generate_map(tool, static_cast<int>(state.range(0)), 1);
    QTemporaryDir dir;
    const std::string other = (dir.path() + "/vorher.quom").toStdString();
    if (save_document(edited(tool.document(), 50, 0, "vorher"), tool.document_meta(), other)) {
        state.SkipWithError("the other file was not written");
        return;
    }
    MapComparison comparison;
    if (!comparison.start(tool, other)) {
        state.SkipWithError("the other file was refused");
        return;
    }
    for (auto _ : state) {
        comparison.refresh(tool);
        benchmark::DoNotOptimize(comparison.marks().data());
    }
    state.counters["elements"] = static_cast<double>(tool.document().element_count());
    state.counters["entries"] = static_cast<double>(comparison.entries().size());
    state.counters["marks"] = static_cast<double>(comparison.marks().size());
}
BENCHMARK(BM_ComparisonRefresh)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The user's own field definitions must not leak into the maps.
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
