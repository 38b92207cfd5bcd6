/*
 * Drives the editing dialogs and the main window's search field with simulated Qt key and mouse
 * events, then checks what a user would see and what the program keeps. The small entry and symbol
 * dialogs are built without a parent from hand-made requests and judged by their result,
 * visibility and answer. The text field setup dialog is built from a live tool's model, so its
 * tests also compare the tool's definitions and the user data file after OK or Abbrechen. Events
 * go straight to the widgets, so a dialog is shown first, and pending events are processed before
 * geometry or a rebuilt order is read.
 */
#include "app/ElementDialogs.h"
#include "app/MainWindow.h"
#include "app/MeanderSumWindow.h"
#include "app/TextFieldSetupDialog.h"
#include "fields/FieldMerge.h"
#include "fields/UserDataFile.h"
#include "support/TestSupport.h"
#include "view/Constants.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace quom;

namespace {

// Takes a plain int so that key codes kept in case tables and loops can be passed on; the cast
// picks the Qt::Key overload of keyClick.
void key(QWidget* w, int k) { QTest::keyClick(w, static_cast<Qt::Key>(k)); }

// Numbers the labels from 1 in the order of the texts: {"a", "b"} gives "Feld 1:" holding "a" and
// "Feld 2:" holding "b".
std::vector<DialogRow> rows(std::initializer_list<const char*> texts) {
    std::vector<DialogRow> out;
    int i = 0;
    for (const char* t : texts) out.push_back({"Feld " + std::to_string(++i) + ":", t});
    return out;
}

}  // namespace

// Return accepts even when it is sent to the "cancel" button, so that button must not treat Return
// as a click on itself.
TEST(ElementDialogWindows, ReturnAnywhereIsOkEscapeIsCancel) {
    struct Case {
        const char* what;
        int key;
        // A function rather than a pointer, because each case builds its own dialog and the widget
        // exists only after that.
        std::function<QWidget*(EntryDialog&)> focus;
        int result;
    };
    const Case cases[] = {
        {"Return in the last entry", Qt::Key_Return, [](EntryDialog& d) { return d.entry(1); }, QDialog::Accepted},
        {"Enter in the first entry", Qt::Key_Enter, [](EntryDialog& d) { return d.entry(0); }, QDialog::Accepted},
        {"Return on Abbrechen", Qt::Key_Return,
         [](EntryDialog& d) { return d.findChild<QPushButton*>("cancel"); }, QDialog::Accepted},
        {"Escape in an entry", Qt::Key_Escape, [](EntryDialog& d) { return d.entry(0); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, since the key closes it and leaves its result behind.
        ConnectionLabelsDialog dialog(nullptr, {"Verbinder-Textfelder bearbeiten", rows({"a", "b"}), {}});
        dialog.show();
        QWidget* target = c.focus(dialog);
        target->setFocus();
        key(target, c.key);
        EXPECT_EQ(dialog.result(), c.result) << c.what;
        // Needed beside the result: a QDialog starts with the result Rejected, so for Escape it is
        // the closing that shows the key was handled.
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }
}

TEST(ElementDialogWindows, FirstEntryOpensFocusedWithItsTextSelected) {
    EntryDialog dialog(nullptr, "Rahmen-Beschriftung bearbeiten", rows({"Rahmen", "x"}));
    dialog.add_centered_buttons();
    dialog.show();
    dialog.activateWindow();
    dialog.focus_first_entry();
    EXPECT_EQ(dialog.entry(0)->selectedText(), "Rahmen");
    // Typing replaces a selection, so "Rahmen" becomes exactly "Neu"; without the selection the
    // old text would still be part of the entry. The second entry stays "x".
    QTest::keyClicks(dialog.entry(0), "Neu");
    EXPECT_EQ(dialog.texts(), (std::vector<std::string>{"Neu", "x"}));
}

// "individual" describes fields whose rules differ; it is shown as checked but cannot be picked,
// and the answer holds no bulk choice until another button is clicked.
TEST(ElementDialogWindows, BoxDialogIndividualOnlyShowsAMixedState) {
    BoxFieldsDialog dialog(nullptr, {"Kästchen-Textfelder bearbeiten – Produktion", rows({"a", "b", "c"}),
                                     "individual", {}});
    dialog.show();
    QRadioButton* individual = dialog.bulk_button("individual");
    ASSERT_NE(individual, nullptr);
    EXPECT_TRUE(individual->isChecked());
    EXPECT_FALSE(individual->isEnabled());
    EXPECT_FALSE(dialog.answer().chosen_bulk_visibility);

    QTest::mouseClick(dialog.bulk_button("wenn_gefüllt"), Qt::LeftButton);
    // The click lands on a disabled button, so the choice made just before has to survive it.
    QTest::mouseClick(individual, Qt::LeftButton);
    EXPECT_FALSE(individual->isChecked());
    EXPECT_EQ(dialog.answer().chosen_bulk_visibility, "wenn_gefüllt");
    QTest::mouseClick(dialog.bulk_button("editieren"), Qt::LeftButton);
    EXPECT_EQ(dialog.answer().chosen_bulk_visibility, "editieren");
}

TEST(ElementDialogWindows, SymbolPickerLaysOutFivePerRowAndAClickChooses) {
    test::TempAppData appdata;
    SymbolImages symbols;
    symbols.load(default_resource_dir() + "/Symbole");
    SymbolPickerRequest request{"Verbinder-Symbol auswählen",
                                symbol_choices(symbols, connection_symbol_keys("pushmaterialconnector")), {}};
    // The grid positions below depend on this count: 19 symbols at five per row fill three rows
    // (15) and leave four for the last.
    ASSERT_EQ(request.choices.size(), 19u);
    SymbolPickerDialog dialog(nullptr, request);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->columnCount(), 5);
    // Row 3 is the fourth row; its four symbols take columns 0 to 3, so column 3 is filled and
    // column 4 is empty.
    EXPECT_NE(grid->itemAtPosition(3, 3), nullptr);
    EXPECT_EQ(grid->itemAtPosition(3, 4), nullptr);

    dialog.show();
    for (int k : {Qt::Key_Return, Qt::Key_A, Qt::Key_Right}) key(&dialog, k);  // no other key bindings
    EXPECT_TRUE(dialog.isVisible());
    // Each button is found by its symbol's key as object name, and the same key comes back from
    // chosen().
    QTest::mouseClick(dialog.findChild<QToolButton*>("push_material_07"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), "push_material_07");
}

// Escape closes a symbol picker like its frame does: nothing chosen.
TEST(ElementDialogWindows, EscapeClosesASymbolPickerWithNothingChosen) {
    test::TempAppData appdata;
    SymbolImages symbols;
    symbols.load(default_resource_dir() + "/Symbole");
    for (const char* title : {"Rauten-Symbol auswählen", "Verbinder-Symbol auswählen"}) {
        // The title decides which key list is used, so both kinds of picker run through the same
        // steps.
        const auto keys = std::string(title).starts_with("Rauten") ? rhomb_symbol_keys("raute_material")
                                                                     : connection_symbol_keys("pushmaterialconnector");
        SymbolPickerDialog dialog(nullptr, SymbolPickerRequest{title, symbol_choices(symbols, keys), {}});
        dialog.show();
        dialog.findChildren<QToolButton*>().front()->setFocus();  // even with a symbol focused
        // focusWidget() is null when the window is not active; the key then goes to the dialog
        // itself.
        key(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible()) << title;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << title;
        EXPECT_FALSE(dialog.chosen().has_value()) << title;
    }
}

TEST(TextFieldSetupWindow, PlusTwiceFramesOnlyTheLastNewFieldAndFocusesIt) {
    // Declared before the window, so it is destroyed after it and covers the window's whole
    // lifetime.
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    TextFieldSetupDialog dialog(&w, tool, tool.build_textfield_dialog_model());
    dialog.show();
    QTest::mouseClick(dialog.add_button("produktion"), Qt::LeftButton);
    QTest::mouseClick(dialog.add_button("produktion"), Qt::LeftButton);
    // Two fields were added but one frame is left: the mark moves on to the newest field.
    EXPECT_EQ(dialog.findChildren<QFrame*>("new_field_frame").size(), 1);
    const auto* second = dialog.row("produktion", "neues_textfeld_2");
    ASSERT_NE(second, nullptr);
    // One pixel of red tight around the entry.
    QApplication::processEvents();
    const auto* frame = dialog.findChild<QFrame*>("new_field_frame");
    // The frame is two pixels larger each way and the entry sits at (1, 1) inside it, which leaves
    // one pixel on every side.
    EXPECT_EQ(frame->size(), second->name->size() + QSize(2, 2));
    EXPECT_EQ(second->name->pos(), QPoint(1, 1));
    // Every move button lies wholly inside the table's view, clear of its scroll bar.
    const auto* scroll = dialog.findChild<QScrollArea*>("textfield_table");
    ASSERT_NE(scroll, nullptr);
    int downs = 0;
    for (const QToolButton* b : scroll->widget()->findChildren<QToolButton*>()) {
        if (b->text() != QStringLiteral("↓")) continue;
        // The point at x = width() is just past the button's right edge, so it may equal the
        // viewport's width but not exceed it.
        EXPECT_LE(b->mapTo(scroll->viewport(), QPoint(b->width(), 0)).x(), scroll->viewport()->width());
        ++downs;
    }
    // Makes sure the loop really met some ↓ buttons; with none found it would pass without
    // checking anything.
    EXPECT_GT(downs, 0);
    EXPECT_EQ(dialog.focusWidget(), second->name);
    EXPECT_EQ(second->name->selectedText(), "Neues Textfeld");
    ASSERT_NE(dialog.row("produktion", "neues_textfeld"), nullptr);
    // The field added first stays in the table and is ticked, although the frame and the focus
    // have left it.
    EXPECT_TRUE(dialog.row("produktion", "neues_textfeld")->state->isChecked());
    // The first row has no choices; the new row can go up but not down.
    EXPECT_EQ(dialog.row("produktion", "prozessname_produktion")->visibility, nullptr);
    EXPECT_TRUE(second->up->isEnabled());
    EXPECT_FALSE(second->down->isEnabled());

    // Abbrechen leaves everything as it was.
    const auto defs = tool.fields.box_field_definitions;
    dialog.press_cancel();
    EXPECT_EQ(tool.fields.box_field_definitions, defs);
    // Neither the two added fields nor Abbrechen may write the user data file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(get_user_data_path())));
}

TEST(TextFieldSetupWindow, OkTakesTypedNamesTicksAndTheBulkChoice) {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    TextFieldSetupDialog dialog(&w, tool, tool.build_textfield_dialog_model());
    dialog.show();
    QTest::mouseClick(dialog.add_button("problem"), Qt::LeftButton);
    const auto* added = dialog.row("problem", "neues_textfeld");
    ASSERT_NE(added, nullptr);
    // The blanks around the name are cut on OK, so "Ursache" is stored; the id "neues_textfeld"
    // does not follow the new name.
    added->name->setText("  Ursache ");
    // The bulk buttons are told apart by their "visibility" property, not by their label.
    for (QAbstractButton* b : dialog.bulk_group()->buttons())
        if (b->property("visibility").toString() == "editieren") QTest::mouseClick(b, Qt::LeftButton);
    dialog.press_ok();

    const auto defs = get_box_field_definitions(tool.fields, "problem");
    EXPECT_EQ(defs.back().field_name, "Ursache");
    EXPECT_EQ(field_visibility_rule(tool.fields, "problem", "neues_textfeld"), "editieren");
    // The bulk choice reaches the new field but not the first one, which keeps "immer".
    EXPECT_EQ(field_visibility_rule(tool.fields, "problem", defs[0].field_id), "immer");
    // OK also writes to disk: the new field is the first user definition in the file, while it
    // comes last in the full list above.
    EXPECT_EQ(read_user_data_file().user_box_field_definitions["problem"][0]["field_name"], "Ursache");
}

TEST(MainWindowSearch, TypingColoursMatchesAndSwitchesTheToggle) {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    tool.create_frame(100, 100);
    const ItemId text = tool.views.frame(typed_ids(tool.model.frames).back())->text;
    tool.canvas.set_text(text, "Wareneingang");
    // Kept so that the checks below can tell that the original colour is restored, whatever it is.
    const std::string before = tool.canvas.options(text)->fill;
    auto* entry = w.findChild<QLineEdit*>("search_entry");
    ASSERT_NE(entry, nullptr);

    // Matches inside the word and regardless of case: "EINGANG" finds "Wareneingang".
    QTest::keyClicks(entry, "EINGANG");
    EXPECT_EQ(tool.canvas.options(text)->fill, COLOR_SELECTION);
    EXPECT_EQ(entry->palette().color(QPalette::Text), QColor("#FF0000"));
    auto* count = w.findChild<QLabel*>("search_count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "1 Treffer");
    key(entry, Qt::Key_Escape);  // empties the field
    EXPECT_EQ(tool.canvas.options(text)->fill, before);
    EXPECT_EQ(entry->text(), "");
    EXPECT_EQ(count->text(), "");
    EXPECT_EQ(entry->palette().color(QPalette::Text), QColor("#000000"));
    QTest::keyClicks(entry, "eingang");
    // Pausing takes the colour off the hit but keeps the typed text, so Return can resume the same
    // search.
    QTest::mouseClick(w.findChild<QToolButton*>("play_button"), Qt::LeftButton);  // pauses
    EXPECT_EQ(tool.canvas.options(text)->fill, before);
    key(entry, Qt::Key_Return);  // starts again and goes to the hit
    EXPECT_EQ(tool.canvas.options(text)->fill, COLOR_SELECTION);
    // The position is shown once the search has gone to a hit; typing alone gave "1 Treffer".
    EXPECT_EQ(count->text(), "1 von 1 Treffer");
    // The match is in the frame's text, but going to it selects the frame's rectangle.
    EXPECT_EQ(tool.ui.selected_items, (std::set<ItemId>{tool.views.frame(typed_ids(tool.model.frames).back())->rect}));
    tool.clear_selection();
    // The signal is emitted by hand, and the cleared selection must then be filled again by the
    // jump to the hit.
    for (QShortcut* f3 : w.findChildren<QShortcut*>())  // the window is not active on this platform
        if (f3->key() == QKeySequence(Qt::Key_F3)) emit f3->activated();
    EXPECT_FALSE(tool.ui.selected_items.empty());
}

// No entry of a dialog cuts what it holds: a megabyte given, pasted or typed
// over stays whole (a QLineEdit keeps 32,767 characters unless told).
TEST(DialogEntries, EveryEntryHoldsAMegabyte) {
    test::TempAppData appdata;
    std::string megabyte;
    while (megabyte.size() < 1000000) megabyte += "Wort ";
    // "Wort " has five characters, so the loop stops at exactly 1,000,000, and as plain ASCII the
    // QString has the same length.
    const QString big = QString::fromStdString(megabyte);

    // Given as the initial text, and pasted over it.
    ConnectionLabelsDialog labels(nullptr, {"Verbinder-Textfelder bearbeiten", {{"Feld:", megabyte}, {"Feld 2:", "x"}}, {}});
    BoxFieldsDialog fields(nullptr, {"Kästchen", {{"Feld:", megabyte}}, "immer", {}});
    for (EntryDialog* d : std::initializer_list<EntryDialog*>{&labels, &fields}) {
        d->show();
        EXPECT_EQ(d->texts().front(), megabyte);
        // The added "!" tells the pasted text from the initial one, and selectAll() makes the
        // paste replace it instead of adding to it.
        QApplication::clipboard()->setText(big + "!");
        d->entry(0)->selectAll();
        d->entry(0)->paste();
        EXPECT_EQ(d->texts().front(), megabyte + "!");
    }

    MainWindow w;
    ValueStreamTool& tool = w.tool();
    const int sum = tool.create_meander_sum(600, 600);
    MeanderSumWindow sums(&w, tool, sum);
    TextFieldSetupDialog setup(&w, tool, tool.build_textfield_dialog_model());
    for (QWidget* window : std::initializer_list<QWidget*>{&sums, &setup, &w}) {
        const auto entries = window->findChildren<QLineEdit*>();
        ASSERT_FALSE(entries.empty());
        bool filled = false;
        for (QLineEdit* e : entries) {
            if (e->isReadOnly()) continue;
            // Every writable entry has its limit checked, but only the first in each window is
            // filled with the long text.
            EXPECT_GE(e->maxLength(), big.size()) << e->objectName().toStdString();
            if (filled) continue;
            filled = true;
            e->setText(big);
            EXPECT_EQ(e->text().size(), big.size()) << e->objectName().toStdString();
        }
    }
}

// Rows are moved by dragging their swatch with real pointer events; ↑ and ↓
// leave the focus on the moved row's button.
TEST(TextFieldSetupWindow, RowsMoveByDraggingTheirSwatchAndTheArrowsKeepTheMovedRow) {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    TextFieldSetupDialog dialog(&w, tool, tool.build_textfield_dialog_model());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Reads the order from the dialog's model, not from the widgets, so a move counts only once
    // the model has it.
    auto order = [&] {
        std::vector<std::string> ids;
        for (const TextFieldDialogRow& r : *dialog.model().get("produktion")) ids.push_back(r.field_id);
        return ids;
    };
    // Looks the row up anew on each call, because after a move the same index stands for another
    // row.
    auto widgets = [&](std::size_t index) {
        for (const auto& rw : dialog.rows())
            if (rw.box_type == "produktion" && rw.index == index) return &rw;
        // The cast gives both returns one type, which the lambda's deduced return type requires.
        return static_cast<const TextFieldSetupDialog::RowWidgets*>(nullptr);
    };
    // Press on a row's swatch, move in steps onto another row's entry, release.
    auto drag = [&](std::size_t from, std::size_t onto, int extra_dy = 0) {
        QWidget* grip = widgets(from)->grip;
        ASSERT_NE(grip, nullptr);
        const QPoint start = grip->rect().center();
        const QLineEdit* target = widgets(onto)->name;
        // The target's centre is converted to the grip's coordinates, since all events of the drag
        // are sent to the grip.
        const QPoint end = grip->mapFromGlobal(target->mapToGlobal(target->rect().center())) + QPoint(0, extra_dy);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        // Four steps at a quarter, half, three quarters and the full way, so the drag passes over
        // the rows between.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(grip, start + (end - start) * i / 4);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, end);
        QApplication::processEvents();
    };
    const std::vector<std::string> before = order();
    // The drags below use index 4, so five rows are the least that will do.
    ASSERT_GE(before.size(), 5u);

    drag(4, 1);  // up over two rows
    std::vector<std::string> want = before;
    // With rows a b c d e, moving index 4 to index 1 gives a e b c d.
    std::rotate(want.begin() + 1, want.begin() + 4, want.begin() + 5);
    EXPECT_EQ(order(), want);
    drag(1, 3);  // and down again, not quite as far
    want = before;
    // Worked out from the starting order again: e goes from index 1 to index 3, which gives a b c
    // e d.
    std::rotate(want.begin() + 3, want.begin() + 4, want.begin() + 5);
    EXPECT_EQ(order(), want);
    // Onto the first row it stops below it: the first row stays first.
    drag(3, 0, -5);
    EXPECT_EQ(order()[0], before[0]);
    // e was at index 3 and now stands at index 1, right below the first row: a e b c d.
    EXPECT_EQ(order()[1], want[3]);
    // A press without motion moves nothing.
    const std::vector<std::string> still = order();
    QTest::mouseClick(widgets(2)->grip, Qt::LeftButton);
    EXPECT_EQ(order(), still);

    QTest::mouseClick(widgets(3)->up, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(order()[2], still[3]);
    // The moved row is now at index 2, and the focus has gone with it to its own ↑ button.
    EXPECT_EQ(dialog.focusWidget(), widgets(2)->up);
    // Space goes to whatever has the focus, so the same row climbs again without being looked up:
    // c moves from index 2 to index 1.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);  // on with the keyboard
    QApplication::processEvents();
    EXPECT_EQ(order()[1], still[3]);
    // Right below the first row it can only go down: that button has the focus.
    EXPECT_FALSE(widgets(1)->up->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), widgets(1)->down);
    dialog.press_cancel();
}
