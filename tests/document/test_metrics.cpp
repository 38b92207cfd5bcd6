#include "document/Metrics.h"
#include "support/MetricsMaps.h"

#include <gtest/gtest.h>

using namespace quom;
using quom::test::StreamBuilder;
using quom::test::WorkedExample;

namespace {

std::vector<std::optional<double>> reaches(const Metrics& m) {
    std::vector<std::optional<double>> r;
    for (const ProcessFigures& p : m.processes) r.push_back(p.reach_before_days);
    return r;
}

}  // namespace

TEST(Metrics, TheWorkedExample) {
    WorkedExample ex;
    // Information flows, a box connector and a box off the stream change nothing.
    const int control = ex.b.box("steuerung", 700, -400);
    ex.b.flow(StreamBuilder::out_of(control), StreamBuilder::into(ex.saegen), "pushinfoconnector");
    const int spare = ex.b.process("Entgraten", 700, 600, {{"mittlere_zykluszeit", "500 s"}});
    const Metrics m = compute_metrics(ex.b.doc);

    EXPECT_DOUBLE_EQ(*m.daily_demand, 480);
    EXPECT_DOUBLE_EQ(*m.available_seconds_per_day, 50400);
    EXPECT_DOUBLE_EQ(*m.takt_s, 105);

    ASSERT_EQ(m.processes.size(), 3u);
    EXPECT_EQ(m.critical_path, (std::vector<int>{ex.saegen, ex.fraesen, ex.montage}));
    EXPECT_EQ(m.off_stream_box_ids, std::vector<int>{spare});
    EXPECT_EQ(reaches(m), (std::vector<std::optional<double>>{3.0, 3.0, 1.5}));
    EXPECT_EQ(m.processes[0].reach_source, StockSource::OwnField);
    EXPECT_EQ(m.processes[1].reach_source, StockSource::Rhombs);
    EXPECT_EQ(m.processes[1].reach_rhomb_ids, std::vector<int>{ex.store_1440});
    EXPECT_DOUBLE_EQ(*m.reach_after_last_days, 2);

    const ProcessFigures& fraesen = m.processes[1];
    EXPECT_EQ(fraesen.name, "Fräsen");
    EXPECT_DOUBLE_EQ(*fraesen.cycle_time_s, 95);
    EXPECT_DOUBLE_EQ(*fraesen.oee, 0.8);
    EXPECT_DOUBLE_EQ(*fraesen.effective_cycle_time_s, 118.75);
    EXPECT_NEAR(*fraesen.share_of_takt, 118.75 / 105, 1e-12);
    EXPECT_TRUE(fraesen.over_takt);
    EXPECT_TRUE(fraesen.bottleneck);
    EXPECT_FALSE(m.processes[0].over_takt);
    EXPECT_FALSE(m.processes[2].over_takt);
    EXPECT_EQ(m.bottleneck_box_id, ex.fraesen);

    EXPECT_DOUBLE_EQ(*m.processing_time_s, 205);
    EXPECT_DOUBLE_EQ(*m.waiting_time_days, 9.5);
    EXPECT_NEAR(*m.lead_time_days, 9.50407, 5e-6);
    EXPECT_NEAR(*m.value_added_share * 100, 0.0428, 5e-5);
    EXPECT_DOUBLE_EQ(*m.operators_total, 4);
    EXPECT_NEAR(*m.operators_needed, 1.95, 5e-3);
    EXPECT_TRUE(m.unclear.empty());
    EXPECT_FALSE(m.branched);
    EXPECT_EQ(m.critical_path_reason, "");
}

// Two ways into the assembly and two ways out of it: the longest one is
// taken at each, and the panel's text says where and why.
TEST(Metrics, ABranchingStreamTakesItsLongestBranch) {
    StreamBuilder b;
    b.doc.metrics_basis = MetricsBasis{9600, 20, 2, 25200};
    const int supplier = b.box("kundelieferant", 0, 100);
    const int drehen = b.process("Drehen", 300, 0, {{"mittlere_zykluszeit", "30 s"}, {"material_bestand", "1 Tag"}});
    const int fraesen = b.process("Fräsen", 300, 300, {{"mittlere_zykluszeit", "50 s"}, {"material_bestand", "2 Tage"}});
    const int store = b.rhomb(550, 350, "960 Stk");  // 2 days
    const int montage = b.process("Montage", 700, 100, {{"mittlere_zykluszeit", "60 s"}});
    const int kunde = b.box("kundelieferant", 1100, 0, {{"unternehmensname", "Autowerk"}});
    const int packen = b.process("Verpacken", 900, 300,
                                 {{"mittlere_zykluszeit", "10 s"}, {"material_bestand", "0,5 Tage"}});
    const int haendler = b.box("kundelieferant", 1100, 300, {{"unternehmensname", "Handel"}});
    const int end_store = b.rhomb(950, 50, "1.200 Stk");  // 2.5 days
    b.flow(StreamBuilder::out_of(supplier), StreamBuilder::into(drehen));
    b.flow(StreamBuilder::out_of(supplier), StreamBuilder::into(fraesen));
    b.flow(StreamBuilder::out_of(drehen), StreamBuilder::into(montage));
    b.flow(StreamBuilder::out_of(fraesen), StreamBuilder::rhomb_in(store));
    b.flow(StreamBuilder::rhomb_out(store), StreamBuilder::into(montage));
    b.flow(StreamBuilder::out_of(montage), StreamBuilder::rhomb_in(end_store));
    b.flow(StreamBuilder::rhomb_out(end_store), StreamBuilder::into(kunde));
    b.flow(StreamBuilder::out_of(montage), StreamBuilder::into(packen));
    b.flow(StreamBuilder::out_of(packen), StreamBuilder::into(haendler));

    const Metrics m = compute_metrics(b.doc);
    ASSERT_EQ(m.processes.size(), 4u);
    EXPECT_EQ(m.processes[0].box_id, drehen);  // same column: the upper one first
    EXPECT_EQ(m.processes[1].box_id, fraesen);
    EXPECT_EQ(m.critical_path, (std::vector<int>{fraesen, montage}));
    // Fräsen 2 days + store 2 days, then 2.5 days to the customer, against
    // Drehen's 1 day and Verpacken's half day.
    EXPECT_DOUBLE_EQ(*m.waiting_time_days, 6.5);
    EXPECT_DOUBLE_EQ(*m.processing_time_s, 110);
    EXPECT_DOUBLE_EQ(*m.processes[2].reach_before_days, 2);  // Montage, through the store
    EXPECT_FALSE(m.processes[0].on_critical_path);
    EXPECT_FALSE(m.processes[3].on_critical_path);
    // Every process has its figures, on the path or not.
    EXPECT_DOUBLE_EQ(*m.processes[3].reach_before_days, 0.5);
    EXPECT_EQ(m.bottleneck_box_id, montage);

    ASSERT_TRUE(m.branched);
    ASSERT_EQ(m.branch_choices.size(), 2u);
    EXPECT_EQ(m.branch_choices[0].at, (ElementRef{ElementKind::Box, montage}));
    EXPECT_EQ(m.branch_choices[0].taken_after, fraesen);
    EXPECT_EQ(m.branch_choices[0].other_after, drehen);
    EXPECT_EQ(m.branch_choices[1].at.id, 0);
    EXPECT_EQ(m.branch_choices[1].taken_after, montage);
    EXPECT_EQ(m.branch_choices[1].other_after, packen);
    EXPECT_NE(m.critical_path_reason.find("vor „Montage“ nach „Fräsen“ (4"), std::string::npos) << m.critical_path_reason;
    EXPECT_NE(m.critical_path_reason.find("statt nach „Drehen“ (1"), std::string::npos) << m.critical_path_reason;
    EXPECT_NE(m.critical_path_reason.find("bis zum Ende nach „Montage“ (6,5 Tage) statt nach „Verpacken“ (4,5"),
              std::string::npos)
        << m.critical_path_reason;
}

// An unreadable cycle time makes every figure it feeds unknown, names the
// box, the field and the text, and leaves the rest as it was.
TEST(Metrics, AnUnreadableCycleTimeIsNamedAndFeedsNothing) {
    WorkedExample ex("schnell");
    const Metrics m = compute_metrics(ex.b.doc);
    ASSERT_EQ(m.unclear.size(), 1u);
    EXPECT_EQ(m.unclear[0], (UnclearInput{{ElementKind::Box, ex.fraesen}, "mittlere Zykluszeit", "schnell"}));
    const ProcessFigures& fraesen = m.processes[1];
    EXPECT_FALSE(fraesen.cycle_time_s);
    EXPECT_FALSE(fraesen.effective_cycle_time_s);
    EXPECT_FALSE(fraesen.share_of_takt);
    EXPECT_FALSE(m.processing_time_s);
    EXPECT_FALSE(m.lead_time_days);
    EXPECT_FALSE(m.value_added_share);
    EXPECT_FALSE(m.operators_needed);
    EXPECT_FALSE(m.bottleneck_box_id);  // Fräsen might be slower than anyone
    // What it does not feed stays.
    EXPECT_DOUBLE_EQ(*m.waiting_time_days, 9.5);
    EXPECT_DOUBLE_EQ(*m.takt_s, 105);
    EXPECT_DOUBLE_EQ(*m.processes[2].effective_cycle_time_s, 70);
    EXPECT_DOUBLE_EQ(*m.operators_total, 4);
}

// Unreadable texts elsewhere: an OEE, an operator count, a stock label.
TEST(Metrics, OtherUnreadableInputsAreNamedToo) {
    WorkedExample ex;
    ex.b.doc.boxes[ex.saegen - 1].field_values.insert_or_assign("auslastung_oee", "hoch");
    ex.b.doc.boxes[ex.montage - 1].field_values.insert_or_assign("mitarbeiteranzahl", "2-3");
    ex.b.doc.rhombs[ex.store_960 - 1].dict_rhomb_label_text = "5 Paletten";
    const Metrics m = compute_metrics(ex.b.doc);
    EXPECT_EQ(m.unclear, (std::vector<UnclearInput>{
                             {{ElementKind::Box, ex.saegen}, "Auslastung/OEE", "hoch"},
                             {{ElementKind::Box, ex.montage}, "Mitarbeiteranzahl", "2-3"},
                             {{ElementKind::Rhomb, ex.store_960}, "Name/Menge", "5 Paletten"},
                         }));
    EXPECT_FALSE(m.processes[0].effective_cycle_time_s);
    EXPECT_DOUBLE_EQ(*m.processes[0].cycle_time_s, 40);
    EXPECT_FALSE(m.operators_total);
    EXPECT_FALSE(m.reach_after_last_days);
    EXPECT_FALSE(m.waiting_time_days);
    EXPECT_DOUBLE_EQ(*m.processing_time_s, 205);
}

// Without a basis there is no takt and no reach from pieces; cycle times,
// reaches in days, operators and the bottleneck are still computed.
TEST(Metrics, WithoutABasis) {
    WorkedExample ex;
    ex.b.doc.metrics_basis.reset();
    const Metrics m = compute_metrics(ex.b.doc);
    EXPECT_FALSE(m.takt_s);
    EXPECT_FALSE(m.daily_demand);
    EXPECT_FALSE(m.available_seconds_per_day);
    EXPECT_EQ(reaches(m), (std::vector<std::optional<double>>{3.0, std::nullopt, std::nullopt}));
    EXPECT_FALSE(m.reach_after_last_days);
    EXPECT_FALSE(m.waiting_time_days);
    EXPECT_FALSE(m.lead_time_days);
    EXPECT_FALSE(m.value_added_share);
    EXPECT_FALSE(m.operators_needed);
    EXPECT_FALSE(m.processes[1].share_of_takt);
    EXPECT_FALSE(m.processes[1].over_takt);
    EXPECT_DOUBLE_EQ(*m.processing_time_s, 205);
    EXPECT_DOUBLE_EQ(*m.processes[1].effective_cycle_time_s, 118.75);
    EXPECT_EQ(m.bottleneck_box_id, ex.fraesen);
    EXPECT_DOUBLE_EQ(*m.operators_total, 4);
    EXPECT_EQ(m.critical_path.size(), 3u);
    EXPECT_TRUE(m.unclear.empty());  // nothing is unreadable, only unconvertible
    // A preview with a basis of its own.
    EXPECT_DOUBLE_EQ(*compute_metrics(ex.b.doc, MetricsBasis{9600, 20, 2, 25200}).takt_s, 105);
}

// The field rules: "max. Zykluszeit" when the mean is not filled; bare
// numbers in the unit the information box names, and unclear without one;
// a logistics box adds its reach and no time; older files name fields only.
TEST(Metrics, WhichFieldsAreRead) {
    StreamBuilder b;
    b.doc.metrics_basis = MetricsBasis{9600, 20, 2, 25200};
    const int a = b.process("A", 0, 0, {{"mittlere_zykluszeit", "???"}, {"max_zykluszeit", "1 min"}});
    const int lager = b.box("logistik", 300, 0,
                            {{"prozessname_logistik", "Lager"}, {"reichweite_liegezeit", "2 Tage"},
                             {"material_bestand", "9.600 Stk"}});
    const int c = b.process("C", 600, 0, {{"mittlere_zykluszeit", "30"}});
    const int d = b.box("produktion", 900, 0);
    b.doc.boxes.back().data.insert_or_assign("Prozessname Produktion", "D");
    b.doc.boxes.back().data.insert_or_assign("mittlere Zykluszeit", "15 s");
    b.flow(StreamBuilder::out_of(a), StreamBuilder::into(lager));
    b.flow(StreamBuilder::out_of(lager), StreamBuilder::into(c));
    b.flow(StreamBuilder::out_of(c), StreamBuilder::into(d));

    Metrics m = compute_metrics(b.doc);
    ASSERT_EQ(m.processes.size(), 4u);
    EXPECT_DOUBLE_EQ(*m.processes[0].cycle_time_s, 60);
    EXPECT_EQ(m.processes[0].cycle_time_field, "max. Zykluszeit");
    EXPECT_TRUE(m.processes[1].logistics);
    EXPECT_FALSE(m.processes[1].cycle_time_s);
    EXPECT_DOUBLE_EQ(*m.processes[1].reach_before_days, 2);
    EXPECT_EQ(m.processes[1].reach_field, "Reichweite/Liegezeit");
    EXPECT_EQ(m.processes[3].name, "D");
    EXPECT_DOUBLE_EQ(*m.processes[3].cycle_time_s, 15);
    EXPECT_EQ(m.unclear, (std::vector<UnclearInput>{{{ElementKind::Box, c}, "mittlere Zykluszeit", "30"}}));
    EXPECT_FALSE(m.processing_time_s);

    const int info = b.box("info", 0, 400, {{"einheit_aller_zeitangaben", "Sekunden"}});
    (void)info;
    m = compute_metrics(b.doc);
    EXPECT_TRUE(m.unclear.empty());
    EXPECT_DOUBLE_EQ(*m.processing_time_s, 105);  // 60 + 30 + 15; the store adds no time
    EXPECT_DOUBLE_EQ(*m.waiting_time_days, 2);
}

// A flow docked on another flow's port joins it; a ring (rework) is opened
// at its leftmost element and said so, and nothing hangs.
TEST(Metrics, FlowsOnFlowsAndRings) {
    WorkedExample ex;
    const int nacharbeit = ex.b.process("Nacharbeit", 1000, 400, {{"mittlere_zykluszeit", "20 s"}});
    // Montage -> Nacharbeit -> back to Sägen.
    ex.b.flow(StreamBuilder::out_of(ex.montage), StreamBuilder::into(nacharbeit));
    ex.b.flow(StreamBuilder::out_of(nacharbeit), StreamBuilder::into(ex.saegen));
    // A second supplier delivering onto the first flow's lower port.
    const int zweiter = ex.b.box("kundelieferant", 0, 300);
    ConnectorData onto;
    onto.id = 99;
    onto.type = "pullmaterialconnector";
    onto.start.port = PortRef{{ElementKind::Box, zweiter}, 1};
    onto.end.port = PortRef{{ElementKind::Connection, 1}, 1};
    ex.b.doc.connectors.push_back(onto);

    const Metrics m = compute_metrics(ex.b.doc);
    EXPECT_EQ(m.processes.size(), 4u);
    EXPECT_EQ(m.critical_path.front(), ex.saegen);
    EXPECT_NE(m.critical_path_reason.find("Ein Rückfluss im Kreis zählt nicht mit."), std::string::npos)
        << m.critical_path_reason;
    // Sägen now has two suppliers: still its own stock before it.
    EXPECT_DOUBLE_EQ(*m.processes[0].reach_before_days, 3);
}

TEST(Metrics, AnEmptyDocument) {
    const Metrics m = compute_metrics(Document{});
    EXPECT_TRUE(m.processes.empty());
    EXPECT_TRUE(m.critical_path.empty());
    EXPECT_FALSE(m.processing_time_s);
    EXPECT_FALSE(m.waiting_time_days);
    EXPECT_FALSE(m.bottleneck_box_id);
    EXPECT_FALSE(m.takt_s);
}
