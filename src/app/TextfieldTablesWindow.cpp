/*
 * Builds a window that stacks one coloured heading band and one fixed-size table for each
 * non-empty table it is given. The constructor fills a single content widget through build_band
 * and build_table, then hands it to the outer scroll area. The tables never scroll themselves:
 * each is sized to show all its rows, and its viewport sends events through this window's
 * eventFilter. That filter turns wheel movement into steps of the outer scroll bars, carrying
 * unfinished notches over in wheel_rest_.
 */
#include "app/TextfieldTablesWindow.h"

#include "canvas/Fonts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quom {

namespace {

// Serves both as the section size and in the table's fixed height, so the two can't drift apart.
constexpr int ROW_HEIGHT = 50;

QFont cell_font(bool bold) { return to_qfont(Font{"Segoe UI", 10, bold, false}); }

// Band and table both take their widths from here, which keeps them aligned. Five columns of an
// ordinary table give 90 + 90 + 220 + 160 + 160 = 720 pixels.
std::vector<int> column_widths(const TextfieldTable& table) {
    std::vector<int> widths;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.type_key == MARKER_OVERVIEW_KEY) widths.push_back(c == 0 ? 160 : 260);
        else widths.push_back(c < 2 ? 90 : c == 2 ? 220 : 160);
    }
    return widths;
}

}  // namespace

// The tables are read only during construction, so the caller's vector need not outlive it.
TextfieldTablesWindow::TextfieldTablesWindow(QWidget* parent, const std::vector<TextfieldTable>& tables)
    : QWidget(parent, Qt::Window) {
    // Closing destroys the window, so it must live on the heap and a plain pointer to it dangles
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(
        "Übersicht aller Kästchen-Textfelder in der aktuell geöffneten Wertstrom/Swimlane-Darstellung"));
    resize(1200, 700);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidgetResizable(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(5, 0, 5, 10);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);  // the scroll region follows the content
    for (const TextfieldTable& table : tables) {
        if (table.rows.empty()) continue;
        column->addSpacing(10);
        column->addWidget(build_band(table));
        // Left alignment keeps a narrow table at its own width, while the bands stretch to the
        // widest entry.
        column->addWidget(build_table(table), 0, Qt::AlignLeft);
    }
    // The scroll area takes ownership of the content here, after its layout is complete.
    scroll_->setWidget(content);
    scroll_->viewport()->installEventFilter(this);
}

QWidget* TextfieldTablesWindow::build_band(const TextfieldTable& table) {
    const std::string colour = table.type_key == MARKER_OVERVIEW_KEY
                                   ? std::string("#808080")
                                   : box_type_color(table.type_key).value_or("#ffffff");
    auto* band = new QFrame;
    // QLabel derives from QFrame, so the border rule is tied to this name to keep it off the
    // label.
    band->setObjectName(QStringLiteral("band"));
    band->setStyleSheet(QStringLiteral("QFrame#band { background: %1; border: 1px solid #000000; }"
                                       "QLabel { background: %1; border: none; }")
                            .arg(QString::fromStdString(colour)));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(5 + 1, 3 + 1, 5, 3 + 1);  // inside the 1-pixel border
    auto* label = new QLabel(QString::fromStdString(textfield_table_heading(table)), band);
    label->setFont(cell_font(true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label);
    row->addStretch(1);
    // Across the width of the table below it, at least.
    int width = 0;
    for (int w : column_widths(table)) width += w;
    // The 2 makes room for the left and right border.
    band->setMinimumWidth(width + 2);
    return band;
}

QWidget* TextfieldTablesWindow::build_table(const TextfieldTable& table) {
    const int ncols = static_cast<int>(table.columns.size());
    const int nrows = static_cast<int>(table.rows.size());
    auto* view = new QTableWidget(nrows, ncols);
    view->setFont(cell_font(false));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setWordWrap(true);
    view->setShowGrid(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->verticalHeader()->hide();
    // Fixed sections can't be dragged, so the total size computed at the end stays right.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setFont(cell_font(true));
    view->horizontalHeader()->setSectionsClickable(false);

    const std::vector<int> widths = column_widths(table);
    int width = 0;
    for (int c = 0; c < ncols; ++c) {
        auto* head = new QTableWidgetItem(QString::fromStdString(table.columns[static_cast<std::size_t>(c)]));
        head->setFont(cell_font(true));
        head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->setHorizontalHeaderItem(c, head);
        view->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
        width += widths[static_cast<std::size_t>(c)];
    }
    for (int r = 0; r < nrows; ++r) {
        const QColor stripe(r % 2 == 0 ? QStringLiteral("#f2f2f2") : QStringLiteral("#ffffff"));
        const std::vector<TableCell>& cells = table.rows[static_cast<std::size_t>(r)];
        // Cells beyond the last column are dropped. A row with fewer cells is completed by the
        // next loop: 3 cells in 5 columns leave columns 3 and 4 blank but striped.
        for (int c = 0; c < ncols && c < static_cast<int>(cells.size()); ++c) {
            const std::string text = wrap_table_cell(table_cell_text(cells[static_cast<std::size_t>(c)]));
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(stripe);
            view->setItem(r, c, item);
        }
        for (int c = static_cast<int>(cells.size()); c < ncols; ++c) {
            auto* item = new QTableWidgetItem;
            item->setBackground(stripe);
            view->setItem(r, c, item);
        }
    }
    // Every row shows; the window's own scroll area scrolls them.
    const int frame = view->frameWidth() * 2;
    view->setFixedSize(width + frame, view->horizontalHeader()->sizeHint().height() + nrows * ROW_HEIGHT + frame);
    // Without this the table's viewport would receive the wheel first and the filter would miss
    // it.
    view->viewport()->installEventFilter(this);
    return view;
}

void TextfieldTablesWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();  // as closing by the frame
    else QWidget::keyPressEvent(event);
}

bool TextfieldTablesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    const bool shift = wheel->modifiers() & Qt::ShiftModifier;
    // Some systems turn Shift+wheel into a horizontal delta.
    const bool horizontal = shift || (angle.y() == 0 && angle.x() != 0);
    // Fine-grained devices send parts of a notch. Three deltas of 50 add up to 150: one notch is
    // used and 30 stays. Division truncates towards zero, so -150 likewise leaves -30. Both axes
    // share this remainder.
    wheel_rest_ += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = wheel_rest_ / 120;
    wheel_rest_ -= notches * 120;
    if (notches != 0) {
        QScrollBar* bar = horizontal ? scroll_->horizontalScrollBar() : scroll_->verticalScrollBar();
        const QWidget* vp = scroll_->viewport();
        // One unit is a tenth of the visible extent; the wheel turned away
        // from the user scrolls up (or left).
        const int unit = std::max(1, (horizontal ? vp->width() : vp->height()) / 10);
        // In a viewport 700 pixels high one notch moves 70 pixels; setValue clamps at both ends.
        bar->setValue(bar->value() - notches * unit);
    }
    // Wheel events are consumed even below a full notch, so Qt's own scrolling doesn't add to this
    // one.
    return true;
}

}  // namespace quom
