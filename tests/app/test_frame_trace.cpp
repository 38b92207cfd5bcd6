#include "app/CanvasWidget.h"
#include "app/MainWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace quom;

namespace {

void send(QWidget& w, QEvent&& e) { QApplication::sendEvent(&w, &e); }

void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    send(w, QMouseEvent(type, at, w.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
}

// The window reads the variable when its drawing area is made.
struct TraceVariable {
    explicit TraceVariable(const QString& path) { qputenv("QUOM_TRACE_FRAMES", path.toUtf8()); }
    ~TraceVariable() { qunsetenv("QUOM_TRACE_FRAMES"); }
};

}  // namespace

// Every kind of input event of the drawing area gives one line; the paint
// time is the first paint after the event, "-" where the next event came
// first, and the last event's line is written when the window closes.
TEST(FrameTrace, OneLinePerCanvasEventWithThePaintThatFollowedIt) {
    test::TempAppData appdata;
    const QString path = QString::fromStdString(appdata.file("frames.txt"));
    {
        TraceVariable variable(path);
        MainWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        CanvasWidget& canvas = *w.canvas_widget();
        w.tool().create_box("produktion", 100, 100);
        canvas.repaint();  // paints before any input are no one's

        mouse(canvas, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton);
        canvas.repaint();
        mouse(canvas, QEvent::MouseMove, {200, 160}, Qt::LeftButton);
        mouse(canvas, QEvent::MouseMove, {250, 220}, Qt::LeftButton);
        canvas.repaint();
        canvas.repaint();  // a second paint does not count again
        mouse(canvas, QEvent::MouseButtonRelease, {250, 220}, Qt::NoButton);
        mouse(canvas, QEvent::MouseButtonDblClick, {900, 700}, Qt::LeftButton);  // empty: no dialog
        canvas.repaint();
        send(canvas, QWheelEvent({300, 300}, canvas.mapToGlobal(QPointF(300, 300)), {}, {0, 120}, Qt::NoButton,
                                 Qt::ControlModifier, Qt::NoScrollPhase, false));
        canvas.repaint();
        send(canvas, QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        send(canvas, QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const std::vector<std::pair<QString, bool>> expected = {
        {"press", true}, {"move", false}, {"move", true}, {"release", false},
        {"double", true}, {"wheel", true}, {"key", false}, {"keyup", false}};
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size())) << lines.join(" | ").toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string line = lines[static_cast<qsizetype>(i)].toStdString();
        const QStringList f = lines[static_cast<qsizetype>(i)].split(' ');
        ASSERT_EQ(f.size(), 3) << line;
        EXPECT_EQ(f[0], expected[i].first) << line;
        bool ok = false;
        const double handled = f[1].toDouble(&ok);
        EXPECT_TRUE(ok && handled >= 0) << line;
        if (expected[i].second) {
            const double painted = f[2].toDouble(&ok);
            EXPECT_TRUE(ok && painted >= handled) << line;
        } else {
            EXPECT_EQ(f[2], "-") << line;
        }
    }
}

// Without the variable the drawing area times nothing and writes nowhere,
// not even in the working directory.
TEST(FrameTrace, NothingWithoutTheVariable) {
    test::TempAppData appdata;
    qunsetenv("QUOM_TRACE_FRAMES");
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    {
        MainWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        mouse(*w.canvas_widget(), QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton);
        w.canvas_widget()->repaint();
    }
    const QStringList left = QDir(cwd.path()).entryList(QDir::Files);
    QDir::setCurrent(before);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}
