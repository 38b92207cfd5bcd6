/*
 * Checks copy, cut and paste in real windows through the system clipboard. The fixture loads one
 * box with two docked flows; the tests trigger shortcuts or context menu actions and then read the
 * clipboard or the resulting document. Focus matters throughout, because the same keys must act on
 * the drawing or stay with the search field.
 */
#include "app/CanvasWidget.h"
#include "app/MainWindow.h"
#include "editing/Clipboard.h"
#include "session/Keyboard.h"
#include "persistence/DocumentJson.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSvgRenderer>
#include <QTest>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Finds the shortcut by its object name, which is the key sequence, and fires its signal directly.
// No key event is sent, so the handler itself has to respect the focus. A missing shortcut fails
// the test but ends only this helper, not its caller.
void shortcut(MainWindow& w, const char* sequence) {
    auto* s = w.findChild<QShortcut*>(QString::fromLatin1(sequence));
    ASSERT_NE(s, nullptr) << sequence;
    emit s->activated();
}

// A box with two flows docked on it, their other ends free.
Document box_with_two_flows() {
    Document d;
    // The box spans x 300 to 500 and y 200 to 300, so the flows meet the middles of its left and
    // right sides at y 250: port 3 at x 300 and port 1 at x 500.
    BoxData b{.id = 1, .type = "produktion", .log_x = 300, .log_y = 200, .log_width = 200, .log_height = 100};
    d.boxes = {b};
    ConnectorData in{.id = 1, .type = "pushmaterialconnector", .start = {100, 250, {}}, .end = {300, 250, {}}};
    in.end.port = PortRef{{ElementKind::Box, 1}, 3};
    // The docking is stored twice, as a port reference and as box id with port index; both must
    // name the same port.
    in.end_box_id = 1;
    in.end_port_index = 3;
    ConnectorData out{.id = 2, .type = "pullinfoconnector", .start = {500, 250, {}}, .end = {700, 250, {}}};
    out.start.port = PortRef{{ElementKind::Box, 1}, 1};
    out.start_box_id = 1;
    out.start_port_index = 1;
    d.connectors = {in, out};
    return d;
}

// Shared start for the tests: an active window with the three elements loaded, nothing on the
// clipboard and the mouse pointer away from the drawing.
struct ClipboardWindow : ::testing::Test {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();

    ClipboardWindow() {
        w.show();
        QApplication::setActiveWindow(&w);
        // Setting the focus later takes hold only in an active window, so being exposed is not
        // enough.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(tool.load_state(to_json(box_with_two_flows(), {})));
        QCursor::setPos(-5000, -5000);  // keys paste beside the originals
        // The clipboard outlives a single test, so what an earlier one copied must go.
        QGuiApplication::clipboard()->clear();
    }
    // Selection works on canvas items, not on elements, so each element is turned into its core
    // items first. The main item is dereferenced unchecked: the three elements must still be in
    // the document.
    void select_all_three() {
        std::vector<ItemId> items;
        for (ElementKey e : {ElementKey{ElementKind::Box, 1}, ElementKey{ElementKind::Connection, 1},
                              ElementKey{ElementKind::Connection, 2}})
            for (ItemId core : tool.get_element_core_items(*main_item_of(tool, e))) items.push_back(core);
        tool.set_selection(items);
    }
};

}  // namespace

// The real clipboard offers the four formats; the picture and the drawing
// decode, and a second window pastes the elements with their docking.
TEST_F(ClipboardWindow, CopyOffersFourFormatsThatDecodeAndAnotherWindowPastes) {
    select_all_three();
    w.canvas_widget()->setFocus();
    shortcut(w, "Ctrl+C");

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QStringList formats = mime->formats();
    for (const char* type : {FRAGMENT_MIME_TYPE, "image/png", "image/svg+xml", "text/plain"})
        EXPECT_TRUE(formats.contains(QString::fromLatin1(type))) << type << " in " << formats.join(", ").toStdString();

    const QImage png = QImage::fromData(mime->data("image/png"), "PNG");
    // Stops here, because the size and pixel checks below mean nothing for a picture that did not
    // decode.
    ASSERT_FALSE(png.isNull());
    // Twice the size at 100 %: the flows' 600 units and the margins.
    EXPECT_GE(png.width(), 2 * 600);
    // The flows reach from x 100 to x 700. Doubled, that is 1200 pixels, and up to 200 more are
    // left for the margins.
    EXPECT_LE(png.width(), 2 * 700);
    EXPECT_EQ(png.pixelColor(0, 0), QColor(Qt::white));
    QSvgRenderer svg(mime->data("image/svg+xml"));
    EXPECT_TRUE(svg.isValid());
    // The vector picture is not doubled, so it is compared with the plain 600 units.
    EXPECT_GT(svg.defaultSize().width(), 600);

    // This window starts without elements, so everything counted below came from the clipboard.
    MainWindow other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.canvas_widget()->setFocus();
    shortcut(other, "Ctrl+V");
    const Document pasted = other.tool().document();
    ASSERT_EQ(pasted.boxes.size(), 1u);
    ASSERT_EQ(pasted.connectors.size(), 2u);
    // Pasted 40 to the right of the original at 300.
    EXPECT_EQ(pasted.boxes[0].log_x, 340);
    // Compared with the pasted box's own id, since a paste may number elements anew. The port
    // indices 3 and 1 must survive.
    EXPECT_EQ(pasted.connectors[0].end.port, (PortRef{{ElementKind::Box, pasted.boxes[0].id}, 3}));
    EXPECT_EQ(pasted.connectors[1].start.port, (PortRef{{ElementKind::Box, pasted.boxes[0].id}, 1}));
    EXPECT_EQ(other.tool().undo_menu_text(), "Rückgängig: Einfügen");
}

// While the search field has the focus the keys are its own.
TEST_F(ClipboardWindow, KeysLeaveAFocusedTextEntryAlone) {
    select_all_three();
    // A known text serves as the marker: had copy or cut reached the drawing, it would have been
    // replaced.
    QGuiApplication::clipboard()->setText("vorher");
    auto& search = *w.findChild<QLineEdit*>("search_entry");
    search.setFocus();
    ASSERT_TRUE(search.hasFocus());
    shortcut(w, "Ctrl+C");
    shortcut(w, "Ctrl+X");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");
    EXPECT_EQ(tool.document().boxes.size(), 1u);
    shortcut(w, "Ctrl+V");
    EXPECT_EQ(tool.document().boxes.size(), 1u);
    // The empty history also rules out a change to the flows, which the box counts would not show.
    EXPECT_EQ(tool.history.undo_count(), 0u);
}

// The element menus end with the three entries, the empty drawing area has
// a menu of its own for pasting; each shows its key.
TEST_F(ClipboardWindow, ContextMenusOfferTheClipboardEntriesWithTheirKeys) {
    auto entries = [&](const char* menu_name) {
        std::vector<std::pair<QString, QKeySequence>> out;
        const QMenu* menu = w.findChild<QMenu*>(QString::fromLatin1(menu_name));
        // EXPECT with an early return, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(menu, nullptr) << menu_name;
        if (!menu) return out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out.emplace_back(a->text(), a->shortcut());
        return out;
    };
    for (const char* name : {"box_menu", "circlebox_menu", "rhomb_menu", "conn_menu", "frame_menu", "swimlane_menu",
                             "meander_menu", "meander_sum_menu"}) {
        SCOPED_TRACE(name);
        const auto got = entries(name);
        // Must stop the test when it fails: with fewer than three entries the subtraction below
        // would wrap around and index far outside.
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[got.size() - 3], std::pair(QString("Kopieren"), QKeySequence("Ctrl+C")));
        EXPECT_EQ(got[got.size() - 2], std::pair(QString("Ausschneiden"), QKeySequence("Ctrl+X")));
        EXPECT_EQ(got[got.size() - 1], std::pair(QString::fromUtf8("Einfügen"), QKeySequence("Ctrl+V")));
    }
    EXPECT_EQ(entries(CANVAS_MENU_NAME),
              (std::vector{std::pair(QString::fromUtf8("Einfügen"), QKeySequence("Ctrl+V"))}));

    // Cut from the box's menu takes the box; its paste from the empty area's
    // menu lands at the right click.
    tool.set_context_element({ElementKind::Box, 1});
    // The cut also fills the clipboard that context_paste() reads, so the two calls depend on this
    // order.
    tool.context_cut();
    EXPECT_TRUE(tool.document().boxes.empty());
    tool.context_canvas_point = std::pair{820.0, 615.0};
    tool.context_paste();
    ASSERT_EQ(tool.document().boxes.size(), 1u);
    EXPECT_EQ(tool.document().boxes[0].log_x, 820);
    // The click was at y 615 but the box lands at 620, while x stays 820: the position is rounded,
    // not taken as clicked.
    EXPECT_EQ(tool.document().boxes[0].log_y, 620);
}
