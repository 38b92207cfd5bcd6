#pragma once

#include "app/DeferredRefresh.h"

#include "canvas/Canvas.h"
#include "document/Metrics.h"

#include <QWidget>

namespace quom {

class ValueStreamTool;

// "Taktabstimmung": the line-balance chart of the diagram in a window of its
// own, drawn anew after every step, undo and redo while it is open, and
// saved as PNG or SVG from the same drawing.
class LineBalanceWindow : public QWidget {
    Q_OBJECT
public:
    LineBalanceWindow(ValueStreamTool& tool, QWidget* parent);

    void schedule_refresh();
    void refresh();

    const Canvas& chart() const { return chart_; }
    const Rect& chart_area() const { return area_; }
    const Metrics& metrics() const { return metrics_; }
    QWidget* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ValueStreamTool& tool_;
    Canvas chart_;
    Rect area_;
    Metrics metrics_;
    QWidget* view_ = nullptr;    // the chart, as wide as it needs
    QWidget* scroll_ = nullptr;  // around it
    DeferredRefresh refresh_timing_{*this, [this] { refresh(); }};
};

}  // namespace quom
