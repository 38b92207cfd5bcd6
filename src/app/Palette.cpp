/*
 * Builds the palette column and turns pointer and key input on its buttons into calls to the tool.
 * ElementPalette makes one button per entry of palette_buttons(); the entry's position is also the
 * button's place in buttons_, and the tool receives the same index on a drag or an insert.
 * Left-button presses, moves and releases go to the tool as a drag in global coordinates, while
 * Enter, Space and a click signal place the element directly. Up, Down, Home and End travel as
 * step_requested to the palette, which moves the focus.
 */
#include "platform/Logging.h"
#include "app/Palette.h"

#include "canvas/Fonts.h"
#include "session/Keyboard.h"
#include "session/Palette.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quom {

namespace {

// A plain widget paints its window colour only with autoFillBackground on. border_color() later
// reads this same palette role back.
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
    : QAbstractButton(parent), tool_(tool), index_(index), color_(color) {
    setObjectName(QStringLiteral("palette_button_%1").arg(index));
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    // Tab reaches the palette's current entry only (ElementPalette::set_current).
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), so a narrower column gives wrapped texts more height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The press action of assistive tools; the pointer never clicks.
    connect(this, &QAbstractButton::clicked, this, &PaletteButton::insert_at_view_centre);
}

namespace {
constexpr int kMarginX = 2, kMarginY = 3;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;
}  // namespace

// Returns the height the wrapped text takes at this width, margins included. Results are kept as
// pairs of width and height for one text and font; a change of either drops them all.
int PaletteButton::heightForWidth(int width) const {
    // The layouts ask for the same few widths hundreds of times while the
    // window is built and shown, and each answer wraps the text anew.
    if (measured_text_ != text() || measured_font_ != font()) {
        measured_heights_.clear();
        measured_text_ = text();
        measured_font_ = font();
    }
    for (const auto& [w, h] : measured_heights_)
        if (w == width) return h;
    // Long flow names wrap instead of being cut off in the narrow column.
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 * kMarginX), 10000), kTextFlags, text());
    const int height = r.height() + 2 * kMarginY;
    // Bounds the list while a window is dragged through many widths: the 17th different width
    // empties it and starts over.
    if (measured_heights_.size() >= 16) measured_heights_.clear();
    measured_heights_.emplace_back(width, height);
    return height;
}

QSize PaletteButton::sizeHint() const {
    // A text 100 px wide asks for 104 with the margins; one of 300 px is held at 220 and wraps,
    // and the height is measured for that width.
    const int w = std::min(fontMetrics().horizontalAdvance(text()) + 2 * kMarginX, 220);
    return {w, heightForWidth(w)};
}

QSize PaletteButton::minimumSizeHint() const { return {40, fontMetrics().height() + 2 * kMarginY}; }

void PaletteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    // The element colours are light: black text stays legible on every
    // desktop palette.
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY), kTextFlags, text());
    if (hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        p.setPen(pen);
        // drawRect with a 1 px pen covers one pixel more than the given width and height. On a 100
        // by 20 button the rectangle is 97 by 17 from (1, 1), so the line runs to 98 and 18 and
        // leaves one pixel free on every side.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void PaletteButton::insert_at_view_centre() {
    // After a failed insert the focus stays on the button. The hook may be unset, hence the check
    // before the call.
    if (!insert_palette_element_at_view_centre(tool_, index_)) return;
    if (tool_.hooks.focus_canvas) tool_.hooks.focus_canvas();
}

void PaletteButton::keyPressEvent(QKeyEvent* event) {
    // Keys of the number pad carry the keypad modifier, so it is masked out; otherwise its Enter
    // would fall through to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) return QAbstractButton::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down places one element, not one per repeat.
        if (!event->isAutoRepeat()) insert_at_view_centre();
        return;
    case Qt::Key_Up: emit step_requested(index_, -1); return;
    case Qt::Key_Down: emit step_requested(index_, 1); return;
    // Jumps far beyond the ends, which the palette clamps: from entry 5, 5 - 1000 becomes 0. This
    // reaches the first entry from anywhere as long as there are at most 1001 entries.
    case Qt::Key_Home: emit step_requested(index_, -1000); return;
    case Qt::Key_End: emit step_requested(index_, 1000); return;
    default: break;
    }
    QAbstractButton::keyPressEvent(event);
}

void PaletteButton::keyReleaseEvent(QKeyEvent* event) {
    // Space acted on its press; the button's own release click would place a second one.
    if (event->key() == Qt::Key_Space) return;
    QAbstractButton::keyReleaseEvent(event);
}

void PaletteButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // A palette taller than the window shows the entry that has the focus.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this, 0, 8);
            break;
        }
    update();
}

void PaletteButton::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent widget. The base class is not called for the left
    // button either, so no clicked signal follows, which would insert an element besides the drag.
    if (event->button() != Qt::LeftButton) return event->ignore();
    event->accept();
    tool_.on_element_drag_start(index_, event->globalPosition().x(), event->globalPosition().y());
}

void PaletteButton::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return event->ignore();
    event->accept();
    tool_.on_global_drag_move(event->globalPosition().x(), event->globalPosition().y());
}

void PaletteButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    event->accept();
    tool_.on_global_drag_end(event->globalPosition().x(), event->globalPosition().y());
}

ElementPalette::ElementPalette(ValueStreamTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setObjectName(QStringLiteral("element_frame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto& buttons = palette_buttons();
    std::string section;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& entry = buttons[i];
        // A heading appears where the section changes, so entries of one section have to stand
        // together in palette_buttons(); otherwise its heading would appear twice.
        if (entry.section != section) {
            if (!section.empty()) column->addWidget(separator());
            section = entry.section;
            column->addWidget(section_heading(QString::fromStdString(section), i == 0));
        }
        create_element_button(this, static_cast<int>(i), QString::fromStdString(entry.text),
                               QColor(QString::fromStdString(entry.color)));
    }
    column->addWidget(separator());
    column->addStretch(1);
    for (PaletteButton* b : buttons_)
        connect(b, &PaletteButton::step_requested, this, [this](int from, int delta) {
            // The Tab stop moves along with the focus, so Tab later returns to the entry reached
            // last by these keys.
            set_current(std::clamp(from + delta, 0, button_count() - 1));
            button(current_)->setFocus(Qt::TabFocusReason);
        });
    set_current(0);
    refresh_armed();
}

void ElementPalette::set_current(int index) {
    current_ = index;
    // Exactly one button accepts Tab as long as index is in range; any other index would leave the
    // palette out of the Tab order.
    for (int i = 0; i < button_count(); ++i) button(i)->setFocusPolicy(i == index ? Qt::TabFocus : Qt::NoFocus);
}

// Nests holder, border and button and appends the holder to the layout of parent, which must
// therefore have one already. Calls have to come in index order, because button(i) looks up by
// position in buttons_.
PaletteButton* ElementPalette::create_element_button(QWidget* parent, int index, const QString& text,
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
    const auto armed = tool_.ui.armed_element_button;
    if (armed && (*armed < 0 || *armed >= button_count()))
        qCWarning(lcInteraction) << "Fehler beim Hervorheben des Palettenknopfs" << *armed;
    for (int i = 0; i < button_count(); ++i) {
        // An empty optional equals no index, so with nothing armed all borders get the frame
        // colour. An index out of range is logged above and has the same effect here.
        const QColor want(armed == i ? COLOR_SELECTION : COLOR_BUTTON_FRAME);
        if (border_color(i) != want) set_background(button(i)->border(), want);
    }
}

ElementPalette* build_element_column(QScrollArea* element_frame_outer, ValueStreamTool& tool) {
    auto* palette = new ElementPalette(tool);
    element_frame_outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    element_frame_outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    element_frame_outer->setFocusPolicy(Qt::NoFocus);
    // Follows the column's width; its height is the palette's own, so a low
    // window lets the scrollbar take over.
    element_frame_outer->setWidgetResizable(true);
    // The scroll area takes ownership of the palette here.
    element_frame_outer->setWidget(palette);
    return palette;
}

}  // namespace quom
