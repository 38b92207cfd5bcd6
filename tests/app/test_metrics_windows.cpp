// The figures' windows: the basis dialog, the "Kennzahlen" panel beside the
// drawing and the line-balance chart, on the worked example.
#include "app/MainWindow.h"
#include "app/MetricsBasisDialog.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// The worked example opened in a tool whose messages a test reads.
struct ExampleInTool : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    test::WorkedExample ex;

    ExampleInTool() {
        tool._build_main_area();
        EXPECT_TRUE(tool._load_state(to_json(ex.b.doc, {})));
        tool.reset_history();
    }
};

QLineEdit* entry(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }

}  // namespace

TEST_F(ExampleInTool, BasisDialogShowsTheBasisAndSetsWhatItsEntriesSay) {
    MetricsBasisDialog dialog(nullptr, tool);
    EXPECT_EQ(dialog.windowTitle(), "Kennzahlen-Grundlagen");
    EXPECT_EQ(entry(dialog, "demand_pieces")->text(), "9600");
    EXPECT_EQ(entry(dialog, "available_seconds_per_shift")->text(), "25200");
    EXPECT_EQ(dialog.preview()->text(), "Tagesbedarf 480 Stk · verfügbar 50.400 s je Tag · Kundentakt 105 s");

    // A wrong entry is named; nothing changes and the dialog stays.
    entry(dialog, "shifts_per_day")->setText("drei");
    EXPECT_EQ(dialog.preview()->text(), "Kundentakt: noch unklar");
    EXPECT_FALSE(dialog.take());
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->title, "Kennzahlen-Grundlagen");
    EXPECT_NE(platform.last("warning")->text.find("„Schichten pro Tag“"), std::string::npos);
    EXPECT_EQ(tool.metrics_basis, ex.b.doc.metrics_basis);
    EXPECT_EQ(tool.history.undo_count(), 0u);

    entry(dialog, "shifts_per_day")->setText("3");
    entry(dialog, "available_seconds_per_shift")->setText("7 h");
    EXPECT_TRUE(dialog.take());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tool.metrics_basis, (MetricsBasis{9600, 20, 3, 25200}));
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Kennzahlen-Grundlagen ändern");
}

TEST_F(ExampleInTool, BasisDialogRemovesTheBasisOnlyWhereThereIsOne) {
    {
        MetricsBasisDialog dialog(nullptr, tool);
        QPushButton* remove = dialog.findChild<QPushButton*>("remove_basis");
        ASSERT_TRUE(remove && remove->isEnabled());
        remove->click();
        EXPECT_EQ(tool.metrics_basis, std::nullopt);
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
