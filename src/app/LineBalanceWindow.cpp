#include "app/LineBalanceWindow.h"

#include "canvas/CanvasRenderer.h"
#include "export/LineBalanceChart.h"
#include "world/ValueStreamTool.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quom {

namespace {

// Paints the chart fitted into the widget, its proportions kept.
class ChartView : public QWidget {
public:
    ChartView(const Canvas& chart, const Rect& area) : chart_(chart), area_(area) {
        setObjectName(QStringLiteral("line_balance_chart"));
        setAccessibleName(QStringLiteral("Taktabstimmung"));
        setMinimumSize(480, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (area_.width() <= 0 || area_.height() <= 0) return;
        const double scale = std::min(width() / area_.width(), height() / area_.height());
        painter.translate((width() - area_.width() * scale) / 2, (height() - area_.height() * scale) / 2);
        painter.scale(scale, scale);
        painter.translate(-area_.x1, -area_.y1);
        render_canvas(chart_, painter, area_);
    }

private:
    const Canvas& chart_;
    const Rect& area_;
};

}  // namespace

LineBalanceWindow::LineBalanceWindow(ValueStreamTool& tool, QWidget* parent)
    : QWidget(parent, Qt::Window), tool_(tool) {
    setObjectName(QStringLiteral("line_balance_window"));
    setWindowTitle(QStringLiteral("Taktabstimmung"));
    auto* layout = new QVBoxLayout(this);
    view_ = new ChartView(chart_, area_);
    layout->addWidget(view_, 1);
    auto* row = new QHBoxLayout;
    auto button = [&](const char* text, const char* name, auto fn) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, fn);
        row->addWidget(b);
    };
    button("Als &PNG speichern …", "save_png", [this] { save_line_balance(tool_, chart_, area_, false); });
    button("Als &SVG speichern …", "save_svg", [this] { save_line_balance(tool_, chart_, area_, true); });
    row->addStretch(1);
    button("Schließen", "close", [this] { close(); });
    layout->addLayout(row);
    resize(900, 560);
}

void LineBalanceWindow::schedule_refresh() {
    stale_ = true;
    if (pending_ || !isVisible()) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        if (stale_ && isVisible()) refresh();
    });
}

void LineBalanceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}

void LineBalanceWindow::refresh() {
    stale_ = false;
    metrics_ = compute_metrics(tool_.document());
    area_ = draw_line_balance(chart_, metrics_);
    view_->update();
}

}  // namespace quom
