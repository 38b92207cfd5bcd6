#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace quom {

// When a view that follows the diagram refreshes: every change marks it
// stale, and it refreshes once per turn of the event loop while shown, or
// when it is shown again.
class DeferredRefresh {
public:
    DeferredRefresh(QWidget& widget, std::function<void()> refresh) : widget_(widget), refresh_(std::move(refresh)) {}

    void schedule() {
        stale_ = true;
        if (pending_ || !widget_.isVisible()) return;
        pending_ = true;
        QTimer::singleShot(0, &widget_, [this] {
            pending_ = false;
            if (stale_ && widget_.isVisible()) refresh_();
        });
    }
    // From the widget's showEvent.
    void shown() {
        if (stale_) refresh_();
    }
    // From the refresh itself.
    void done() { stale_ = false; }

private:
    QWidget& widget_;
    std::function<void()> refresh_;
    bool pending_ = false;
    bool stale_ = true;  // the diagram changed while hidden
};

}  // namespace quom
