#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <vector>

class QFrame;
class QScrollArea;

namespace quom {

class ValueStreamTool;

// One palette button: a plain coloured label, not a push button, so it has
// no pressed look and no click command. It only hands its press, the motion
// while held and the release (which Qt keeps delivering to the pressed
// widget) to the core with screen coordinates.
class PaletteButton : public QLabel {
    Q_OBJECT
public:
    PaletteButton(ValueStreamTool& tool, int index, const QString& text, const QColor& color,
                  QWidget* parent = nullptr);
    int index() const { return index_; }
    QFrame* border() const { return border_; }
    void set_border(QFrame* border) { border_ = border; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ValueStreamTool& tool_;
    int index_;
    QFrame* border_ = nullptr;
};

// The inner frame of the palette column: section headings, buttons in their
// one-pixel border frames, and separators, in the order of palette_buttons().
class ElementPalette : public QWidget {
    Q_OBJECT
public:
    explicit ElementPalette(ValueStreamTool& tool, QWidget* parent = nullptr);

    int button_count() const { return static_cast<int>(buttons_.size()); }
    PaletteButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    QColor border_color(int index) const;
    // Colours every border from the core's armed button.
    void refresh_armed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaletteButton* _create_element_button(QWidget* parent, int index, const QString& text, const QColor& bg_color);

    ValueStreamTool& tool_;
    std::vector<PaletteButton*> buttons_;
};

// Fills the palette column (a scroll area with its vertical scrollbar) with
// the palette and returns it.
ElementPalette* _build_element_column(QScrollArea* element_frame_outer, ValueStreamTool& tool);

}  // namespace quom
