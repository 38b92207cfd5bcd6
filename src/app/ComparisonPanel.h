#pragma once

#include "session/MapComparison.h"

#include <QWidget>

class QLabel;
class QPainter;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quom {

class ValueStreamTool;

// The side panel of "Vergleichen mit …" beside the drawing area: the other
// file's name, the differences (a click shows the element), the figures of
// both maps and "Vergleich beenden". It also paints the marks over the
// drawing; they are drawn by the widget only, never into the canvas, so
// exports, the file and the history never see them.
class ComparisonPanel : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonPanel(ValueStreamTool& tool, QWidget* parent = nullptr);

    // "Vergleichen mit …": asks for the file; the panel shows once it was read.
    bool choose_and_start();
    bool start(const std::string& path);
    // "Vergleich beenden" and Escape: every mark and the panel gone.
    void end();
    // The open map changed: compared anew.
    void refresh();
    bool active() const { return comparison_.active(); }
    const MapComparison& comparison() const { return comparison_; }

    // The marks over the drawing area, painted in canvas units (the painter
    // already translated by the view); `visible` in canvas units as well.
    void paint_marks(QPainter& painter, const QRectF& visible) const;

    QTreeWidget* list() const { return list_; }
    QTableWidget* figures() const { return figures_; }
    QPushButton* end_button() const { return end_button_; }

signals:
    // The marks changed: the drawing area paints again.
    void marks_changed();

private:
    void fill();
    void show_item(QTreeWidgetItem* item);

    ValueStreamTool& tool_;
    MapComparison comparison_;
    QLabel* title_ = nullptr;
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* figures_title_ = nullptr;
    QLabel* figures_note_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QPushButton* end_button_ = nullptr;
    bool filling_ = false;
    std::vector<std::optional<ElementRef>> previous_elements_;  // of the list as last filled
};

}  // namespace quom
