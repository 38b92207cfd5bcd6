#include "app/CanvasWidget.h"

#include "app/CanvasAccessible.h"
#include "canvas/CanvasRenderer.h"
#include "session/Keyboard.h"
#include "session/ValueStreamTool.h"

#include <QAccessible>
#include <QKeyEvent>

#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace quom {

CanvasWidget::CanvasWidget(ValueStreamTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    install_canvas_accessibility();
    setAccessibleName(QStringLiteral("Zeichenfläche"));
    setAccessibleDescription(QStringLiteral(
        "Tabulatortaste: nächstes Element, Eingabetaste: Dialog, Menütaste: Kontextmenü, Pfeiltasten: verschieben"));
    setFocusPolicy(Qt::StrongFocus);
    // Assistive tools follow the element the keys select.
    connect(this, &CanvasWidget::element_focus_changed, this, &CanvasWidget::tell_accessibility);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button tell us when a gesture's release went elsewhere.
    setMouseTracking(true);
}

static PointerEvent pointer_event(const QMouseEvent* e) {
    PointerEvent p;
    p.x = e->position().x();
    p.y = e->position().y();
    p.x_root = e->globalPosition().x();
    p.y_root = e->globalPosition().y();
    p.shift = e->modifiers() & Qt::ShiftModifier;
    p.ctrl = e->modifiers() & Qt::ControlModifier;
    return p;
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    repaint_requested_ = false;
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const Canvas& c = tool_.canvas;
    painter.translate(-c.view_x(), -c.view_y());
    const QRectF r = QRectF(event->rect()).translated(c.view_x(), c.view_y());
    render_canvas(c, painter, Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    if (paint_overlay) paint_overlay(painter, r);
    painter.end();
    trace_.painted();
}

void CanvasWidget::resizeEvent(QResizeEvent*) { tool_.canvas.set_viewport_size(width(), height()); }

bool CanvasWidget::event(QEvent* event) {
    // Someone else took the pointer in the middle of a gesture.
    if (event->type() == QEvent::UngrabMouse && tool_.gesture_in_progress()) tool_.cancel_gesture();
    // Tab and Shift+Tab walk through the elements; past the last one, and
    // with Ctrl always, they move the focus on as everywhere else.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            if (tool_.gesture_in_progress()) tool_.cancel_gesture();
            tool_.reset_armed_element_insert();
            if (select_next_element(tool_, backwards)) {
                emit element_focus_changed();
                return true;
            }
            emit element_focus_changed();
            focusNextPrevChild(!backwards);
            return true;
        }
        if (tab && (key->modifiers() & Qt::ControlModifier)) {
            focusNextPrevChild(!(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier)));
            return true;
        }
    }
    return QWidget::event(event);
}

void CanvasWidget::tell_accessibility() {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* focused = self ? self->focusChild() : nullptr;
    if (focused) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        QAccessibleEvent selection(focused, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    } else {
        QAccessibleEvent cleared(this, QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&cleared);
    }
}

QPoint CanvasWidget::element_screen_point(const ElementKey& element, bool centre) const {
    const Canvas& c = tool_.canvas;
    const std::optional<Rect> box = element_canvas_box(tool_, element);
    if (!box) return mapToGlobal(rect().center());
    // Clamped to the drawing area, so a menu for an element partly out of
    // view still opens beside the window's content.
    const double x = centre ? (box->x1 + box->x2) / 2 : box->x2;
    const double y = centre ? (box->y1 + box->y2) / 2 : box->y1;
    const QPoint local(std::clamp(int(x - c.view_x()), 0, std::max(0, width() - 1)),
                       std::clamp(int(y - c.view_y()), 0, std::max(0, height() - 1)));
    return mapToGlobal(local);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    FrameTrace::Event traced(trace_, "press");
    if (event->button() == Qt::LeftButton) {
        // The last gesture's release went elsewhere: it must not swallow this press.
        if (tool_.gesture_in_progress()) tool_.cancel_gesture();
        tool_.on_canvas_button_press(pointer_event(event));
    } else if (event->button() == Qt::RightButton) right_press(event);
}

void CanvasWidget::right_press(QMouseEvent* event) {
    // While the left button is held a menu would take its release: nothing happens.
    if (event->buttons() & Qt::LeftButton) return;
    if (tool_.gesture_in_progress()) tool_.cancel_gesture();  // its release went elsewhere
    tool_.on_canvas_right_click(pointer_event(event));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    FrameTrace::Event traced(trace_, "move");
    if (event->buttons() & Qt::LeftButton) tool_.on_canvas_motion(pointer_event(event));
    else if (tool_.gesture_in_progress()) tool_.cancel_gesture();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    FrameTrace::Event traced(trace_, "release");
    if (event->button() == Qt::LeftButton) tool_.on_canvas_button_release(pointer_event(event));
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    FrameTrace::Event traced(trace_, "double");
    // The second press of a double click goes to the double-click handler only.
    if (event->button() == Qt::LeftButton) tool_.on_canvas_double_click(pointer_event(event));
    else if (event->button() == Qt::RightButton) right_press(event);
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    FrameTrace::Event traced(trace_, "wheel");
    // Touchpads send many small deltas; act once per whole notch.
    wheel_accumulated_ += event->angleDelta();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    auto notches = [](int& acc) {
        int n = acc / 120;
        acc -= n * 120;
        return n;
    };
    int ny = notches(wheel_accumulated_.ry());
    int nx = notches(wheel_accumulated_.rx());
    // Shift+wheel may arrive as a horizontal delta.
    int n = ny != 0 ? ny : nx;
    for (int i = 0; i < std::abs(n); ++i) {
        WheelEvent w;
        w.delta = n > 0 ? 120 : -120;
        w.ctrl = ctrl;
        w.shift = shift;
        w.at = std::pair{event->position().x(), event->position().y()};
        if (ctrl) tool_.on_ctrl_mousewheel_zoom(w);
        else if (shift || (ny == 0 && nx != 0)) tool_.on_mousewheel_horizontal(w);
        else tool_.on_mousewheel_vertical(w);
    }
    event->accept();
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
    FrameTrace::Event traced(trace_, "key");
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) tool_.on_space_press();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        tool_.delete_selection();
        return;
    }
    if (event->key() == Qt::Key_D && mods == Qt::ControlModifier) {
        tool_.duplicate_context_or_selection();
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        const bool gesture = tool_.gesture_in_progress();
        tool_.on_escape();
        emit element_focus_changed();
        emit escape_pressed(gesture);
        return;
    }
    // Enter opens the selected element's dialog, as a double click would.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (const auto element = keyboard_element(tool_)) {
            if (tool_.gesture_in_progress()) tool_.cancel_gesture();
            const QPoint at = element_screen_point(*element, false);
            open_dialog_of_selection(tool_, at.x() + 25, at.y());
        }
        return;
    }
    // The Menu key and Shift+F10 open its context menu at the element.
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        if (const auto element = keyboard_element(tool_)) {
            if (tool_.gesture_in_progress()) tool_.cancel_gesture();
            const QPoint at = element_screen_point(*element, true);
            open_context_menu_of_selection(tool_, at.x(), at.y());
        }
        return;
    }
    // Arrow keys: one grid step, five with Shift.
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: break;
    }
    if ((dx != 0 || dy != 0) && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        const int steps = mods == Qt::ShiftModifier ? 5 : 1;
        tool_.move_selection_by_grid(dx * steps, dy * steps);
        if (const auto element = keyboard_element(tool_)) scroll_element_into_view(tool_, *element);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CanvasWidget::keyReleaseEvent(QKeyEvent* event) {
    FrameTrace::Event traced(trace_, "keyup");
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) tool_.on_space_release();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CanvasWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (keyboard_element(tool_)) tell_accessibility();
}

void CanvasWidget::focusOutEvent(QFocusEvent* event) {
    // A space release that happens elsewhere never reaches us: end the pan now.
    if (tool_.ui.spacebar_pressed || tool_.ui.canvas_pan_active) tool_.on_space_release();
    // Another window or a dialog took the focus: the gesture ends as with Escape.
    if (tool_.gesture_in_progress()) tool_.cancel_gesture();
    QWidget::focusOutEvent(event);
}

}  // namespace quom
