/*
 * Shows the metrics of the diagram in two tables, a reason line and a block of notes. Refreshes
 * come from schedule_refresh(), from the panel being shown or from refresh_if_changed(); refresh()
 * takes a document from the tool, computes metrics_ from it and rewrites tables and labels from
 * that one result. metrics_ stays until the next refresh, because a click on a process row looks
 * up its box there and the change check compares its basis with the model's.
 */
#include "app/MetricsPanel.h"

#include "document/MetricsText.h"
#include "session/MetricsEditing.h"
#include "session/ValueStreamTool.h"

#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quom {

namespace {

constexpr const char* SHOWN_KEY = "metrics_panel/shown";

// The table starts without rows and is read-only; refresh() sets the row count later.
QTableWidget* new_table(int columns) {
    auto* t = new QTableWidget(0, columns);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->setWordWrap(false);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return t;
}

// The item at (row, column), made once and then only given new texts: a
// stream of hundreds of processes is refreshed after every step.
QTableWidgetItem* cell(QTableWidget& t, int row, int column) {
    QTableWidgetItem* item = t.item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        t.setItem(row, column, item);
    }
    return item;
}

void set_cell(QTableWidget& t, int row, int column, const std::string& text, const std::string& tip) {
    QTableWidgetItem* item = cell(t, row, column);
    const QString s = QString::fromStdString(text), tt = QString::fromStdString(tip);
    // Writing only real differences spares the table a change signal and a repaint for cells that
    // stay the same.
    if (item->text() != s) item->setText(s);
    if (item->toolTip() != tt) item->setToolTip(tt);
}

}  // namespace

MetricsPanel::MetricsPanel(ValueStreamTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    setObjectName(QStringLiteral("metrics_panel"));
    setAccessibleName(QStringLiteral("Kennzahlen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(QStringLiteral("Kennzahlen"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    title->setFont(bold);
    layout->addWidget(title);

    summary_ = new_table(2);
    summary_->setObjectName(QStringLiteral("metrics_summary"));
    summary_->setAccessibleName(QStringLiteral("Kennzahlen des Wertstroms"));
    summary_->horizontalHeader()->setVisible(false);
    summary_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    summary_->horizontalHeader()->setStretchLastSection(true);
    summary_->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(summary_, 0);

    reason_ = new QLabel;
    reason_->setObjectName(QStringLiteral("critical_path_reason"));
    reason_->setWordWrap(true);
    reason_->setVisible(false);
    layout->addWidget(reason_);

    auto* heading = new QLabel(QStringLiteral("Prozesse im Wertstrom"));
    heading->setFont(bold);
    layout->addWidget(heading);
    processes_ = new_table(PROCESS_COLUMN_COUNT);
    processes_->setObjectName(QStringLiteral("metrics_processes"));
    processes_->setAccessibleName(QStringLiteral("Prozesse im Wertstrom"));
    QStringList headers;
    for (const char* c : PROCESS_COLUMNS) headers << QString::fromUtf8(c);
    processes_->setHorizontalHeaderLabels(headers);
    processes_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(processes_, 1);
    connect(processes_, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Uses the row as an index into metrics_.processes, so process_rows() has to keep that
        // order. The check covers a row without a matching process.
        if (row < 0 || row >= int(metrics_.processes.size())) return;
        show_box(tool_, metrics_.processes[std::size_t(row)].box_id);
    });

    notes_ = new QLabel;
    notes_->setObjectName(QStringLiteral("metrics_notes"));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);
    layout->addWidget(notes_);
    setMinimumWidth(360);
}

// Without a stored value the panel counts as hidden.
bool MetricsPanel::shown_in_settings() { return QSettings().value(QString::fromLatin1(SHOWN_KEY), false).toBool(); }

void MetricsPanel::keep_shown_in_settings(bool shown) { QSettings().setValue(QString::fromLatin1(SHOWN_KEY), shown); }

void MetricsPanel::schedule_refresh() { refresh_timing_.schedule(); }

void MetricsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_timing_.shown();
}

void MetricsPanel::refresh_if_changed() {
    // A hidden panel does not compute here. The basis is compared besides the revision, so a
    // change of the basis alone is noticed as well.
    if (isVisible() && (tool_.canvas.revision() != seen_revision_ || tool_.model.metrics_basis != metrics_.basis)) refresh();
}

void MetricsPanel::refresh() {
    refresh_timing_.done();
    const Document document = tool_.document();
    // Kept together with the metrics so that refresh_if_changed() stays quiet until the drawing
    // moves on.
    seen_revision_ = tool_.canvas.revision();
    metrics_ = compute_metrics(document);

    const std::vector<FigureLine> lines = summary_lines(metrics_);
    const std::vector<std::string> unclear = unclear_lines(document, metrics_);
    std::string unclear_text;
    // Each line brings its own leading line break, so the text can be appended straight to a
    // formula: formula "a" with "b" and "c" unclear gives three lines.
    for (const std::string& u : unclear) unclear_text += "\n" + u;
    summary_->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const FigureLine& l = lines[std::size_t(r)];
        const std::string tip = l.formula + (l.unclear ? unclear_text : std::string());
        set_cell(*summary_, r, 0, l.label, tip);
        set_cell(*summary_, r, 1, l.value, tip);
        QTableWidgetItem* value = summary_->item(r, 1);
        QFont f = value->font();
        // Compared with the label text itself, so a label renamed in summary_lines() loses its
        // bold type unless it is changed here too.
        f.setBold(l.label == "Kundentakt" || l.label == "Durchlaufzeit" || l.label == "Engpass");
        value->setFont(f);
    }
    summary_->resizeRowsToContents();
    // Fixes the table at the height of its rows plus the frame above and below: with a frame of 1
    // px and 9 rows of 24 px that is 2 + 216 = 218 px. The row heights have to be settled first,
    // hence the resize above.
    int height = 2 * summary_->frameWidth();
    for (int r = 0; r < summary_->rowCount(); ++r) height += summary_->rowHeight(r);
    summary_->setFixedHeight(height);

    reason_->setText(QString::fromStdString(metrics_.critical_path_reason));
    reason_->setVisible(!metrics_.critical_path_reason.empty());

    const std::vector<ProcessRow> rows = process_rows(metrics_);
    // A smaller count removes the surplus rows with their items; the rows that remain keep theirs,
    // so the styles below have to be set both ways.
    processes_->setRowCount(int(rows.size()));
    const QColor over(190, 0, 0);
    for (int r = 0; r < int(rows.size()); ++r) {
        const ProcessRow& row = rows[std::size_t(r)];
        for (int c = 0; c < PROCESS_COLUMN_COUNT; ++c) {
            set_cell(*processes_, r, c, row.cells[c], row.tips[c]);
            QTableWidgetItem* item = processes_->item(r, c);
            QFont f = item->font();
            f.setBold(row.bottleneck);
            f.setItalic(!row.on_critical_path);
            item->setFont(f);
            // Columns count from 0. The else branch takes the colour off again, since a reused
            // item would otherwise stay red after its process is no longer over the takt; an empty
            // value gives the table's own text colour.
            if (row.over_takt && (c == 3 || c == 4)) item->setForeground(over);
            else item->setData(Qt::ForegroundRole, QVariant());
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    std::string notes;
    if (metrics_.processes.empty())
        notes = "Kein Prozess im Wertstrom: Produktions- und Logistik-Kästchen zählen, wenn Materialflüsse sie verbinden.";
    if (const std::string off = off_stream_line(document, metrics_); !off.empty())
        notes += (notes.empty() ? "" : "\n") + off;
    // The separator depends on whether notes is still empty, so the text never starts with a line
    // break. The same lines also stand in the tooltips of unclear figures.
    for (const std::string& u : unclear) notes += (notes.empty() ? "" : "\n") + u;
    notes_->setText(QString::fromStdString(notes));
    notes_->setVisible(!notes.empty());
}

}  // namespace quom
