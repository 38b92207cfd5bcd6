// The figures' windows: the basis dialog, the "Kennzahlen" panel beside the
// drawing and the line-balance chart, on the worked example.
#include "app/MainWindow.h"
#include "app/MetricsBasisDialog.h"
#include "app/MetricsPanel.h"
#include "app/LineBalanceWindow.h"
#include "export/LineBalanceChart.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// The worked example opened in a tool whose messages a test reads.
struct ExampleInTool : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the app data is there before the
    // tool and outlives it, and the platform must exist before the tool is constructed from it.
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    test::WorkedExample ex;

    ExampleInTool() {
        tool.build_main_area();
        EXPECT_TRUE(tool.load_state(to_json(ex.b.doc, {})));
        // Starts the tests from an empty history, so that undo_count() counts only the steps they
        // make themselves.
        tool.reset_history();
    }
};

// The name is the Qt object name of the field, not the label the user sees.
QLineEdit* entry(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }

}  // namespace

TEST_F(ExampleInTool, BasisDialogShowsTheBasisAndSetsWhatItsEntriesSay) {
    MetricsBasisDialog dialog(nullptr, tool);
    EXPECT_EQ(dialog.windowTitle(), "Kennzahlen-Grundlagen");
    EXPECT_EQ(entry(dialog, "demand_pieces")->text(), "9600");
    EXPECT_EQ(entry(dialog, "available_seconds_per_shift")->text(), "25200");
    // 9600 pieces over 20 days are 480 a day; 2 shifts of 25200 s are 50400 s a day; 50400 / 480 =
    // 105 s.
    EXPECT_EQ(dialog.preview()->text(), "Tagesbedarf 480 Stk · verfügbar 50.400 s je Tag · Kundentakt 105 s");

    // A wrong entry is named; nothing changes and the dialog stays.
    entry(dialog, "shifts_per_day")->setText("drei");
    // The preview follows the text at once, before take() is called, and gives no takt while an
    // entry can't be read.
    EXPECT_EQ(dialog.preview()->text(), "Kundentakt: noch unklar");
    EXPECT_FALSE(dialog.take());
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->title, "Kennzahlen-Grundlagen");
    EXPECT_NE(platform.last("warning")->text.find("„Schichten pro Tag“"), std::string::npos);
    EXPECT_EQ(tool.model.metrics_basis, ex.b.doc.metrics_basis);
    EXPECT_EQ(tool.history.undo_count(), 0u);

    entry(dialog, "shifts_per_day")->setText("3");
    // 7 h is 7 * 3600 = 25200 s, the value already set. The entry thus shows that a unit is
    // understood, while the resulting basis differs from the old one only in its shifts.
    entry(dialog, "available_seconds_per_shift")->setText("7 h");
    EXPECT_TRUE(dialog.take());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tool.model.metrics_basis, (MetricsBasis{9600, 20, 3, 25200}));
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Kennzahlen-Grundlagen ändern");
}

TEST_F(ExampleInTool, BasisDialogRemovesTheBasisOnlyWhereThereIsOne) {
    {
        MetricsBasisDialog dialog(nullptr, tool);
        QPushButton* remove = dialog.findChild<QPushButton*>("remove_basis");
        ASSERT_TRUE(remove && remove->isEnabled());
        // The dialog is never run with exec(), so the click has to change the tool directly.
        // Removing empties the optional basis instead of filling it with zeros, and counts as one
        // step to undo.
        remove->click();
        EXPECT_EQ(tool.model.metrics_basis, std::nullopt);
        EXPECT_EQ(tool.history.undo_count(), 1u);
    }
    MetricsBasisDialog empty(nullptr, tool);
    EXPECT_FALSE(empty.findChild<QPushButton*>("remove_basis")->isEnabled());
    EXPECT_EQ(entry(empty, "demand_pieces")->text(), "");
}

TEST(MetricsMenu, TheFiguresHaveTheirOwnMenuInTheMainMenu) {
    test::TempAppData appdata;
    MainWindow w;
    ASSERT_TRUE(w.analysis_menu());
    EXPECT_EQ(menu_entry_text(w.analysis_menu()->menuAction()), "Analyse");
    QStringList entries;
    for (QAction* a : w.analysis_menu()->actions())
        if (!a->isSeparator()) entries << menu_entry_text(a);
    EXPECT_TRUE(entries.contains("Kennzahlen-Grundlagen …")) << entries.join(" | ").toStdString();
}

namespace {

// The main window with the worked example opened and the panel shown.
struct ExampleInWindow : ::testing::Test {
    test::TempAppData appdata;
    MainWindow w;
    // A reference into w, so w must stay declared before it.
    ValueStreamTool& tool = w.tool();
    test::WorkedExample ex;

    ExampleInWindow() {
        // Boxes and rhombs move by the same 200, which keeps their positions relative to one
        // another.
        for (BoxData& b : ex.b.doc.boxes) b.log_y += 200;
        for (RhombData& r : ex.b.doc.rhombs) r.dict_rhomb_log_y += 200;
        EXPECT_TRUE(tool.load_state(to_json(ex.b.doc, {})));
        tool.reset_history();
        w.resize(1600, 1000);
        w.metrics_panel_action()->setChecked(true);
        w.show();
        // Runs whatever loading and showing have queued, so the tests read a settled panel. The
        // edits, undos and redos below are followed by the same call for the same reason.
        QCoreApplication::processEvents();
    }
    QTableWidget& rows() { return *w.metrics_panel()->processes(); }
    std::string cell(int row, int column) { return rows().item(row, column)->text().toStdString(); }
    // Looks the row up by its label, so the tests don't depend on the order of the rows. An
    // unknown label gives a text that no expected figure equals, and the failure then says what
    // was missing.
    std::string figure(const char* label) {
        QTableWidget& s = *w.metrics_panel()->summary();
        for (int r = 0; r < s.rowCount(); ++r)
            if (s.item(r, 0)->text() == QString::fromUtf8(label)) return s.item(r, 1)->text().toStdString();
        return "(keine Zeile)";
    }
    // The box dialog of a process answered with a new cycle time.
    void set_cycle_time(int box, const std::string& text) {
        // Answers each row with the text it already has, except for the cycle time, so the edit
        // changes nothing else. The answer's texts stay in the order of the request's rows. text
        // is captured by copy because the hook remains installed after this function returns.
        tool.hooks.ask_box_fields = [text](const BoxFieldsDialogRequest& r) {
            BoxFieldsDialogAnswer a;
            for (const DialogRow& row : r.rows) a.texts.push_back(row.label.starts_with("mittlere Zykluszeit") ? text : row.text);
            return std::optional(a);
        };
        {
            // The enclosing braces end the edit before processEvents() runs, so the panel is
            // brought up to date from a finished edit.
            EditScope edit(tool);  // as the double click that opens the dialog does
            tool.edit_box_fields(BoxId{box}, 0, 0);
        }
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_F(ExampleInWindow, PanelFollowsEditsUndoAndRedo) {
    ASSERT_TRUE(w.metrics_panel()->isVisible());
    ASSERT_EQ(rows().rowCount(), 3);
    EXPECT_EQ(cell(1, 0), "Fräsen");
    // The cycle time of 95 s at an OEE of 80 % gives 95 / 0.8 = 118.75 s, and 118.75 / 105 = 113.1
    // %. Bold type marks the bottleneck's row.
    EXPECT_EQ(cell(1, 4), "113,1 %");
    EXPECT_TRUE(rows().item(1, 0)->font().bold());
    EXPECT_EQ(figure("Kundentakt"), "105 s");
    EXPECT_EQ(figure("Engpass"), "„Fräsen“ (118,75 s)");
    EXPECT_EQ(figure("Durchlaufzeit"), "9,504 Tage");

    set_cycle_time(ex.fraesen, "50 s");
    EXPECT_EQ(cell(1, 1), "50 s");
    // 50 / 0.8 = 62.5 s, and 62.5 / 105 = 59.5 %. That is below the 70 s of "Montage", so the
    // bottleneck and the bold type move to row 2.
    EXPECT_EQ(cell(1, 4), "59,5 %");
    EXPECT_EQ(figure("Engpass"), "„Montage“ (70 s)");
    EXPECT_FALSE(rows().item(1, 0)->font().bold());
    EXPECT_TRUE(rows().item(2, 0)->font().bold());
    EXPECT_EQ(figure("Prozesszeit"), "160 s");

    tool.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(1, 4), "113,1 %");
    EXPECT_EQ(figure("Engpass"), "„Fräsen“ (118,75 s)");
    EXPECT_TRUE(rows().item(1, 0)->font().bold());

    tool.redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(figure("Engpass"), "„Montage“ (70 s)");

    // A new basis is a step the panel follows too.
    set_metrics_basis(tool, MetricsBasis{4800, 20, 2, 25200});
    QCoreApplication::processEvents();
    // 4800 pieces over 20 days are 240 a day, and 50400 / 240 = 210 s. "Montage" then takes 70 /
    // 210 = 33.3 % of the takt.
    EXPECT_EQ(figure("Kundentakt"), "210 s");
    EXPECT_EQ(cell(2, 4), "33,3 %");
    // Takes back the basis alone; the redone cycle time of 50 s stays.
    tool.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(figure("Kundentakt"), "105 s");
}

TEST_F(ExampleInWindow, HoverShowsFormulaAndInputsAndAClickShowsTheBox) {
    QTableWidget& s = *w.metrics_panel()->summary();
    // Stays empty if the row is not found, which fails the comparison below.
    QString takt_tip;
    for (int r = 0; r < s.rowCount(); ++r)
        if (s.item(r, 0)->text() == "Kundentakt") takt_tip = s.item(r, 1)->toolTip();
    EXPECT_EQ(takt_tip, "verfügbare Zeit je Tag ÷ Tagesbedarf = 50.400 s ÷ 480 Stk");
    EXPECT_EQ(rows().item(1, 3)->toolTip(), "Zykluszeit ÷ OEE = 95 s ÷ 80 %");

    // With nothing selected beforehand, the set compared below can only come from the click.
    tool.clear_selection();
    // visualItemRect() is in viewport coordinates, so the click goes to viewport(); sent to the
    // table itself, it would be off by the headers.
    const QRect at = rows().visualItemRect(rows().item(2, 0));
    QTest::mouseClick(rows().viewport(), Qt::LeftButton, {}, at.center());
    // The selection holds drawing items, not boxes, so the box's id is translated to its rectangle
    // through the views.
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{tool.views.box(BoxId{ex.montage})->rect});
}

TEST_F(ExampleInWindow, UnreadableInputsAreNamedAndTheShownStateIsKept) {
    set_cycle_time(ex.fraesen, "schnell");
    // One unreadable cycle time makes the whole sum unclear; it is not skipped, which would show a
    // sum that is too small.
    EXPECT_EQ(figure("Prozesszeit"), "unklar");
    EXPECT_EQ(cell(1, 1), "unklar");
    EXPECT_EQ(w.metrics_panel()->notes()->text(), "„Fräsen“, Feld „mittlere Zykluszeit“: „schnell“ ist unklar.");

    w.metrics_panel_action()->setChecked(false);
    EXPECT_FALSE(w.metrics_panel()->isVisible());
    {
        // This window is built while the first is still open, so the choice has to be kept when
        // the action is toggled, not when the window closes.
        MainWindow again;
        EXPECT_FALSE(again.metrics_panel_action()->isChecked());
    }
    w.metrics_panel_action()->setChecked(true);
    MainWindow again;
    EXPECT_TRUE(again.metrics_panel_action()->isChecked());
}

TEST_F(ExampleInWindow, ChartWindowFollowsEditsAndUndo) {
    w.show_line_balance();
    LineBalanceWindow* chart = w.line_balance_window();
    ASSERT_TRUE(chart && chart->isVisible());
    EXPECT_EQ(chart->windowTitle(), "Taktabstimmung");
    // Searches the chart anew on each call, so it counts the items as they are after the latest
    // edit.
    auto over_takt = [&] { return chart->chart().find_withtag(CHART_OVER_TAKT_TAG).size(); };
    // Only the 118.75 s of "Fräsen" exceed the takt of 105 s; at 62.5 s after the edit nothing
    // does.
    EXPECT_EQ(over_takt(), 1u);
    EXPECT_EQ(chart->metrics().bottleneck_box_id, ex.fraesen);

    set_cycle_time(ex.fraesen, "50 s");
    EXPECT_EQ(over_takt(), 0u);
    EXPECT_EQ(chart->metrics().bottleneck_box_id, ex.montage);
    tool.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(over_takt(), 1u);

    // Opened again: the same window, raised.
    w.show_line_balance();
    EXPECT_EQ(w.line_balance_window(), chart);
    QStringList entries;
    for (QAction* a : w.analysis_menu()->actions()) entries << menu_entry_text(a);
    EXPECT_TRUE(entries.contains("Taktabstimmung …") && entries.contains("Kennzahlen anzeigen"))
        << entries.join(" | ").toStdString();
}
