/*
 * Builds the palette column and turns mouse drags on its buttons into calls to the tool. Each
 * button carries its index in palette_buttons(), which is the value handed over when a drag starts
 * and the one compared with tool_.ui.armed_element_button. The highlight has no variable of its
 * own: it is the background colour of the frame around a button, read by border_color and changed
 * by refresh_armed. That method has to run again after the armed button changes, as nothing here
 * watches the value.
 */
#include "platform/Logging.h"
#include "app/Palette.h"

#include "canvas/Fonts.h"
#include "interaction/Palette.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quom {

namespace {

// Without auto-fill a child widget would show its parent's background. border_color reads the same
// Window role back, so the two must stay in step.
void set_background(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* section_heading(const QString& text, bool first) {
    auto* label = new QLabel(text);
    QFont font(resolved_family("Segoe UI"));
    font.setPointSize(10);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first heading has no separator above it and gets 5 px of its own; later ones have the
    // separator's 8 px.
    label->setContentsMargins(5, first ? 5 : 0, 0, 2);
    return label;
}

QWidget* separator() {
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 8, 0, 8);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    l->addWidget(line);
    return holder;
}

}  // namespace

PaletteButton::PaletteButton(ValueStreamTool& tool, int index, const QString& text, const QColor& color,
                             QWidget* parent)
    : QLabel(text, parent), tool_(tool), index_(index) {
    setObjectName(QStringLiteral("palette_button_%1").arg(index));
    set_background(this, color);
    // Copied after set_background, so the new background is kept. The text is fixed to black
    // because the background is fixed too, and a dark system theme would bring light text.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);  // long flow names wrap instead of being cut off in the narrow column
    setContentsMargins(2, 3, 2, 3);
}

// Starts the drag. Qt then sends moves and the release to this button even when the pointer has
// left it, so the whole drag runs through these three handlers. Positions are global because the
// pointer travels beyond the button.
void PaletteButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    event->accept();
    tool_._on_element_drag_start(index_, event->globalPosition().x(), event->globalPosition().y());
}

void PaletteButton::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no causing button, so the held buttons are tested instead of button().
    if (!(event->buttons() & Qt::LeftButton)) return QLabel::mouseMoveEvent(event);
    event->accept();
    tool_._on_global_drag_move(event->globalPosition().x(), event->globalPosition().y());
}

void PaletteButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    event->accept();
    tool_._on_global_drag_end(event->globalPosition().x(), event->globalPosition().y());
}

ElementPalette::ElementPalette(ValueStreamTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setObjectName(QStringLiteral("element_frame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A heading appears wherever the section differs from the previous entry's. Sections A, A, B
    // give heading A, two buttons, a separator, heading B and one button; entries of one section
    // must therefore stand together, or its heading is repeated.
    const auto& buttons = palette_buttons();
    std::string section;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& entry = buttons[i];
        if (entry.section != section) {
            if (!section.empty()) column->addWidget(separator());
            section = entry.section;
            column->addWidget(section_heading(QString::fromStdString(section), i == 0));
        }
        _create_element_button(this, static_cast<int>(i), QString::fromStdString(entry.text),
                               QColor(QString::fromStdString(entry.color)));
    }
    column->addWidget(separator());
    // Takes the spare height, so the buttons are not spread over a tall window.
    column->addStretch(1);
    // Comes last because it needs the finished buttons and their borders.
    refresh_armed();
}

// Needs a layout on the parent already. The constructor calls this in index order, so a button's
// position in buttons_ equals its index.
PaletteButton* ElementPalette::_create_element_button(QWidget* parent, int index, const QString& text,
                                                      const QColor& bg_color) {
    // 5 px beside and 2 px above and below the border frame; the frame shows
    // as a 1-pixel line around the button.
    auto* holder = new QWidget(parent);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(5, 2, 5, 2);
    auto* border = new QFrame;
    border->setFrameShape(QFrame::NoFrame);
    set_background(border, QColor(COLOR_BUTTON_FRAME));
    auto* inner = new QHBoxLayout(border);
    inner->setContentsMargins(1, 1, 1, 1);
    auto* button = new PaletteButton(tool_, index, text, bg_color);
    inner->addWidget(button);
    outer->addWidget(border);
    button->set_border(border);
    parent->layout()->addWidget(holder);
    buttons_.push_back(button);
    return button;
}

QColor ElementPalette::border_color(int index) const {
    return button(index)->border()->palette().color(QPalette::Window);
}

void ElementPalette::refresh_armed() {
    // May be unset, and then equals no index, so every frame gets the normal colour. An index out
    // of range is logged and has the same result.
    const auto armed = tool_.ui.armed_element_button;
    if (armed && (*armed < 0 || *armed >= button_count()))
        qCWarning(lcInteraction) << "Fehler beim Hervorheben des Palettenknopfs" << *armed;
    for (int i = 0; i < button_count(); ++i) {
        const QColor want(armed == i ? COLOR_SELECTION : COLOR_BUTTON_FRAME);
        // Recolours only what differs: when the armed index goes from 1 to 3, frames 1 and 3
        // change and the others are left alone.
        if (border_color(i) != want) set_background(button(i)->border(), want);
    }
}

bool ElementPalette::eventFilter(QObject* watched, QEvent* event) {
    // The palette scrolls with its scrollbar only, not with the wheel.
    if (event->type() == QEvent::Wheel) return true;
    return QWidget::eventFilter(watched, event);
}

// Call once per scroll area. The area takes ownership of the palette, so the returned pointer must
// not be deleted by the caller.
ElementPalette* _build_element_column(QScrollArea* element_frame_outer, ValueStreamTool& tool) {
    auto* palette = new ElementPalette(tool);
    // Always shown, so the buttons keep their width when a low window makes scrolling necessary.
    element_frame_outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    element_frame_outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    element_frame_outer->setFocusPolicy(Qt::NoFocus);
    // Follows the column's width; its height is the palette's own, so a low
    // window lets the scrollbar take over.
    element_frame_outer->setWidgetResizable(true);
    element_frame_outer->setWidget(palette);
    // Wheel events that the buttons ignore travel up to the viewport. The filter installed last
    // runs first, so the palette stops them there before the scroll area can scroll.
    element_frame_outer->viewport()->installEventFilter(palette);
    return palette;
}

}  // namespace quom
