// "Zeitleiste aus Kästchen erzeugen": the lead-time ladder under the value
// stream, built once and brought up to date by every further run.
#include "session/LeadTimeLadder.h"
#include "session/MetricsEditing.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

struct Ladder : ::testing::Test {
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    test::WorkedExample ex;

    Ladder() {
        // Away from the world's edges, which no view goes beyond.
        for (BoxData& b : ex.b.doc.boxes) b.log_x += 400, b.log_y += 400;
        for (RhombData& r : ex.b.doc.rhombs) r.dict_rhomb_log_x += 400, r.dict_rhomb_log_y += 400;
        tool.build_main_area();
        EXPECT_TRUE(tool.load_state(to_json(ex.b.doc, {})));
        tool.reset_history();
    }
    std::vector<std::string> texts(const std::vector<int>& ids) {
        std::vector<std::string> out;
        for (int id : ids) out.push_back(tool.model.find_meander(id)->dict_meander_text);
        return out;
    }
    std::vector<std::string> sum_fields(int id) {
        std::vector<std::string> out;
        for (const char* f : MEANDER_SUM_FIELD_NAMES) out.push_back(tool.meander_sum_field_text(id, f));
        return out;
    }
    const BoxData& box(int id) {
        static Document d;
        d = tool.document();
        for (const BoxData& b : d.boxes)
            if (b.id == id) return b;
        throw std::runtime_error("no box");
    }
};

}  // namespace

TEST_F(Ladder, ArcsPerReachAndProcessTimeWithTheirSumsAsOneStep) {
    const std::optional<LeadTimeLadder> made = generate_lead_time_ladder(tool);
    ASSERT_TRUE(made);
    // The stock before Sägen, the "1.440 Stk" store, Montage's own stock, the "960 Stk" store.
    EXPECT_EQ(texts(made->upper_ids), (std::vector<std::string>{"3 Tage", "3 Tage", "1,5 Tage", "2 Tage"}));
    EXPECT_EQ(texts(made->lower_ids), (std::vector<std::string>{"40 s", "95 s", "70 s"}));
    EXPECT_EQ(sum_fields(made->sum_id),
              (std::vector<std::string>{"9,5 Tage", "205,0 s", "9,50407\nTage", "100,0%", "0,0%"}));
    EXPECT_EQ(tool.model.find_meander_sum(made->sum_id)->title, LADDER_SUM_TITLE);

    // One line below the stream: each process time under its box, each reach
    // between, every arc starting where the one before it ended.
    double bottom = 0;
    for (int id : {ex.saegen, ex.fraesen, ex.montage}) bottom = std::max(bottom, box(id).log_y + box(id).log_height);
    const int order[] = {made->upper_ids[0], made->lower_ids[0], made->upper_ids[1], made->lower_ids[1],
                         made->upper_ids[2], made->lower_ids[2], made->upper_ids[3]};
    const MeanderData* before = nullptr;
    for (int id : order) {
        const MeanderData& m = *tool.model.find_meander(id);
        EXPECT_EQ(m.dict_meander_log_y1, m.dict_meander_log_y2);
        EXPECT_GE(m.dict_meander_log_y1, bottom + 40);
        EXPECT_GE(m.dict_meander_log_x2 - m.dict_meander_log_x1, 80);
        if (before) {
            EXPECT_EQ(m.dict_meander_log_x1, before->dict_meander_log_x2);
            EXPECT_EQ(m.dict_meander_log_y1, before->dict_meander_log_y1);
        }
        before = &m;
    }
    for (int i = 0; i < 3; ++i) {
        const BoxData& b = box(std::vector<int>{ex.saegen, ex.fraesen, ex.montage}[static_cast<std::size_t>(i)]);
        const MeanderData& m = *tool.model.find_meander(made->lower_ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(m.dict_meander_type, "meander_down");
        EXPECT_EQ(m.dict_meander_log_x1, b.log_x);
        EXPECT_EQ(m.dict_meander_log_x2, b.log_x + b.log_width);
    }
    EXPECT_EQ(tool.model.find_meander(made->upper_ids[0])->dict_meander_type, "meander_up");

    EXPECT_EQ(tool.history.undo_count(), 1u);
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Zeitleiste aus Kästchen erzeugen");
    tool.undo();
    EXPECT_TRUE(tool.model.meanders.empty());
    EXPECT_TRUE(tool.model.meander_sums.empty());
    tool.redo();
    EXPECT_EQ(tool.model.meanders.size(), 7u);
    EXPECT_EQ(sum_fields(made->sum_id)[2], "9,50407\nTage");
}

TEST_F(Ladder, RunningAgainUpdatesTheLadderInsteadOfDuplicatingIt) {
    const LeadTimeLadder first = *generate_lead_time_ladder(tool);
    const LeadTimeLadder second = *generate_lead_time_ladder(tool);
    EXPECT_EQ(second.sum_id, first.sum_id);
    EXPECT_EQ(second.upper_ids, first.upper_ids);
    EXPECT_EQ(second.lower_ids, first.lower_ids);
    EXPECT_EQ(tool.model.meanders.size(), 7u);
    EXPECT_EQ(tool.model.meander_sums.size(), 1u);

    // Without a basis, stock in pieces has no reach: its arcs say so, and the
    // sums do not pretend to be complete.
    ASSERT_TRUE(set_metrics_basis(tool, std::nullopt));
    const LeadTimeLadder unclear = *generate_lead_time_ladder(tool);
    EXPECT_EQ(texts(unclear.upper_ids), (std::vector<std::string>{"3 Tage", "unklar", "unklar", "unklar"}));
    EXPECT_EQ(sum_fields(unclear.sum_id),
              (std::vector<std::string>{"unklar", "205,0 s", "unklar", "unklar", "unklar"}));

    // A shorter stream: the arcs it no longer has are removed, none is left behind.
    {
        EditScope edit(tool, "Löschen");
        tool.delete_element({ElementKind::Box, ex.montage});
    }
    ASSERT_EQ(tool.document().boxes.size(), 4u);
    const LeadTimeLadder shorter = *generate_lead_time_ladder(tool);
    EXPECT_EQ(shorter.sum_id, first.sum_id);
    EXPECT_EQ(texts(shorter.lower_ids), (std::vector<std::string>{"40 s", "95 s"}));
    EXPECT_EQ(tool.model.meanders.size(), shorter.upper_ids.size() + shorter.lower_ids.size());
    EXPECT_EQ(tool.model.meander_sums.size(), 1u);
    // Each run was one step of its own.
    tool.undo();
    EXPECT_EQ(tool.model.meanders.size(), 7u);
}

TEST_F(Ladder, WithoutAStreamItSaysSoAndChangesNothing) {
    tool.load_state(to_json(Document{}, {}));
    tool.reset_history();
    EXPECT_FALSE(generate_lead_time_ladder(tool));
    ASSERT_EQ(platform.count("info"), 1);
    EXPECT_EQ(platform.last("info")->title, "Hinweis");
    EXPECT_EQ(tool.history.undo_count(), 0u);
    EXPECT_TRUE(tool.model.meanders.empty());
}

TEST_F(Ladder, TheWorldGrowsWhereTheLadderWouldLeaveIt) {
    // The stream at the world's lower edge: no room below it for the ladder.
    // Box heights follow their texts, so the edge is found from a first load.
    auto load_shifted = [&](double dy) {
        test::WorkedExample shifted = ex;
        for (BoxData& b : shifted.b.doc.boxes) b.log_y += dy;
        for (RhombData& r : shifted.b.doc.rhombs) r.dict_rhomb_log_y += dy;
        EXPECT_TRUE(tool.load_state(to_json(shifted.b.doc, {})));
        tool.reset_history();
    };
    const double bottom = box(ex.saegen).log_y + box(ex.saegen).log_height;
    load_shifted(tool.world.canvas_height_log - 40 - bottom);
    ASSERT_EQ(box(ex.saegen).log_y + box(ex.saegen).log_height, tool.world.canvas_height_log - 40);
    const double height = tool.world.canvas_height_log;
    const LeadTimeLadder made = *generate_lead_time_ladder(tool);
    const MeanderData& lower = *tool.model.find_meander(made.lower_ids.front());
    const MeanderSumData& sum = *tool.model.find_meander_sum(made.sum_id);
    EXPECT_GT(tool.world.canvas_height_log, height);
    EXPECT_LE(lower.dict_meander_log_y1 + 40, tool.world.canvas_height_log);
    EXPECT_LE(sum.log_x + sum.log_width, tool.world.canvas_width_log);
    // One step: undo takes the growth back with the ladder.
    EXPECT_EQ(tool.history.undo_count(), 1u);
    tool.undo();
    EXPECT_EQ(tool.world.canvas_height_log, height);
}
