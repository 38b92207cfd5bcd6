// The basis of the figures as the dialog reads it, set as one undo step, and
// a process's box shown from the panel.
#include "document/Metrics.h"
#include "document/MetricsText.h"
#include "session/MetricsEditing.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

// The four entries stand in the order demand, period in days, shifts per day, time per shift. Each
// rejected case spoils just one of them, so the message has to name exactly that entry.
TEST(BasisEntries, ReadAsTheBoxFieldsAreWithAnOptionalUnit) {
    struct Case {
        BasisEntries entries;
        std::optional<MetricsBasis> basis;
        // Null marks a case that must be read successfully, with an empty error text.
        const char* error_names;  // the entry the message names
    };
    // Units convert on reading: "4 Wochen" counts 5 days a week and gives 20, "7 h" is 7 × 3,600 =
    // 25,200 s, and "420 min" is 420 × 60, the same. A point before three digits groups thousands,
    // as in "9.600", while "1.5" stays a decimal. A unit of the wrong kind is refused, such as
    // pieces for the period or days for the shift time. "25 h" has a fitting unit but comes to
    // 90,000 s, more than the 86,400 s allowed.
    const Case cases[] = {
        {{"9600", "20", "2", "25200"}, MetricsBasis{9600, 20, 2, 25200}, nullptr},
        {{"9.600 Stk", "4 Wochen", "2", "7 h"}, MetricsBasis{9600, 20, 2, 25200}, nullptr},
        {{" 1 440 Stück ", "1,5 Tage", "1.5", "420 min"}, MetricsBasis{1440, 1.5, 1.5, 25200}, nullptr},
        {{"", "20", "2", "25200"}, std::nullopt, "„Kundenbedarf“"},
        {{"0", "20", "2", "25200"}, std::nullopt, "„Kundenbedarf“"},
        {{"-5", "20", "2", "25200"}, std::nullopt, "„Kundenbedarf“"},
        {{"9600", "20 Stk", "2", "25200"}, std::nullopt, "„Zeitraum“"},
        {{"9600", "20", "zwei", "25200"}, std::nullopt, "„Schichten pro Tag“"},
        {{"9600", "20", "25", "25200"}, std::nullopt, "„Schichten pro Tag“"},
        {{"9600", "20", "2", "3 Tage"}, std::nullopt, "„Verfügbare Zeit je Schicht“"},
        {{"9600", "20", "2", "25 h"}, std::nullopt, "„Verfügbare Zeit je Schicht“"},
        {{"9600", "20", "2", "???"}, std::nullopt, "„Verfügbare Zeit je Schicht“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.demand_pieces + " | " + c.entries.demand_period_days + " | " + c.entries.shifts_per_day +
                     " | " + c.entries.seconds_per_shift);
        const BasisReading r = read_basis_entries(c.entries);
        EXPECT_EQ(r.basis, c.basis);
        if (c.error_names) {
            // Only the quoted entry name is looked for, which leaves the table independent of the
            // rest of the wording.
            EXPECT_NE(r.error.find(c.error_names), std::string::npos) << r.error;
        } else {
            EXPECT_EQ(r.error, "");
        }
    }
    // Two messages are compared in full because they state the accepted range: above 0, with the
    // upper limit itself still allowed.
    EXPECT_EQ(read_basis_entries({"9600", "20", "25", "25200"}).error,
              "Bitte geben Sie bei „Schichten pro Tag“ eine Zahl größer als 0 und höchstens 24 ein.");
    EXPECT_EQ(read_basis_entries({"9600", "20", "2", "25 h"}).error,
              "Bitte geben Sie bei „Verfügbare Zeit je Schicht“ eine Zahl größer als 0 und höchstens 86.400 ein.");
}

TEST(BasisEntries, ABasisShownReadsBackAsItselfAndPreviewsItsTakt) {
    // The comparison is exact, so the entry texts must keep every digit, including the fractions
    // in 1234567.5 and 27000.125. The last basis uses 24 shifts and 86,400 s, the highest values
    // those two entries accept.
    for (const MetricsBasis b : {MetricsBasis{9600, 20, 2, 25200}, MetricsBasis{1234567.5, 0.25, 1.5, 27000.125},
                                 MetricsBasis{1e12, 36500, 24, 86400}}) {
        const BasisEntries e = basis_entries(b);
        EXPECT_EQ(read_basis_entries(e).basis, b) << e.demand_pieces << " " << e.seconds_per_shift;
    }
    EXPECT_EQ(basis_entries(std::nullopt), BasisEntries{});
    // 9,600 ÷ 20 = 480 pieces a day and 2 × 25,200 = 50,400 s a day, so one piece is due every
    // 50,400 ÷ 480 = 105 s. With any of these inputs unreadable there is no takt to show; the
    // empty period below leaves the preview empty.
    EXPECT_EQ(basis_preview({"9600", "20", "2", "25200"}),
              "Tagesbedarf 480 Stk · verfügbar 50.400 s je Tag · Kundentakt 105 s");
    EXPECT_EQ(basis_preview({"9600", "", "2", "25200"}), "");
}

TEST(FigureTexts, GermanNumbersWithTheirUnits) {
    struct Case {
        std::optional<double> value;
        FigureUnit unit;
        const char* text;
    };
    // Percent values come in as fractions, so 0.05 reads "5 %", and a small share keeps more
    // decimals: 0.000428 becomes "0,043 %" where 1.13095 becomes "113,1 %". Trailing zeros are
    // dropped, exactly one day takes the singular, and a negative value that rounds to zero loses
    // its sign.
    const Case cases[] = {
        {105, FigureUnit::Seconds, "105 s"},
        {118.75, FigureUnit::Seconds, "118,75 s"},
        {50400, FigureUnit::Seconds, "50.400 s"},
        {1234567.891, FigureUnit::Seconds, "1.234.567,89 s"},
        {9.50407, FigureUnit::Days, "9,504 Tage"},
        {1, FigureUnit::Days, "1 Tag"},
        {1440, FigureUnit::Pieces, "1.440 Stk"},
        {0.000428, FigureUnit::Percent, "0,043 %"},
        {118.75 / 105, FigureUnit::Percent, "113,1 %"},
        {0.05, FigureUnit::Percent, "5 %"},
        {-0.0001, FigureUnit::None, "0"},
        {-1500.5, FigureUnit::None, "-1.500,5"},
        {std::nullopt, FigureUnit::Seconds, "unklar"},
    };
    for (const Case& c : cases) EXPECT_EQ(figure_text(c.value, c.unit), c.text);
}

// The panel's words for the worked example: each figure with the formula and
// the inputs it came from.
TEST(FigureTexts, TheWorkedExampleInThePanelsWords) {
    const test::WorkedExample ex;
    const Metrics m = compute_metrics(ex.b.doc);
    std::map<std::string, FigureLine> lines;
    // Keyed by label, so the checks do not depend on the order of the lines. A missing label
    // yields an empty line, which fails its comparison.
    for (const FigureLine& l : summary_lines(m)) lines[l.label] = l;
    EXPECT_EQ(lines["Grundlagen"].value, "9.600 Stk in 20 Arbeitstagen, 2 × 25.200 s");
    EXPECT_EQ(lines["Kundentakt"].value, "105 s");
    EXPECT_EQ(lines["Kundentakt"].formula, "verfügbare Zeit je Tag ÷ Tagesbedarf = 50.400 s ÷ 480 Stk");
    // The waits add up to 3 + 3 + 1.5 + 2 = 9.5 days; the 205 s of process time add 205 ÷ 50,400 =
    // 0.00407 of a day.
    EXPECT_EQ(lines["Durchlaufzeit"].value, "9,504 Tage");
    EXPECT_EQ(lines["Prozesszeit"].formula, "Summe der Zykluszeiten auf dem kritischen Pfad = 40 s + 95 s + 70 s");
    EXPECT_EQ(lines["Wartezeit"].formula,
              "Summe der Reichweiten auf dem kritischen Pfad = 3 Tage + 3 Tage + 1,5 Tage + 2 Tage nach dem letzten Prozess");
    // Process time over lead time, both in seconds: 205 ÷ (9.50407 × 50,400) is about 0.000428.
    EXPECT_EQ(lines["Flussgrad"].value, "0,043 %");
    EXPECT_EQ(lines["Mitarbeiter"].value, "4");
    EXPECT_EQ(lines["Mitarbeiterbedarf"].value, "1,95");
    EXPECT_EQ(lines["Engpass"].value, "„Fräsen“ (118,75 s)");
    EXPECT_EQ(lines["Engpass"].formula, "der Prozess mit der größten effektiven Zykluszeit; über dem Kundentakt: „Fräsen“");

    const std::vector<ProcessRow> rows = process_rows(m);
    // Stops the test here if the count is off, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    const ProcessRow& fraesen = rows[1];
    EXPECT_EQ(fraesen.box_id, ex.fraesen);
    EXPECT_EQ(std::vector<std::string>(std::begin(fraesen.cells), std::end(fraesen.cells)),
              (std::vector<std::string>{"Fräsen", "95 s", "80 %", "118,75 s", "113,1 %", "3 Tage"}));
    // Tips share their index with the cells: this one explains the "118,75 s" in cell 3.
    EXPECT_EQ(fraesen.tips[3], "Zykluszeit ÷ OEE = 95 s ÷ 80 %");
    EXPECT_TRUE(fraesen.bottleneck && fraesen.over_takt);
    EXPECT_FALSE(rows[0].over_takt || rows[2].over_takt);

    // An unreadable cycle time: the figures it feeds say so, and the box,
    // field and text are named.
    const test::WorkedExample unreadable("schnell");
    const Metrics u = compute_metrics(unreadable.b.doc);
    for (const FigureLine& l : summary_lines(u))
        if (l.label == "Prozesszeit" || l.label == "Durchlaufzeit" || l.label == "Engpass") {
            EXPECT_EQ(l.value, "unklar") << l.label;
            EXPECT_TRUE(l.unclear);
        }
    // The whole list is compared, so the one unreadable field must be reported once and nothing
    // else with it.
    EXPECT_EQ(unclear_lines(unreadable.b.doc, u), std::vector<std::string>{"„Fräsen“, Feld „mittlere Zykluszeit“: „schnell“ ist unklar."});
}

namespace {

struct ExampleTool : ::testing::Test {
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    test::WorkedExample ex;

    ExampleTool() {
        // Away from the world's edges, which no view goes beyond.
        for (BoxData& b : ex.b.doc.boxes) b.log_x += 400, b.log_y += 400;
        for (RhombData& r : ex.b.doc.rhombs) r.dict_rhomb_log_x += 400, r.dict_rhomb_log_y += 400;
        tool.build_main_area();
        EXPECT_TRUE(tool.load_state(to_json(ex.b.doc, {})));
        // Loading must not count as a step, or the undo counts below would not start from zero.
        tool.reset_history();
    }
};

}  // namespace

TEST_F(ExampleTool, ChangingTheBasisIsOneStepThatUndoAndRedoTakeBackAndForth) {
    // Half the demand is 240 pieces a day, which doubles the takt: 50,400 ÷ 240 = 210 s.
    const MetricsBasis half{4800, 20, 2, 25200};
    const Document opened = tool.document();
    ASSERT_EQ(tool.model.metrics_basis, ex.b.doc.metrics_basis);
    EXPECT_DOUBLE_EQ(*compute_metrics(tool.document()).takt_s, 105);

    EXPECT_TRUE(set_metrics_basis(tool, half));
    EXPECT_FALSE(set_metrics_basis(tool, half));  // the same again is no step
    EXPECT_EQ(tool.history.undo_count(), 1u);
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Kennzahlen-Grundlagen ändern");
    EXPECT_DOUBLE_EQ(*compute_metrics(tool.document()).takt_s, 210);

    EXPECT_TRUE(set_metrics_basis(tool, std::nullopt));
    EXPECT_FALSE(compute_metrics(tool.document()).takt_s);
    // A cleared basis is left out of the saved document altogether.
    EXPECT_FALSE(to_json(tool.document(), {}).contains("metrics_basis"));

    tool.undo();
    EXPECT_EQ(tool.model.metrics_basis, half);
    tool.undo();
    EXPECT_EQ(tool.model.metrics_basis, ex.b.doc.metrics_basis);
    EXPECT_TRUE(tool.document().same_content(opened));
    tool.redo();
    tool.redo();
    EXPECT_EQ(tool.model.metrics_basis, std::nullopt);
    // With both steps redone nothing is left to repeat, so the menu text names no step.
    EXPECT_EQ(tool.redo_menu_text(), "Wiederholen");
}

TEST_F(ExampleTool, ShowingAProcessSelectsItsBoxAloneAndScrollsItIntoView) {
    // Wide enough for one box, not for the stream.
    const Rect whole = *tool.canvas.bbox(tool.views.box(BoxId{ex.montage})->rect);
    tool.canvas.set_viewport_size(whole.width() + 100, whole.height() + 100);
    tool.canvas.xview_moveto(0.6);
    tool.canvas.yview_moveto(0.6);
    ASSERT_TRUE(show_box(tool, ex.montage));
    // Looked up after the call, so the checks use the view's current item and its position.
    const ItemId rect = tool.views.box(BoxId{ex.montage})->rect;
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{rect});
    const Rect b = *tool.canvas.bbox(rect);
    EXPECT_GE(b.x1, tool.canvas.view_x());
    EXPECT_LE(b.x2, tool.canvas.view_x() + tool.canvas.viewport_width());
    EXPECT_GE(b.y1, tool.canvas.view_y());
    EXPECT_LE(b.y2, tool.canvas.view_y() + tool.canvas.viewport_height());
    // An unknown id is refused and leaves the earlier selection as it was.
    EXPECT_FALSE(show_box(tool, 999));
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{rect});
}

TEST(FigureTexts, BoxesOffTheStreamByNameAndLongSumsShortened) {
    test::WorkedExample ex;
    // No flow is drawn to either process, which alone keeps them off the stream; the one without a
    // name is listed by its id.
    ex.b.process("Entgraten", 700, 600, {{"mittlere_zykluszeit", "500 s"}});
    const int unnamed = ex.b.process("", 900, 600);
    const Metrics m = compute_metrics(ex.b.doc);
    EXPECT_EQ(off_stream_line(ex.b.doc, m),
              "Nicht im Wertstrom (ohne Materialfluss): „Entgraten“, Kästchen " + std::to_string(unnamed));

    test::StreamBuilder b;
    int previous = b.box("kundelieferant", 0, 0);
    for (int i = 0; i < 12; ++i) {
        const int p = b.process("P" + std::to_string(i), 300.0 * (i + 1), 0, {{"mittlere_zykluszeit", "10 s"}});
        // Chains each process to the one before, so all twelve lie on the critical path.
        b.flow(test::StreamBuilder::out_of(previous), test::StreamBuilder::into(p));
        previous = p;
    }
    for (const FigureLine& l : summary_lines(compute_metrics(b.doc)))
        if (l.label == "Prozesszeit") {
            EXPECT_EQ(l.value, "120 s");
            // Only the first ten terms are written out, followed by the full count; the value
            // still sums all twelve.
            EXPECT_EQ(l.formula, "Summe der Zykluszeiten auf dem kritischen Pfad = 10 s + 10 s + 10 s + 10 s + 10 s + 10 s + "
                                 "10 s + 10 s + 10 s + 10 s + … (12 Werte)");
        }
}
