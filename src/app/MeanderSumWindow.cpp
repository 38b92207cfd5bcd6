/*
 * Lets the user edit the title, sums and display choice of one lead-time sum box, keeping no data
 * beyond its widgets. The constructor fills the fields from the values the core holds as opened,
 * so these must be set before the window is made. Clicks, key releases, OK and cancel go to the
 * core as calls on the tool. The core answers through set_auto_entries(), show_active_target() and
 * close_popup(). Two flags keep a close begun by the core apart from one begun at the title bar,
 * so that only the latter counts as a cancel.
 */
#include "app/Entries.h"
#include "app/MeanderSumWindow.h"

#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quom {

namespace {

// The frame colour is the one part that varies, so switching between two colours leaves the
// field's size and padding unchanged.
QString entry_style(const char* color) {
    return QStringLiteral("QLineEdit { border: 1px solid %1; padding: 1px; }").arg(QLatin1String(color));
}

// A titled group whose title wraps: a group box title cannot, and the long
// titles would otherwise widen the window beyond its size.
QGridLayout* titled_group(QGridLayout* parent, int row, const char* title) {
    // Both the box and its layouts are made without a parent; adding the box to the parent grid at
    // the end hands them to the window that owns that grid.
    auto* box = new QGroupBox;
    auto* outer = new QVBoxLayout(box);
    // Tight margins: the wrapped titles need the height.
    outer->setContentsMargins(8, 4, 8, 4);
    outer->setSpacing(2);
    auto* caption = new QLabel(QString::fromUtf8(title));
    caption->setObjectName(QStringLiteral("group_title"));
    caption->setWordWrap(true);
    outer->addWidget(caption);
    auto* content = new QGridLayout;
    content->setVerticalSpacing(2);
    outer->addLayout(content);
    // Spans all four columns of the window's grid: the label column 0 and the stretching columns 1
    // to 3.
    parent->addWidget(box, row, 0, 1, 4);
    return content;
}

}  // namespace

MeanderSumWindow::MeanderSumWindow(QWidget* parent, ValueStreamTool& tool, int meander_sum_id)
    : QWidget(parent, Qt::Dialog), tool_(tool) {
    setObjectName(QStringLiteral("meander_sum_window_%1").arg(meander_sum_id));
    // Closing also destroys the window, so a pointer to it must not be used after close_popup()
    // has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window must stay usable, since the automatic sums are gathered by clicking in the
    // drawing while this window is open.
    setWindowModality(Qt::NonModal);
    setWindowTitle(QStringLiteral("DLZ-Meander-Summen bearbeiten"));
    resize(430, 350);

    const MeanderSumEntries& v = tool_.sums.opened_values;
    // Widths are counted in digits of the current font, so they follow its size: with a digit 7
    // pixels wide, a label gets at least 140.
    const int ch = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    auto label = [&](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setMinimumWidth(ch * 20);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    auto entry = [&](const std::string& text, const char* name) {
        auto* e = new_entry(QString::fromStdString(text));
        e->setObjectName(QLatin1String(name));
        return e;
    };

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setVerticalSpacing(4);
    for (int c = 1; c <= 3; ++c) grid->setColumnStretch(c, 1);

    title_ = entry(v.title, "title_entry");
    grid->addWidget(label("Titel der DLZ-Summen-Box"), 0, 0);
    grid->addWidget(title_, 0, 1, 1, 3);

    auto* ag = titled_group(grid, 1, "Auto-Summen:  Feld aktivieren und dann auf die Meanderbögen klicken");
    // Both automatic fields start empty; set_auto_entries() puts the sums in.
    auto_top_ = entry("", "auto_top_entry");
    auto_bottom_ = entry("", "auto_bottom_entry");
    ag->addWidget(label("automatisch oben"), 0, 0);
    ag->addWidget(auto_top_, 0, 1);
    ag->addWidget(label("automatisch unten"), 1, 0);
    ag->addWidget(auto_bottom_, 1, 1);

    auto* mg = titled_group(grid, 2, "Manuell-Summen:  Meander-Zeiten manuell berechnen und hier eintragen");
    manual_top_ = entry(v.manual_top, "manual_top_entry");
    manual_bottom_ = entry(v.manual_bottom, "manual_bottom_entry");
    mg->addWidget(label("manuell oben"), 0, 0);
    mg->addWidget(manual_top_, 0, 1);
    mg->addWidget(label("manuell unten"), 1, 0);
    mg->addWidget(manual_bottom_, 1, 1);

    auto* dg = titled_group(grid, 3, "Anzeige in der DLZ-Summen-Box festlegen");
    auto mode_row = [&](int row, const char* caption, const std::string& mode, const char* name) {
        auto* group = new QButtonGroup(this);
        auto* a = new QRadioButton(QStringLiteral("Auto-Summe"));
        auto* m = new QRadioButton(QStringLiteral("Manuell-Summe"));
        a->setObjectName(QString::fromLatin1(name) + "_auto");
        m->setObjectName(QString::fromLatin1(name) + "_manual");
        // The ids carry the meaning: 0 is automatic, 1 is manual, and entries() reads them back. A
        // mode other than "manual", even an empty one, selects the automatic button.
        group->addButton(a, 0);
        group->addButton(m, 1);
        (mode == "manual" ? m : a)->setChecked(true);
        dg->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
        dg->addWidget(a, row, 1);
        dg->addWidget(m, row, 2);
        // idClicked comes from clicks, not from setChecked(), so preselecting a button reports
        // nothing to the core. By the time a user can click, both groups are assigned, which
        // entries() relies on.
        connect(group, &QButtonGroup::idClicked, this, [this] { tool_.meander_sum_window_display_changed(entries()); });
        return group;
    };
    top_mode_ = mode_row(0, "Anzeige oben:", v.display_top_mode, "display_top");
    bottom_mode_ = mode_row(1, "Anzeige unten:", v.display_bottom_mode, "display_bottom");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumWidth(ch * 14);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 4, 0, 1, 4);
    // Row 5 is empty and takes the spare height, so the groups above keep their natural size when
    // the window is enlarged.
    grid->setRowStretch(5, 1);
    connect(ok, &QPushButton::clicked, this, [this] { this->ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });

    for (QLineEdit* e : {auto_top_, auto_bottom_}) {
        e->setStyleSheet(entry_style(COLOR_BUTTON_FRAME));
        // The filter sees a click before the field does; eventFilter() turns it into the choice of
        // the target field.
        e->installEventFilter(this);
    }
    for (QLineEdit* e : {manual_top_, manual_bottom_}) e->installEventFilter(this);
    title_->setFocus(Qt::OtherFocusReason);
    title_->selectAll();
}

// Takes a snapshot of all widgets as plain text, without checking or converting numbers. Needs
// both button groups to exist.
MeanderSumEntries MeanderSumWindow::entries() const {
    MeanderSumEntries e;
    e.title = title_->text().toStdString();
    e.auto_top = auto_top_->text().toStdString();
    e.auto_bottom = auto_bottom_->text().toStdString();
    e.manual_top = manual_top_->text().toStdString();
    e.manual_bottom = manual_bottom_->text().toStdString();
    e.display_top_mode = top_mode_->checkedId() == 1 ? "manual" : "auto";
    e.display_bottom_mode = bottom_mode_->checkedId() == 1 ? "manual" : "auto";
    return e;
}

void MeanderSumWindow::set_auto_entries(const std::string& top, const std::string& bottom) {
    auto_top_->setText(QString::fromStdString(top));
    auto_bottom_->setText(QString::fromStdString(bottom));
}

// At most one field gets the selection colour; a name that matches neither, such as an empty one,
// resets both frames.
void MeanderSumWindow::show_active_target(const std::string& target_field) {
    auto_top_->setStyleSheet(entry_style(target_field == "auto_top" ? COLOR_SELECTION : COLOR_BUTTON_FRAME));
    auto_bottom_->setStyleSheet(entry_style(target_field == "auto_bottom" ? COLOR_SELECTION : COLOR_BUTTON_FRAME));
}

// The flag is set before close(), so closeEvent() does not report a cancel for a close the core
// asked for. When called from within cancel() during closeEvent(), it skips close(), as the close
// under way finishes the job.
void MeanderSumWindow::close_popup() {
    closing_by_core_ = true;
    if (!in_close_event_) close();
}

void MeanderSumWindow::ok() { tool_.meander_sum_window_ok(entries()); }

void MeanderSumWindow::cancel() { tool_.meander_sum_window_cancel(); }

// Watches the four sum fields. A left press on an automatic field makes it the target; a key
// release in a manual field sends both manual texts, so the core sees the pair as it stands after
// the key took effect. The event is passed on either way, so focus and typing work as usual.
bool MeanderSumWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == auto_top_) tool_.set_meander_sum_target_field("auto_top");
        else if (watched == auto_bottom_) tool_.set_meander_sum_target_field("auto_bottom");
    } else if (event->type() == QEvent::KeyRelease && (watched == manual_top_ || watched == manual_bottom_)) {
        tool_.meander_sum_window_manual_changed(manual_top_->text().toStdString(), manual_bottom_->text().toStdString());
    }
    return QWidget::eventFilter(watched, event);
}

// Line edits let Return and Escape through to their parent, so both keys work while a field has
// the focus.
void MeanderSumWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ok();
    else if (event->key() == Qt::Key_Escape) cancel();
    else QWidget::keyPressEvent(event);
}

void MeanderSumWindow::closeEvent(QCloseEvent* event) {
    // Closing with the title bar's button is "Abbrechen".
    if (!closing_by_core_) {
        // Set around cancel() alone, so a close_popup() arriving during that call does not start a
        // second close.
        in_close_event_ = true;
        cancel();
        in_close_event_ = false;
    }
    event->accept();
}

}  // namespace quom
