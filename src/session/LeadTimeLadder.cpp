#include "session/LeadTimeLadder.h"

#include "document/Metrics.h"
#include "document/MetricsText.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace quom {

namespace {

constexpr double MIN_ARC_WIDTH = 80;     // what the handle drag keeps between base points
constexpr double REACH_ARC_WIDTH = 160;  // a reach with no box edge to end at
constexpr double BELOW_STREAM = 60;      // room for the upper arcs' texts under the boxes
constexpr double SUM_GAP = 40;

// One arc of the ladder, in logical units.
struct Arc {
    bool upper = false;
    double x1 = 0, x2 = 0;
    std::string text;
};

// The arcs along the critical path, left to right. Each starts where the
// one before it ended, so the ladder is one line even where boxes stand out
// of order or too close; a box's own edges are kept where they allow it.
std::vector<Arc> lay_out(const Metrics& m, const std::unordered_map<int, const BoxData*>& boxes) {
    std::vector<Arc> arcs;
    std::optional<double> cursor;
    auto place = [&](bool upper, double natural_x1, double natural_x2, std::string text) {
        const double x1 = cursor.value_or(natural_x1);
        const double x2 =
            natural_x2 - x1 >= MIN_ARC_WIDTH ? natural_x2 : x1 + std::max(MIN_ARC_WIDTH, natural_x2 - natural_x1);
        arcs.push_back({upper, x1, x2, std::move(text)});
        cursor = x2;
    };
    for (int id : m.critical_path) {
        const ProcessFigures* p = m.process(id);
        const auto it = boxes.find(id);
        if (!p || it == boxes.end()) continue;
        const BoxData& b = *it->second;
        if (p->reach_source != StockSource::None)
            place(true, cursor.value_or(b.log_x - REACH_ARC_WIDTH), b.log_x,
                  figure_text(p->reach_before_days, FigureUnit::Days));
        // A logistics box adds no processing time: no lower arc.
        if (!p->logistics) place(false, b.log_x, b.log_x + b.log_width, figure_text(p->cycle_time_s, FigureUnit::Seconds));
        else cursor = std::max(cursor.value_or(b.log_x), b.log_x + b.log_width);
    }
    // Nothing is 0 days; unknown stock before the customer is an arc that says so.
    if (cursor && (!m.reach_after_last_days || *m.reach_after_last_days > 0))
        place(true, *cursor, *cursor + REACH_ARC_WIDTH, figure_text(m.reach_after_last_days, FigureUnit::Days));
    return arcs;
}

// The lowest edge of what the critical path draws: its boxes and the stock
// symbols read for it.
double stream_bottom(const Metrics& m, const Document& d, const std::unordered_map<int, const BoxData*>& boxes) {
    double bottom = -INFINITY;
    for (int id : m.critical_path) {
        if (const auto it = boxes.find(id); it != boxes.end())
            bottom = std::max(bottom, it->second->log_y + it->second->log_height);
        if (const ProcessFigures* p = m.process(id))
            for (int r : p->reach_rhomb_ids)
                if (const RhombData* rhomb = d.find_rhomb(r))
                    bottom = std::max(bottom, rhomb->dict_rhomb_log_y + rhomb->dict_rhomb_log_size);
    }
    return bottom;
}

void set_meander(ValueStreamTool& tool, int id, const Arc& arc, double y) {
    tool.editor.set_points({ElementKind::Meander, id}, arc.x1, y, arc.x2, y);
    if (MeanderData* rec = tool.editor.meander(id)) {
        const MeanderView* v = tool.views.meander(id);
        tool.set_shown_text(rec->dict_meander_text, v ? std::optional<ItemId>(v->text) : std::nullopt, arc.text);
    }
    tool.update_meander_canvas_geometry(id);
}

// The ladder's meanders of one kind: those it has, reused in order, more made
// as needed, the rest removed.
std::vector<int> fit_meanders(ValueStreamTool& tool, std::vector<int> existing, const std::vector<Arc>& arcs,
                              bool upper, double y) {
    const double z = tool.world.zoom_level;
    std::vector<int> ids;
    std::size_t next = 0;
    for (const Arc& arc : arcs) {
        if (arc.upper != upper) continue;
        int id = 0;
        if (next < existing.size()) {
            id = existing[next++];
        } else {
            id = tool.create_meander(upper ? "meander_up" : "meander_down", arc.x1 * z, y * z);
            if (const MeanderView* v = tool.views.meander(id)) {
                tool.canvas.raise(v->handle_start);
                tool.canvas.raise(v->handle_end);
            }
        }
        set_meander(tool, id, arc, y);
        ids.push_back(id);
    }
    for (; next < existing.size(); ++next)
        tool.delete_element(ElementKey{ElementKind::Meander, static_cast<long long>(existing[next])});
    return ids;
}

}  // namespace

std::optional<LeadTimeLadder> find_lead_time_ladder(const ValueStreamTool& tool) {
    for (const MeanderSumData& s : tool.model.meander_sums) {
        if (s.title != LADDER_SUM_TITLE) continue;
        LeadTimeLadder ladder{s.id, {}, {}};
        // Only meanders of the kind each list stands for: one the user put in
        // the wrong list stays where it is.
        auto keep = [&](const std::vector<int>& ids, bool upper, std::vector<int>& out) {
            for (int id : ids)
                if (const MeanderData* m = tool.model.find_meander(id);
                    m && (meander_kind(m->dict_meander_type) == MeanderKind::Up) == upper &&
                    std::find(out.begin(), out.end(), id) == out.end())
                    out.push_back(id);
        };
        keep(s.auto_top_meander_ids, true, ladder.upper_ids);
        keep(s.auto_bottom_meander_ids, false, ladder.lower_ids);
        return ladder;
    }
    return std::nullopt;
}

std::optional<LeadTimeLadder> generate_lead_time_ladder(ValueStreamTool& tool) {
    const Document d = tool.document();
    const Metrics m = compute_metrics(d);
    std::unordered_map<int, const BoxData*> boxes;
    for (const BoxData& b : d.boxes) boxes.emplace(b.id, &b);
    const std::vector<Arc> arcs = lay_out(m, boxes);
    if (arcs.empty()) {
        tool.platform.show_info("Hinweis",
                                "Es gibt keinen Wertstrom, aus dem eine Zeitleiste erzeugt werden kann:\n"
                                "Kein Produktions- oder Logistik-Kästchen liegt an einem Materialfluss.");
        return std::nullopt;
    }
    const double y = std::ceil((stream_bottom(m, d, boxes) + BELOW_STREAM) / GRID_SIZE) * GRID_SIZE;

    EditScope edit(tool, "Zeitleiste aus Kästchen erzeugen");
    // The ladder and its sum box stay inside the world: it grows as the
    // menu's "Bereich erweitern" does, within this same step.
    const double sum_x = arcs.back().x2 + SUM_GAP, sum_y = y - MEANDER_SUM_DEFAULT_HEIGHT / 2.0;
    auto grow = [&](double& size, double needed, void (ValueStreamTool::*expand)(double)) {
        while (size < needed) {
            const double before = size;
            (tool.*expand)(400);
            if (size == before) break;  // at its largest: the user was told
        }
    };
    grow(tool.world.canvas_width_log, sum_x + MEANDER_SUM_DEFAULT_WIDTH + GRID_SIZE, &ValueStreamTool::expand_world_right);
    grow(tool.world.canvas_height_log, y + BELOW_STREAM, &ValueStreamTool::expand_world_bottom);
    std::optional<LeadTimeLadder> ladder = find_lead_time_ladder(tool);
    LeadTimeLadder made;
    made.upper_ids = fit_meanders(tool, ladder ? ladder->upper_ids : std::vector<int>{}, arcs, true, y);
    made.lower_ids = fit_meanders(tool, ladder ? ladder->lower_ids : std::vector<int>{}, arcs, false, y);

    const double z = tool.world.zoom_level;
    made.sum_id = ladder ? ladder->sum_id : tool.create_meander_sum(sum_x * z, sum_y * z);
    MeanderSumData* sum = tool.editor.meander_sum(made.sum_id);
    if (!sum) return std::nullopt;
    tool.editor.set_rect({ElementKind::MeanderSum, made.sum_id}, sum_x, sum_y, sum->log_width, sum->log_height);
    if (const MeanderSumView* v = tool.views.meander_sum(made.sum_id))
        tool.set_shown_text(sum->title, v->title, LADDER_SUM_TITLE);
    sum->auto_top_meander_ids = made.upper_ids;
    sum->auto_bottom_meander_ids = made.lower_ids;
    sum->display_top_mode = "auto";
    sum->display_bottom_mode = "auto";
    tool.update_meander_sum_canvas_geometry(made.sum_id);
    tool.recalculate_meander_sum_auto_value(made.sum_id, "auto_top");
    tool.recalculate_meander_sum_auto_value(made.sum_id, "auto_bottom");
    tool.refresh_meander_sum_display_fields(made.sum_id);
    tool.update_meander_sum_fields(made.sum_id);
    return made;
}

}  // namespace quom
