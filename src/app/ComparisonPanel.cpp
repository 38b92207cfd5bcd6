/*
 * Shows how the open drawing differs from a comparison file: a list of differences, a table of key
 * figures and coloured marks painted over the drawing. Starting or refreshing the comparison is
 * followed by fill(), which rebuilds the list and the table from its results and emits
 * marks_changed; end() empties them and hides the panel. List rows hold an index into the
 * comparison's entries, so the list has to be rebuilt whenever those entries change. While
 * filling_ is set, changes of the current row don't call show_item().
 */
#include "app/ComparisonPanel.h"

#include "session/ValueStreamTool.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quom {

namespace {

// Green for new, amber for changed, red for removed: the colours of the
// marks, of the legend and of the list's swatches.
const QColor ADDED(0x1f, 0x9d, 0x3a);
const QColor CHANGED(0xe6, 0x9a, 0x00);
const QColor REMOVED(0xd6, 0x28, 0x28);
// Neutral grey for differences outside the three legend colours; the legend doesn't explain it.
const QColor OTHER(0x77, 0x77, 0x77);

// Moved elements share the amber of changed ones. A value that matches no case also ends up grey.
QColor entry_colour(ComparisonEntry::What what) {
    switch (what) {
    case ComparisonEntry::What::Added: return ADDED;
    case ComparisonEntry::What::Changed:
    case ComparisonEntry::What::Moved: return CHANGED;
    case ComparisonEntry::What::Removed: return REMOVED;
    case ComparisonEntry::What::Other: return OTHER;
    }
    return OTHER;
}

QIcon swatch(const QColor& colour) {
    QPixmap pm(12, 12);
    pm.fill(colour);
    return QIcon(pm);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Role under which a top-level row stores its index into the comparison's entries. Detail rows
// don't carry it; their parent is asked instead.
constexpr int ENTRY_ROLE = Qt::UserRole + 1;

}  // namespace

ComparisonPanel::ComparisonPanel(ValueStreamTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setObjectName("comparison_panel");
    setAccessibleName(QStringLiteral("Vergleich"));
    // Long lines in the list can't widen the panel beyond these limits; they scroll instead.
    setMinimumWidth(340);
    setMaximumWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);

    title_ = new QLabel;
    title_->setObjectName("comparison_title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    column->addWidget(title_);
    // The colours come from the same constants as the marks, so legend and drawing stay in step;
    // ADDED.name() gives "#1f9d3a".
    auto* legend = new QLabel(QStringLiteral("<span style='color:%1'>■</span> neu &nbsp; <span style='color:%2'>■</span> "
                                             "geändert &nbsp; <span style='color:%3'>■</span> entfernt")
                                  .arg(ADDED.name(), CHANGED.name(), REMOVED.name()));
    legend->setObjectName("comparison_legend");
    column->addWidget(legend);
    summary_ = new QLabel;
    summary_->setObjectName("comparison_summary");
    summary_->setWordWrap(true);
    column->addWidget(summary_);

    list_ = new QTreeWidget;
    list_->setObjectName("comparison_list");
    list_->setAccessibleName(QStringLiteral("Unterschiede"));
    list_->setHeaderHidden(true);
    list_->setColumnCount(1);
    list_->setUniformRowHeights(true);
    // Whole lines, scrolled sideways where they are long, rather than cut off.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section would ignore ResizeToContents, and here the only column is also the
    // last one.
    list_->header()->setStretchLastSection(false);
    column->addWidget(list_, 1);

    figures_title_ = new QLabel(QStringLiteral("Kennzahlen"));
    figures_title_->setFont(bold);
    column->addWidget(figures_title_);
    figures_note_ = new QLabel(QStringLiteral("Die Kennzahlen stehen hier, sobald beide Darstellungen "
                                              "Kennzahlen-Grundlagen haben."));
    figures_note_->setObjectName("comparison_figures_note");
    figures_note_->setWordWrap(true);
    column->addWidget(figures_note_);
    figures_ = new QTableWidget(0, 4);
    figures_->setObjectName("comparison_figures");
    figures_->setAccessibleName(QStringLiteral("Kennzahlen im Vergleich"));
    // Headings on two lines, so the four columns fit the panel's width.
    figures_->setHorizontalHeaderLabels({QStringLiteral("Kennzahl"), QStringLiteral("Vergleichs-\ndatei"),
                                         QStringLiteral("Diese\nDarstellung"), QStringLiteral("Änderung")});
    figures_->verticalHeader()->hide();
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->setSelectionMode(QAbstractItemView::NoSelection);
    figures_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    figures_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(figures_);

    end_button_ = new QPushButton(QStringLiteral("Vergleich beenden"));
    end_button_->setObjectName("comparison_end");
    column->addWidget(end_button_);

    connect(end_button_, &QPushButton::clicked, this, &ComparisonPanel::end);
    // Both signals are needed: a click on the row that is already current changes nothing but
    // should show the element again, while moving with the arrow keys sends no click.
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { show_item(item); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!filling_) show_item(item);
    });
    // Escape in the panel ends the comparison as in the drawing area.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits the shortcut to focus inside the panel, so Escape in the drawing area still reaches
    // the canvas's own key handling.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ComparisonPanel::end);
    hide();
}

// An armed element insert is dropped before the choice, so it stays dropped even when no
// comparison starts. On false the panel is left as it was.
bool ComparisonPanel::choose_and_start() {
    tool_.reset_armed_element_insert();
    if (!comparison_.choose_and_start(tool_)) return false;
    fill();
    return true;
}

bool ComparisonPanel::start(const std::string& path) {
    if (!comparison_.start(tool_, path)) return false;
    fill();
    return true;
}

// Does nothing only if no comparison is active and the panel is already hidden. previous_elements_
// can stay filled: an emptied list has no current row, and the next fill() clears it.
void ComparisonPanel::end() {
    if (!comparison_.active() && isHidden()) return;
    comparison_.end();
    filling_ = true;
    list_->clear();
    figures_->setRowCount(0);
    filling_ = false;
    // A hidden panel keeps no focus: it goes back to the drawing.
    const bool had_focus = isAncestorOf(QApplication::focusWidget());
    // The focus had to be looked up before this, since hiding the panel takes the focus away from
    // its children.
    hide();
    if (had_focus && tool_.hooks.focus_canvas) tool_.hooks.focus_canvas();
    // Listeners can repaint now; paint_marks() draws nothing once the comparison is inactive.
    emit marks_changed();
}

// Does nothing without an active comparison, so callers needn't check first.
void ComparisonPanel::refresh() {
    if (!comparison_.active()) return;
    comparison_.refresh(tool_);
    fill();
}

// Rebuilds the panel from the comparison's current results and shows it. The chosen element must
// be noted before the list and previous_elements_ are cleared.
void ComparisonPanel::fill() {
    const QString name = QFileInfo(qs(comparison_.other_path())).fileName();
    title_->setText(QStringLiteral("Vergleich mit „%1“").arg(name));
    title_->setToolTip(qs(comparison_.other_path()));
    summary_->setText(qs(comparison_.summary()));

    // The entry that was chosen stays chosen when the list is made anew.
    std::optional<ElementRef> chosen;
    if (QTreeWidgetItem* current = list_->currentItem()) {
        // A chosen detail row stands for the entry above it.
        QTreeWidgetItem* top = current->parent() ? current->parent() : current;
        // This index belongs to the old list, while entries() already holds the new result. It is
        // therefore looked up in previous_elements_: the element chosen in row 2 may now be in row
        // 4.
        const int i = top->data(0, ENTRY_ROLE).toInt();
        if (i >= 0 && static_cast<std::size_t>(i) < previous_elements_.size()) chosen = previous_elements_[i];
    }
    filling_ = true;
    // Clearing changes the current row; without filling_ that would call show_item() in the middle
    // of the rebuild.
    list_->clear();
    previous_elements_.clear();
    QTreeWidgetItem* keep = nullptr;
    const std::vector<ComparisonEntry>& entries = comparison_.entries();
    // Row i, entries[i] and previous_elements_[i] must describe the same difference, so each pass
    // adds one top-level row and one element.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ComparisonEntry& e = entries[i];
        auto* item = new QTreeWidgetItem(list_, {qs(e.text)});
        item->setIcon(0, swatch(entry_colour(e.what)));
        item->setData(0, ENTRY_ROLE, static_cast<int>(i));
        QString tip = qs(e.text);
        for (const std::string& d : e.details) {
            auto* child = new QTreeWidgetItem(item, {qs(d)});
            child->setToolTip(0, qs(d));
            tip += QStringLiteral("\n") + qs(d);
        }
        item->setToolTip(0, tip);
        previous_elements_.push_back(e.element);
        // If several entries name the same element, the last of them becomes the current row.
        if (chosen && e.element == chosen) keep = item;
    }
    list_->expandAll();
    // Restored while filling_ is still set, so a refresh doesn't make show_entry() run for an
    // entry the user chose earlier.
    if (keep) list_->setCurrentItem(keep);
    filling_ = false;

    const std::vector<FigureComparison>& rows = comparison_.figures();
    figures_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const FigureComparison& f = rows[r];
        // Same order as the column headings: name, comparison file, this drawing, change.
        const std::string cells[] = {f.name, f.before, f.after, f.change};
        for (int col = 0; col < 4; ++col) {
            auto* cell = new QTableWidgetItem(qs(cells[col]));
            if (col > 0) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            figures_->setItem(static_cast<int>(r), col, cell);
        }
    }
    figures_->setVisible(!rows.empty());
    figures_note_->setVisible(rows.empty());
    if (!rows.empty()) {
        // Every row shown: the table is as high as its rows, the list takes the rest.
        figures_->resizeColumnsToContents();
        figures_->resizeRowsToContents();
        // Header, frame and rows added up: a 40 pixel header, a 1 pixel frame and three rows of 25
        // give 40 + 2 + 75 = 117.
        int height = figures_->horizontalHeader()->sizeHint().height() + 2 * figures_->frameWidth();
        for (int r = 0; r < figures_->rowCount(); ++r) height += figures_->rowHeight(r);
        // Columns wider than the view bring up a horizontal scroll bar, which would cover part of
        // the last row without this extra height.
        if (figures_->horizontalHeader()->length() > figures_->viewport()->width())
            height += figures_->horizontalScrollBar()->sizeHint().height();
        figures_->setFixedHeight(height);
    }
    show();
    emit marks_changed();
}

// Shows the entry of a row in the drawing. The item is null when the list loses its current row,
// and a detail row leads to its parent's entry.
void ComparisonPanel::show_item(QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidgetItem* top = item->parent() ? item->parent() : item;
    const int i = top->data(0, ENTRY_ROLE).toInt();
    // Must come before the cast, which would turn a negative number into a huge index.
    if (i < 0) return;
    comparison_.show_entry(tool_, static_cast<std::size_t>(i));
}

// Expects a painter already translated by the view, with visible in canvas units. Marks are stored
// without zoom and multiplied by it here: x1 = 100 at zoom 1.5 is drawn at 150.
void ComparisonPanel::paint_marks(QPainter& p, const QRectF& visible) const {
    if (!comparison_.active() || comparison_.marks().empty()) return;
    const double z = tool_.world.zoom_level;
    constexpr double pad = 4;  // screen pixels around the element, so its own outline stays visible
    // Paired with restore() after the loop, so pens, brush and antialiasing don't leak into the
    // caller's painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const ComparisonMark& m : comparison_.marks()) {
        // Kinds other than added and removed, MovedFrom among them, are amber.
        QColor colour = m.kind == MarkKind::Added     ? ADDED
                        : m.kind == MarkKind::Removed ? REMOVED
                                                      : CHANGED;
        // A flow may run right to left or upwards; normalizing gives the rectangle a positive
        // size, which the tests and shapes below need.
        const QRectF bounds = QRectF(QPointF(m.x1 * z, m.y1 * z), QPointF(m.x2 * z, m.y2 * z)).normalized();
        // Skips marks out of view. The margin of 8 covers the padding and the pen, and also the
        // band, which reaches 5 pixels to each side of its line. It also gives a level or upright
        // line some area, as an empty rectangle would intersect nothing.
        if (!bounds.adjusted(-pad - 4, -pad - 4, pad + 4, pad + 4).intersects(visible)) continue;
        QPen pen(colour, m.kind == MarkKind::MovedFrom ? 2 : 3);
        // Dashes stand for what is no longer there: a removed element or the place one moved away
        // from.
        if (m.kind == MarkKind::Removed || m.kind == MarkKind::MovedFrom) pen.setStyle(Qt::DashLine);
        // A cosmetic pen keeps its width in pixels whatever scale the painter has.
        pen.setCosmetic(true);
        QColor fill = colour;
        // A faint tint, 40 of 255, lets the element show through. The old place of a moved element
        // gets only an outline.
        fill.setAlpha(m.kind == MarkKind::MovedFrom ? 0 : 40);
        if (m.shape == MarkShape::Line) {
            // A band along the flow, under its own line.
            QPen band(QColor(colour.red(), colour.green(), colour.blue(), 110), 10, pen.style(), Qt::RoundCap);
            band.setCosmetic(true);
            p.setPen(band);
            // Uses the raw end points, not bounds: a line from (0, 100) to (100, 0) would be
            // mirrored into (0, 0) to (100, 100) by normalizing.
            p.drawLine(QPointF(m.x1 * z, m.y1 * z), QPointF(m.x2 * z, m.y2 * z));
            continue;
        }
        p.setPen(pen);
        p.setBrush(fill);
        const QRectF r = bounds.adjusted(-pad, -pad, pad, pad);
        switch (m.shape) {
        case MarkShape::Rect: p.drawRect(r); break;
        case MarkShape::Ellipse: p.drawEllipse(r); break;
        // The corners are the midpoints of the padded rectangle's four sides.
        case MarkShape::Diamond:
            p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                     QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
            break;
        // Lines have already left the loop pass above; the case only completes the switch.
        case MarkShape::Line: break;
        }
    }
    p.restore();
}

}  // namespace quom
