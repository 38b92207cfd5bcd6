#include "document/ComparisonMarks.h"
#include "document/SmallMap.h"
#include "support/MetricsMaps.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

TEST(ComparisonMarks, EachKindIsOutlinedWhereItIsDrawn) {
    const Document d = test::small_map();
    struct Case {
        ElementRef ref;
        MarkShape shape;
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {{ElementKind::Box, 1}, MarkShape::Rect, 100, 100, 300, 200},
        // Circleboxes and rhombs stand at their centre.
        {{ElementKind::Box, 2}, MarkShape::Ellipse, 66, 66, 106, 106},
        {{ElementKind::Rhomb, 3}, MarkShape::Diamond, 460, 160, 540, 240},
        // A flow's mark runs from its start to its arrow end.
        {{ElementKind::Connection, 1}, MarkShape::Line, 300, 180, 460, 200},
        {{ElementKind::Frame, 1}, MarkShape::Rect, 40, 40, 740, 440},
        // A swimlane spans the world.
        {{ElementKind::Swimlane, 1}, MarkShape::Rect, 20, 0, 4380, 480},
        // An upper arc with its text above the legs, a lower one below them.
        {{ElementKind::Meander, 1}, MarkShape::Rect, 100, 555, 300, 600},
        {{ElementKind::Meander, 2}, MarkShape::Rect, 300, 595, 500, 620},
        {{ElementKind::MeanderSum, 1}, MarkShape::Rect, 600, 560, 800, 640},
    };
    for (const Case& c : cases) {
        const std::optional<ComparisonMark> m = element_outline(d, c.ref, 4400);
        ASSERT_TRUE(m) << kind_name(c.ref.kind) << " " << c.ref.id;
        EXPECT_EQ(m->shape, c.shape) << kind_name(c.ref.kind) << " " << c.ref.id;
        EXPECT_EQ((std::array{m->x1, m->y1, m->x2, m->y2}), (std::array{c.x1, c.y1, c.x2, c.y2}))
            << kind_name(c.ref.kind) << " " << c.ref.id;
    }
    EXPECT_FALSE(element_outline(d, {ElementKind::Box, 99}, 4400));
}

TEST(ComparisonMarks, RemovedElementsAreOutlinedFromTheOtherFile) {
    const Document before = test::small_map();
    Document after = before;
    after.frames.clear();
    after.rhombs[0].dict_rhomb_log_x += 100;
    const std::vector<ComparisonMark> marks = comparison_marks(compare(before, after), before, after, 4400);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].kind, MarkKind::MovedFrom);
    EXPECT_EQ(marks[0].x1, 460);
    EXPECT_EQ(marks[1].kind, MarkKind::Removed);
    EXPECT_EQ(marks[1].ref, (ElementRef{ElementKind::Frame, 1}));
    EXPECT_EQ(marks[1].x2, 740);
    EXPECT_EQ(marks[2].kind, MarkKind::Changed);
    EXPECT_EQ(marks[2].x1, 560);
}

TEST(ComparisonMarks, NumbersAreWrittenTheGermanWay) {
    const std::pair<std::pair<double, int>, const char*> cases[] = {
        {{4560, 0}, "4.560"},       {{9.50407, 2}, "9,5"},  {{0.0428, 3}, "0,043"},
        {{-1234.5, 1}, "-1.234,5"}, {{0.0004, 3}, "0"},     {{1e6, 0}, "1.000.000"},
        {{105, 1}, "105"},          {{999.96, 1}, "1.000"}, {{0.05, 2}, "0,05"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(german_number(in.first, in.second), out) << in.first;
}

TEST(ComparisonMarks, FiguresOfBothMapsSideBySideWithTheirChange) {
    const test::WorkedExample before;
    const test::WorkedExample after("60 s");  // Fräsen faster by 35 s
    const std::vector<FigureComparison> rows =
        compare_figures(compute_metrics(before.b.doc), compute_metrics(after.b.doc));
    ASSERT_EQ(rows.size(), 7u);
    auto row = [&](const std::string& name) {
        for (const FigureComparison& f : rows)
            if (f.name == name) return f;
        ADD_FAILURE() << name;
        return FigureComparison{};
    };
    const FigureComparison takt = row("Kundentakt");
    EXPECT_EQ((std::array{takt.before, takt.after, takt.change}), (std::array<std::string, 3>{"105 s", "105 s", "unverändert"}));
    const FigureComparison processing = row("Prozesszeit");
    EXPECT_EQ((std::array{processing.before, processing.after, processing.change}),
              (std::array<std::string, 3>{"205 s", "170 s", "−35 s"}));
    EXPECT_EQ(row("Durchlaufzeit").before, "9,5 Tage");
    // 35 s less in a lead time of 9.5 days: too little for the places shown, but told.
    EXPECT_EQ(row("Durchlaufzeit").change, "geringfügig weniger");
    EXPECT_EQ(row("Wartezeit").change, "unverändert");
    EXPECT_EQ(row("Wertschöpfungsanteil").before, "0,043 %");
    EXPECT_EQ(row("Wertschöpfungsanteil").change, "−0,007 %-Pkt.");
    EXPECT_EQ(row("Mitarbeiter").after, "4");
    // 3 + 3 + 1.5 + 2 days of stock at 480 pieces a day.
    EXPECT_EQ(row("Gesamtbestand").before, "4.560 Stk");

    // A figure one map cannot compute shows as unclear, its change unknown.
    const test::WorkedExample unclear("schnell");
    const std::vector<FigureComparison> with_unclear =
        compare_figures(compute_metrics(before.b.doc), compute_metrics(unclear.b.doc));
    EXPECT_EQ(with_unclear[2].after, "unklar");
    EXPECT_EQ(with_unclear[2].change, "–");

    // Without a basis on one side there is nothing to set side by side.
    Document no_basis = after.b.doc;
    no_basis.metrics_basis.reset();
    EXPECT_TRUE(compare_figures(compute_metrics(before.b.doc), compute_metrics(no_basis)).empty());
}

}  // namespace
