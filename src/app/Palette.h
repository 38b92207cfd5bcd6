#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QFrame;
class QScrollArea;

namespace quom {

class ValueStreamTool;

// One palette button: a coloured field with its text, drawn flat, so it has
// no pressed look. The pointer's press, the motion while held and the
// release (which Qt keeps delivering to the pressed widget) go to the core
// with screen coordinates, never as a click. The keyboard (Enter, Space) and
// the press action of assistive tools place the element at the centre of
// the view; it is a button to them, with its text as name.
class PaletteButton : public QAbstractButton {
    Q_OBJECT
public:
    PaletteButton(ValueStreamTool& tool, int index, const QString& text, const QColor& color,
                  QWidget* parent = nullptr);
    int index() const { return index_; }
    QFrame* border() const { return border_; }
    void set_border(QFrame* border) { border_ = border; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Places the element at the centre of the view and selects it; the
    // drawing area takes the focus, so the keys act on the new element.
    void insert_at_view_centre();

signals:
    // Up or Down (or Home, End) asked for another entry: +1, -1, or a jump.
    void step_requested(int from, int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    ValueStreamTool& tool_;
    int index_;
    QColor color_;
    QFrame* border_ = nullptr;
    // Heights measured per width, for this text and font.
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable std::vector<std::pair<int, int>> measured_heights_;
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
    // The entry that Tab reaches: one stop for the whole palette, the arrow
    // keys move within it.
    int current() const { return current_; }
    void set_current(int index);

private:
    PaletteButton* create_element_button(QWidget* parent, int index, const QString& text, const QColor& bg_color);

    ValueStreamTool& tool_;
    std::vector<PaletteButton*> buttons_;
    int current_ = 0;
};

// Fills the palette column (a scroll area with its vertical scrollbar) with
// the palette and returns it.
ElementPalette* build_element_column(QScrollArea* element_frame_outer, ValueStreamTool& tool);

}  // namespace quom
