/*
 * Draws the line-balance chart from the document's metrics into a canvas the window owns and shows
 * it scaled to the window's height. A refresh runs in a fixed order: metrics, then the drawing and
 * its area, then the fit of the view, because each step reads what the one before it produced. The
 * view and the save buttons read the same canvas and area, so a saved file holds the drawing last
 * refreshed. Resizing only changes the scale and computes nothing anew.
 */
#include "app/LineBalanceWindow.h"

#include "canvas/CanvasRenderer.h"
#include "export/LineBalanceChart.h"
#include "session/ValueStreamTool.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// Paints the chart at the height of its scroll area (up to one and a half
// times its size): a long stream scrolls sideways instead of shrinking its
// bars and names out of sight.
class ChartView : public QWidget {
public:
    ChartView(const Canvas& chart, const Rect& area) : chart_(chart), area_(area) {
        setObjectName(QStringLiteral("line_balance_chart"));
        setAccessibleName(QStringLiteral("Taktabstimmung"));
    }
    // A chart 400 high in 300 pixels is scaled by 0.75; 100 pixels would give 0.25 and are held at
    // 0.5, 1000 would give 2.5 and are held at 1.5. A chart without height gets 1.0, which avoids
    // the division.
    double scale_for(int available_height) const {
        return area_.height() > 0 ? std::clamp(available_height / area_.height(), 0.5, 1.5) : 1.0;
    }
    // The size at `available_height`, wide enough for the whole chart.
    void fit(int available_height) {
        const double scale = scale_for(available_height);
        setFixedSize(int(std::ceil(area_.width() * scale)), int(std::ceil(area_.height() * scale)));
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (area_.width() <= 0 || area_.height() <= 0) return;
        // Taken from the widget's real height, which fit() rounded up, so the drawing fills the
        // widget exactly.
        const double scale = double(height()) / area_.height();
        painter.scale(scale, scale);
        painter.translate(-area_.x1, -area_.y1);
        // Only what the scroll area shows.
        const QRectF shown = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
        // The exposed pixels go back to chart units: at scale 0.5 with the area starting at 10,
        // pixel 100 is 10 + 100 / 0.5 = 210.
        render_canvas(chart_, painter,
                      {area_.x1 + shown.left() / scale, area_.y1 + shown.top() / scale, area_.x1 + shown.right() / scale,
                       area_.y1 + shown.bottom() / scale});
    }

private:
    const Canvas& chart_;
    const Rect& area_;
};

// The scroll area tells the chart its height whenever it changes.
class ChartScroll : public QScrollArea {
public:
    explicit ChartScroll(ChartView* view) : view_(view) {
        setWidget(view);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::NoFrame);
        setBackgroundRole(QPalette::Base);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMinimumSize(480, 300);
    }
    void refit() { view_->fit(viewport()->height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class goes first, since refit() reads the viewport's height.
        QScrollArea::resizeEvent(event);
        refit();
    }

private:
    ChartView* view_;
};

}  // namespace

LineBalanceWindow::LineBalanceWindow(ValueStreamTool& tool, QWidget* parent)
    : QWidget(parent, Qt::Window), tool_(tool) {
    setObjectName(QStringLiteral("line_balance_window"));
    setWindowTitle(QStringLiteral("Taktabstimmung"));
    auto* layout = new QVBoxLayout(this);
    // The view keeps references to these two members; refresh() refills them in place and need not
    // pass them on.
    view_ = new ChartView(chart_, area_);
    scroll_ = new ChartScroll(static_cast<ChartView*>(view_));
    layout->addWidget(scroll_, 1);
    auto* row = new QHBoxLayout;
    auto button = [&](const char* text, const char* name, auto fn) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, fn);
        row->addWidget(b);
    };
    button("Als &PNG speichern …", "save_png", [this] { save_line_balance(tool_.platform, tool_.shell.current_filename, chart_, area_, false); });
    button("Als &SVG speichern …", "save_svg", [this] { save_line_balance(tool_.platform, tool_.shell.current_filename, chart_, area_, true); });
    row->addStretch(1);
    button("Schließen", "close", [this] { close(); });
    layout->addLayout(row);
    resize(900, 560);
}

void LineBalanceWindow::schedule_refresh() { refresh_timing_.schedule(); }

void LineBalanceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_timing_.shown();
}

void LineBalanceWindow::refresh() {
    refresh_timing_.done();
    metrics_ = compute_metrics(tool_.document());
    area_ = draw_line_balance(chart_, metrics_);
    static_cast<ChartScroll*>(scroll_)->refit();
}

}  // namespace quom
