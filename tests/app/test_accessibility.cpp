// What assistive tools see: every control that can be used has a name, the
// palette entries are buttons with a press action, and the drawing area's
// elements are its children with the selection as their focus.
#include "app/CanvasWidget.h"
#include "app/ElementDialogs.h"
#include "app/MainWindow.h"
#include "app/Palette.h"
#include "support/DarkPalette.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Decides by role alone which nodes walk() counts and expects a name for. A role not listed here
// is passed over silently, so a new kind of control must be added before its missing name can fail
// a test.
bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::Graphic:
    case QAccessible::Canvas:
        return true;
    default:
        return false;
    }
}

// What one walk collects. Each counted control ends up either in unnamed or in names, so
// interactive equals the sum of both. A role gets a key in names only once a named control of it
// was found.
struct Walk {
    int interactive = 0;
    QStringList unnamed;  // "role at path"
    std::map<QAccessible::Role, QStringList> names;
};

// Visits the tree depth first and extends the path by the child index at each step, so "role 43 at
// /0/2" leads to the third child of the root's first child.
void walk(QAccessibleInterface* node, Walk& out, const QString& path, int depth = 0) {
    // The depth limit ends the recursion even if a tree should loop back on itself.
    if (!node || !node->isValid() || depth > 40) return;
    const QAccessible::State state = node->state();
    // Returning here leaves out the whole subtree. A disabled control below is only not counted
    // itself, its children are still visited.
    if (state.invisible) return;
    const QAccessible::Role role = node->role();
    if (interactive(role) && !state.disabled) {
        ++out.interactive;
        // Trimmed, so a name made of blanks counts as missing.
        const QString name = node->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) out.unnamed << QStringLiteral("role %1 at %2").arg(int(role)).arg(path);
        else out.names[role] << name;
    }
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), out, path + "/" + QString::number(i), depth + 1);
}

// The path starts with the widget's object name, which may be empty; the failure text then begins
// with the slash.
Walk walk_widget(QWidget* w) {
    Walk out;
    walk(QAccessible::queryAccessibleInterface(w), out, w->objectName());
    return out;
}

}  // namespace

TEST(Accessibility, EveryControlOfTheWindowHasANameAndTheElementsAreChildren) {
    test::TempAppData appdata;
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ValueStreamTool& tool = w.tool();
    tool.create_box("produktion", 100, 100);
    tool.create_rhomb("raute_material", 500, 200);
    tool.create_connector("pullmaterialconnector", 300, 400, 500, 420);
    tool.connector_reset_state();

    const Walk all = walk_widget(&w);
    EXPECT_TRUE(all.unnamed.isEmpty()) << all.unnamed.join(", ").toStdString();
    // Guards against a walk that finds hardly anything and therefore reports nothing unnamed: at
    // least 38 controls must have been counted.
    EXPECT_GT(all.interactive, 27 + 7 + 3);  // palette, header, elements at least
    // at() throws if no named push button was found, which fails the test instead of comparing
    // with an empty list.
    const QStringList& buttons = all.names.at(QAccessible::PushButton);
    for (const char* name : {"Menü", "Speichern", "Oben ausrichten", "Verkleinern", "Vergrößern", "Suche starten",
                             "Produktion", "DLZ-Summen-Box"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(all.names.at(QAccessible::EditableText).contains("Suche"));

    // The palette entries are buttons that assistive tools can press.
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(w.palette()->button(2));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->role(), QAccessible::PushButton);
    ASSERT_NE(entry->actionInterface(), nullptr);
    EXPECT_TRUE(entry->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Goes through the accessibility interface rather than a click, so it covers the path a screen
    // reader takes. The result is awaited below because the box need not exist when doAction
    // returns.
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(tool.model.boxes.size(), 2u);

    // The drawing area: its elements in file order, named by kind and text.
    CanvasWidget& canvas = *w.canvas_widget();
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text(QAccessible::Name), "Zeichenfläche");
    // Three elements were created above and the palette press added a second box, which makes
    // four. The boxes come first, so the rhomb has index 2 and the connector index 3.
    ASSERT_EQ(area->childCount(), 4);
    EXPECT_EQ(area->child(0)->text(QAccessible::Name), "Produktion");
    EXPECT_EQ(area->child(2)->text(QAccessible::Name), "Material-Symbol: Name/Menge");
    EXPECT_EQ(area->child(3)->text(QAccessible::Name), "Pull-Materialfluss");
    // Index and child must agree in both directions; the focus check below relies on indexOfChild.
    EXPECT_EQ(area->indexOfChild(area->child(3)), 3);
    EXPECT_FALSE(area->child(0)->rect().isEmpty());

    // The selection is the focus: Tab moves both.
    canvas.setFocus();
    // With nothing selected, Tab has to start at the first element, index 0.
    tool.clear_selection();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &tab);
    QAccessibleInterface* focused = area->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(area->indexOfChild(focused), 0);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    EXPECT_FALSE(area->child(1)->state().selected);

    // An element deleted leaves no dangling child.
    QAccessibleInterface* last = area->child(3);
    // The connector is child 3, the last one, so the children before it keep their indices. Its
    // interface was fetched before the deletion and must afterwards report itself invalid rather
    // than refer to the removed element.
    tool.delete_element(ElementKey{ElementKind::Connection, raw(connector_ids(tool.model).front())});
    EXPECT_EQ(area->childCount(), 3);
    EXPECT_FALSE(last->isValid());
}

// The box dialog with 26 fields on a 1366×768 screen: its fields scroll, the
// choices and "OK"/"Abbrechen" stay on the screen, and every field is named
// by its label.
TEST(Accessibility, TheBoxDialogWithManyFieldsScrollsAndNamesEveryField) {
    test::TempAppData appdata;
    QWidget owner;
    BoxFieldsDialogRequest request;
    request.title = "Produktion";
    request.bulk_visibility = "immer";
    // The labels end in a colon, but the accessible names are expected without it: "Feld 26:"
    // gives "Feld 26".
    for (int i = 1; i <= 26; ++i) request.rows.push_back({"Feld " + std::to_string(i) + ":", "Wert " + std::to_string(i)});
    BoxFieldsDialog dialog(&owner, request);
    // Called before show(), so the first layout on the screen already has the limited height.
    dialog.fit_to_screen();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const int available = dialog.screen()->availableGeometry().height();
    // The frame is measured, not only the content, since the title bar needs room on the screen
    // too.
    EXPECT_LE(dialog.frameGeometry().height(), available);
    auto* ok = dialog.findChild<QWidget*>("ok");
    ASSERT_NE(ok, nullptr);
    // Maps the button's corner into the dialog, because its own geometry is relative to its
    // parent. The whole button must lie inside, not just the corner.
    EXPECT_TRUE(dialog.rect().contains(QRect(ok->mapTo(&dialog, QPoint(0, 0)), ok->size())));
    QScrollArea* area = dialog.entries_area();
    // On a screen tall enough for all 26 rows no scrolling is needed, so a scroll range is
    // demanded only when the rows exceed the available height.
    if (dialog.entries_area()->widget()->sizeHint().height() > available) {
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    }
    // Tab to the last field brings it into view.
    dialog.entry(25)->setFocus();
    // Lets pending events, such as a scroll that follows the focus, take effect before the
    // position is read. Entries count from zero, so 25 is the last field.
    QApplication::processEvents();
    const QPoint at = dialog.entry(25)->mapTo(area->viewport(), QPoint(0, 0));
    EXPECT_TRUE(area->viewport()->rect().contains(at));

    const Walk all = walk_widget(&dialog);
    EXPECT_TRUE(all.unnamed.isEmpty()) << all.unnamed.join(", ").toStdString();
    const QStringList& fields = all.names.at(QAccessible::EditableText);
    // Exactly 26: another editable control in the dialog would break this as much as a missing
    // field.
    EXPECT_EQ(fields.size(), 26);
    EXPECT_TRUE(fields.contains("Feld 26"));
    for (const char* name : {"OK", "Abbrechen"}) EXPECT_TRUE(all.names.at(QAccessible::PushButton).contains(name));
    EXPECT_TRUE(all.names.at(QAccessible::RadioButton).contains("nur wenn gefüllt"));
}

// Under a dark palette the header images take the palette's text colour and
// the search text keeps its contrast; the drawing area stays white.
TEST(Accessibility, HeaderAndSearchStayLegibleUnderADarkPalette) {
    test::TempAppData appdata;
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(test::dark_palette());
    {
        // Built after the palette was set, and destroyed at the end of the block before the old
        // palette returns.
        MainWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* menu = w.findChild<QToolButton*>("menu_button");
        ASSERT_NE(menu, nullptr);
        const QImage icon = menu->icon().pixmap(20, 20).toImage();
        int opaque = 0, light = 0;
        // Loops over the image's own size, since a pixmap asked for as 20×20 can be larger on a
        // high-density screen.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Background and faint edge pixels say little about the drawn colour, so those
                // less than half opaque are skipped.
                if (c.alpha() < 128) continue;
                ++opaque;
                if (c.lightness() > 180) ++light;
            }
        // Without this check an entirely transparent icon would pass, with zero light pixels out
        // of zero.
        ASSERT_GT(opaque, 0);
        EXPECT_EQ(light, opaque);

        auto* search = w.findChild<QLineEdit*>("search_entry");
        EXPECT_GT(search->palette().color(QPalette::Text).lightness(), 180);
        search->setText("x");
        w.tool().start_text_search();
        const QColor red = search->palette().color(QPalette::Text);
        EXPECT_GT(red.red(), 200);
        // Red alone is not enough for contrast. Pure red has a lightness of about 127, so it would
        // pass only on a base darker than about 27; a paler red allows a lighter base.
        EXPECT_GT(red.lightness(), search->palette().color(QPalette::Base).lightness() + 100);

        const QImage drawn = w.canvas_widget()->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 5, drawn.height() - 5), QColor(Qt::white));
    }
    QApplication::setPalette(before);
}

// The symbol picker names each symbol by what it shows, in German.
TEST(Accessibility, SymbolPickerTooltipsAndNamesAreTheGermanNames) {
    QWidget owner;
    SymbolPickerRequest request;
    request.title = "Symbol wählen";
    QImage preview(64, 64, QImage::Format_ARGB32);
    preview.fill(Qt::white);
    for (const char* key : {"push_material_04", "push_material_10", "unklar_blau"}) request.choices.push_back({key, preview});
    SymbolPickerDialog dialog(&owner, request);
    // Keyed by object name, which is the symbol's key. A missing button yields an empty text below
    // and so fails the comparison.
    std::map<QString, QString> shown;
    for (QToolButton* b : dialog.findChildren<QToolButton*>()) {
        shown[b->objectName()] = b->toolTip();
        EXPECT_EQ(b->accessibleName(), b->toolTip());
    }
    EXPECT_EQ(shown["push_material_04"], "LKW");
    EXPECT_EQ(shown["push_material_10"], "Hängebahn");
    EXPECT_EQ(shown["unklar_blau"], "Unklar");
}
