#pragma once

#include "app/QtPlatform.h"
#include "session/ValueStreamTool.h"

#include <QIcon>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QTimer;
class QLineEdit;
class QMenu;
class QScrollArea;
class QScrollBar;
class QToolButton;
class QVBoxLayout;

namespace quom {

// An entry's text as shown, without its mnemonic mark.
QString menu_entry_text(const QAction* action);

class CanvasWidget;
class MetricsPanel;
class LineBalanceWindow;
class Recovery;
class ElementPalette;
class ComparisonPanel;

// The main window: header bar, palette column, drawing area with scrollbars.
// All decisions are the core's; this class only wires widgets to it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The key of "Ganze Darstellung anzeigen".
    static constexpr const char* FIT_KEY = "Ctrl+1";

    MainWindow();
    ~MainWindow() override;

    ValueStreamTool& tool() { return *tool_; }
    QMenu* main_menu() const { return menu_; }
    QMenu* analysis_menu() const { return analysis_menu_; }
    MetricsPanel* metrics_panel() const { return metrics_panel_; }
    QAction* metrics_panel_action() const { return metrics_panel_action_; }
    // "Taktabstimmung": the chart window, made at its first opening.
    void show_line_balance();
    LineBalanceWindow* line_balance_window() const { return line_balance_; }
    QLabel* file_label() const { return label_file_; }
    QLabel* recovery_off_label() const { return recovery_off_label_; }
    QLabel* zoom_label() const { return zoom_label_; }
    CanvasWidget* canvas_widget() const { return canvas_widget_; }
    QScrollArea* palette_column() const { return element_frame_outer_; }
    ElementPalette* palette() const { return palette_; }
    // "Vergleichen mit …": the panel beside the drawing area, hidden until used.
    ComparisonPanel* comparison_panel() const { return comparison_panel_; }
    // Starts the recovery snapshots of this run (the program, not tests) and
    // offers those of runs that ended without closing.
    void start_recovery();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void load_header_icons();
    void build_header(QVBoxLayout* root);
    void build_main_area(QVBoxLayout* root);
    void show_main_menu_popup();
    // Window-wide keys, shown beside their entries in the main menu.
    void install_keys();
    // Where the pointer stands on the drawing area, in canvas units; none
    // when it is elsewhere (keys act there, menus beside the originals).
    std::optional<std::pair<double, double>> pointer_on_canvas() const;
    void refresh_labels();
    // The " *" beside the file name: changes that no file holds.
    bool unsaved_mark() const;
    void new_diagram();
    void focus_search();
    // The undo and redo entries name the next step; the unsaved mark follows.
    void refresh_history();
    void refresh_scrollbars();
    // `fallback`: the text without the image, its tooltip and accessible
    // name; `keys` the key shown in the tooltip.
    QToolButton* image_button(const std::string& icon, const QString& fallback, const QString& keys = {});
    // The header images drawn in the palette's text colour.
    void tint_header_icons();

    QtPlatform platform_;
    std::unique_ptr<ValueStreamTool> tool_;
    std::map<std::string, QPixmap> header_images_;  // as read
    std::map<std::string, QIcon> header_icons_;
    QMenu* menu_ = nullptr;
    QMenu* analysis_menu_ = nullptr;  // the figures' entries
    QAction* metrics_panel_action_ = nullptr;
    MetricsPanel* metrics_panel_ = nullptr;
    LineBalanceWindow* line_balance_ = nullptr;
    QAction* undo_action_ = nullptr;
    QAction* redo_action_ = nullptr;
    QToolButton* menu_button_ = nullptr;
    QLabel* label_file_ = nullptr;
    QLabel* recovery_off_label_ = nullptr;
    QLabel* zoom_label_ = nullptr;
    QLineEdit* search_entry_ = nullptr;
    QToolButton* search_toggle_button_ = nullptr;
    QLabel* search_count_label_ = nullptr;  // the number of hits beside the field
    QScrollArea* element_frame_outer_ = nullptr;
    ElementPalette* palette_ = nullptr;
    CanvasWidget* canvas_widget_ = nullptr;
    ComparisonPanel* comparison_panel_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    bool updating_bars_ = false;
    bool allow_close_ = false;
    bool in_close_event_ = false;
    std::unique_ptr<Recovery> recovery_;
    QTimer* recovery_timer_ = nullptr;
    QElapsedTimer recovery_clock_;
};

}  // namespace quom
