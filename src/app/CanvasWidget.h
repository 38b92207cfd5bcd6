#pragma once

#include "app/FrameTrace.h"
#include "session/ContextMenus.h"

#include <QWidget>

#include <functional>

namespace quom {

class ValueStreamTool;

// Paints the core's canvas and turns Qt input into the core's events.
class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(ValueStreamTool& tool, QWidget* parent = nullptr);

    // Asks for one repaint, however many items change before it: a zoom
    // step changes nearly every item, and each QWidget::update() costs.
    void request_repaint() {
        if (repaint_requested_) return;
        repaint_requested_ = true;
        update();
    }
    // A screen point of the element: its centre, or its top right corner.
    QPoint element_screen_point(const ElementKey& element, bool centre) const;
    ValueStreamTool& tool() const { return tool_; }

    // Tells assistive tools which element the keys selected.
    void tell_accessibility();
    // Painted over the drawing in canvas units (the painter translated by
    // the view), with the visible part: marks that are no canvas items.
    std::function<void(QPainter&, const QRectF&)> paint_overlay;

signals:
    // The keys changed which element is selected (assistive tools follow it).
    void element_focus_changed();
    // Escape was pressed; `ended_gesture`: it cancelled a gesture in progress.
    void escape_pressed(bool ended_gesture);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void right_press(QMouseEvent* event);

    ValueStreamTool& tool_;
    QPoint wheel_accumulated_;
    FrameTrace trace_;
    bool repaint_requested_ = false;
};

}  // namespace quom
