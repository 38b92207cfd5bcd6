#pragma once

#include "app/DeferredRefresh.h"

#include "document/Metrics.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace quom {

class ValueStreamTool;

// "Kennzahlen": the figures of the diagram beside the drawing area, computed
// anew after every step, undo and redo (and when shown), never while hidden.
// Every figure shows its formula and inputs on hover; a click on a process
// selects its box and scrolls it into view.
class MetricsPanel : public QWidget {
    Q_OBJECT
public:
    MetricsPanel(ValueStreamTool& tool, QWidget* parent = nullptr);

    // The diagram changed: the figures are computed once the events of this
    // turn are handled (one computation for a burst of changes).
    void schedule_refresh();
    // Computes and shows the figures now.
    void refresh();
    // The poll's check for a change that no step reported (the drawing's
    // revision or the basis moved since the figures were computed).
    void refresh_if_changed();

    QTableWidget* summary() const { return summary_; }
    QTableWidget* processes() const { return processes_; }
    QLabel* path_reason() const { return reason_; }
    QLabel* notes() const { return notes_; }
    const Metrics& metrics() const { return metrics_; }

    // Whether the panel shows, kept in the user's settings.
    static bool shown_in_settings();
    static void keep_shown_in_settings(bool shown);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ValueStreamTool& tool_;
    Metrics metrics_;
    QTableWidget* summary_ = nullptr;
    QTableWidget* processes_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* notes_ = nullptr;
    DeferredRefresh refresh_timing_{*this, [this] { refresh(); }};
    std::uint64_t seen_revision_ = 0;  // the drawing's revision the figures were computed at
};

}  // namespace quom
