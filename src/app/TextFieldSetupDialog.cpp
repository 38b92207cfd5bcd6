/*
 * Shows the text fields of the box types as an editable table and hands the result to the tool
 * when OK is pressed. The dialog works on its own model_; rebuild_table draws it and records in
 * row_widgets_ which widgets stand for which row. Input flows back through
 * sync_model_from_widgets, which has to run before the model is reordered or extended. Moving and
 * adding therefore go the same way: sync, change the model, rebuild. applying_ marks the times
 * when code, not the user, checks radio buttons.
 */
#include "app/Entries.h"
#include "app/TextFieldSetupDialog.h"

#include "view/BoxTypes.h"
#include "session/ValueStreamTool.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace quom {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QFont ui_font(int size, bool bold = false, bool italic = false, const char* family = "Segoe UI") {
    QFont f{QString::fromLatin1(family)};
    f.setPointSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Lower limits in pixels, except for the field name column at index 2, where 270 is the upper
// limit.
const int COLUMN_MIN_WIDTHS[11] = {170, 50, 270, 70, 70, 70, 60, 90, 75, 75, 100};
// In the order of the table columns 6 to 9; rebuild_table places the radio button for entry v in
// column 6 + v.
const char* const VISIBILITY_VALUES[4] = {FIELD_VISIBILITY_IMMER, FIELD_VISIBILITY_WENN_GEFUELLT,
                                          FIELD_VISIBILITY_EDITIEREN, FIELD_VISIBILITY_EINRICHTEN};

// One paragraph break; the label wraps the rest to its width in whatever
// font it gets.
const char* HINT_TEXT =
    "Es gibt unveränderbare Standard-Textfelder und benutzerdefinierte zusätzliche Benutzer-Textfelder. Das "
    "Wertstrom-Häkchen legt fest, welche dieser Textfelder im Wertstrom verfügbar sein sollen.\n"
    "Für Wertstrom-Textfelder lässt sich die Sichtbarkeit und Reihenfolgeposition festlegen. Die Sichtbarkeit kann "
    "mit Radio-Buttons definiert werden als 'im Kästchen immer sichtbar', 'im Kästchen nur "
    "sichtbar, wenn gefüllt', 'nur im Editier-Popup und Einrichten-Popup sichtbar' und 'nur im Einrichten-Popup "
    "sichtbar'. Zusätzliche Textfelder können mit dem + Button erzeugt werden. Je nach den "
    "Häkchen werden sie nach OK in der Benutzer-Datei und/oder in der Wertstrom-Datei dauerhaft verfügbar. Ihre "
    "Sichtbarkeit und Reihenfolge kann erst nach dem erneuten Öffnen des Popup-"
    "Fensters eingestellt werden. Zusätzliche Textfelder, die in einer Wertstromdatei enthalten sind, können auch in "
    "die Textfeld-Sammlung des Benutzers übernommen werden, indem der Benutzer "
    "dort ein Benutzer-Häkchen gänzt. Vorsicht: Das Entfernen eines Wertstrom-Häkchens oder eines "
    "Benutzer-Häkchens löscht dieses Textfeld und den Inhalt nach OK dauerhaft! ";

// The digit zero serves as the unit for sizing by characters, so widths follow the font in use.
int char_width(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')); }

constexpr int DIALOG_WIDTH = 1160, DIALOG_HEIGHT = 620, OUTER_MARGIN = 10;

const char* const HEADINGS[11] = {"Kästchen-Typ", "Farbe",        "Textfeld",  "Standard",   "Benutzer",    "Wertstrom",
                                  "immer",        "wenn gefüllt", "Editieren", "Einrichten", "Verschiebung"};

// The eleven column widths: wide enough for the bold headings, and all
// together no wider than the table's view beside its scroll bar, which the
// field name column makes room for.
std::array<int, 11> column_widths(const QWidget* any) {
    // Has to be the font the headings are drawn with, or they could be cut off.
    const QFontMetrics bold(ui_font(10, true));
    std::array<int, 11> widths{};
    int others = 0;
    for (int c = 0; c < 11; ++c) {
        // The field name column is worked out last, from what the other ten leave over.
        if (c == 2) continue;
        widths[c] = std::max(COLUMN_MIN_WIDTHS[c], bold.horizontalAdvance(QString::fromUtf8(HEADINGS[c])) + 6);
        others += widths[c];
    }
    const int scroll_bar = any->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, any);
    // With a scroll bar of 16 pixels this is 1160 - 20 - 16 - 2 = 1122. With the other columns at
    // their minimum, 830 together, 292 would remain for the names and is cut to 270. If wide
    // headings bring the others to 900, the names get 222.
    const int room = DIALOG_WIDTH - 2 * OUTER_MARGIN - scroll_bar - 2;
    widths[2] = std::clamp(room - others, 120, COLUMN_MIN_WIDTHS[2]);
    return widths;
}

// 42 characters, but never wider than its column.
int name_entry_width(const QWidget* any) {
    // With a zero 7 pixels wide, 42 characters need 302 pixels; in a column of 270 the entry is
    // held to 266.
    return std::min(char_width(ui_font(10)) * 42 + 8, column_widths(any)[2] - 4);
}

// Headings and table are two grids; both get the same column widths, and a
// last empty column takes the rest.
void set_columns(QGridLayout* grid, const QWidget* any) {
    const std::array<int, 11> widths = column_widths(any);
    for (int c = 0; c < 11; ++c) {
        const int width = widths[c];
        grid->setColumnMinimumWidth(c, width);
        grid->setColumnStretch(c, 0);
    }
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 11);
    // The only column with stretch, so surplus width gathers here and the eleven real columns keep
    // their computed widths in both grids.
    grid->setColumnStretch(11, 1);
}

// Stands in cells where a row has no setting to offer.
QLabel* dash_label(int size = 10) {
    auto* l = new QLabel(QStringLiteral("---"));
    l->setFont(ui_font(size, false, true));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A plain label rather than a check box: it states a fact about a built-in field and cannot be
// clicked.
QLabel* check_label() {
    auto* l = new QLabel(QStringLiteral("✓"));
    l->setFont(ui_font(10, false, true, "Segoe UI Symbol"));
    l->setStyleSheet(QStringLiteral("color: #000000;"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The returned cell becomes the parent of the given widget, so deleting the cell or a table around
// it deletes both.
QWidget* centred(QWidget* w) {
    auto* cell = new QWidget;
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(w);
    l->addStretch(1);
    return cell;
}

}  // namespace

int textfield_name_column_width(const QWidget* any) { return column_widths(any)[2]; }

// Nests two scroll areas: the outer page moves hint, headings and table sideways, the inner
// scroll_ moves only the rows up and down. The separator and the footer sit outside both, so OK
// and Abbrechen stay in view. The tool is kept by reference and has to outlive the dialog.
TextFieldSetupDialog::TextFieldSetupDialog(QWidget* parent, ValueStreamTool& tool, TextFieldDialogModel model)
    : QDialog(parent), tool_(tool), model_(std::move(model)) {
    setWindowTitle(QStringLiteral("Kästchen-Textfelder einrichten"));
    setWindowModality(Qt::ApplicationModal);
    // On a screen smaller than the dialog it takes what there is and its
    // table part scrolls sideways; headings and rows scroll together.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, DIALOG_WIDTH, DIALOG_HEIGHT);
    // On a screen with 1024 by 768 usable pixels the dialog becomes 1024 by 620.
    setFixedSize(std::min(DIALOG_WIDTH, avail.width()), std::min(DIALOG_HEIGHT, avail.height()));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* outer = new QWidget;
    // Keeps the contents at full width in a narrower dialog, which makes the page scroll instead
    // of squeezing the columns.
    outer->setMinimumWidth(DIALOG_WIDTH);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN, OUTER_MARGIN);
    outer_layout->setSpacing(0);
    auto* hint = new QLabel(QString::fromUtf8(HINT_TEXT));
    hint->setFont(ui_font(10));
    hint->setWordWrap(true);
    // The dialog width of 1160 less the outer margin of 10 on both sides.
    hint->setMaximumWidth(1140);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer_layout->addWidget(hint);
    outer_layout->addSpacing(8);

    auto* headings = new QWidget;
    auto* heading_grid = new QGridLayout(headings);
    heading_grid->setContentsMargins(0, 0, 0, 0);
    // Both grids go without spacing between columns; a gap in only one of them would shift the
    // headings against the rows.
    heading_grid->setHorizontalSpacing(0);
    set_columns(heading_grid, this);
    for (int c = 0; c < 11; ++c) {
        auto* l = new QLabel(QString::fromUtf8(HEADINGS[c]));
        l->setFont(ui_font(10, true));
        l->setAlignment((c == 0 || c == 2) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        heading_grid->addWidget(l, 0, c);
    }
    outer_layout->addWidget(headings);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("textfield_table");
    scroll_->setWidgetResizable(true);
    // Sideways scrolling belongs to the outer page. With a bar of its own, the table could move
    // away from its headings.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even for a short table, because column_widths has already deducted its width.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer_layout->addWidget(scroll_, 1);
    auto* page = new QScrollArea;
    page->setObjectName("textfield_page");
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page->setWidget(outer);
    root->addWidget(page, 1);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* sep_cell = new QWidget;
    auto* sep_layout = new QVBoxLayout(sep_cell);
    sep_layout->setContentsMargins(10, 4, 10, 8);
    sep_layout->addWidget(separator);
    root->addWidget(sep_cell);

    auto* footer = new QWidget;
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(10, 0, 10, 10);
    footer_layout->setSpacing(0);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    for (QPushButton* b : {ok, cancel}) {
        // Push buttons in a dialog take over the default role when they get the focus. With this
        // off, Return stays with OK, which is made the default below.
        b->setAutoDefault(false);
        b->setMinimumWidth(char_width(b->font()) * 14 + 8);
        footer_layout->addSpacing(5);
        footer_layout->addWidget(b);
        footer_layout->addSpacing(5);
    }
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TextFieldSetupDialog::press_ok);
    connect(cancel, &QPushButton::clicked, this, &TextFieldSetupDialog::press_cancel);
    auto* bulk_caption = new QLabel(QStringLiteral("Übergreifende Einstellung für alle Kästchen-Typen ist/soll:"));
    bulk_caption->setFont(ui_font(10, true));
    // Wrapped rather than cut off where the fallback font is wider.
    bulk_caption->setWordWrap(true);
    footer_layout->addSpacing(15);
    footer_layout->addWidget(bulk_caption);
    footer_layout->addSpacing(15);
    bulk_ = new QButtonGroup(this);
    // The second string is the value a button stands for. show_bulk_value compares it with the
    // result of bulk_visibility_value to decide which button to check.
    const std::pair<const char*, const char*> bulk_choices[] = {
        {"individuelle Einstellung je Textfeld", "individual"},
        {"immer", FIELD_VISIBILITY_IMMER},
        {"wenn gefüllt", FIELD_VISIBILITY_WENN_GEFUELLT},
        {"Editieren", FIELD_VISIBILITY_EDITIEREN},
        {"Einrichten", FIELD_VISIBILITY_EINRICHTEN},
    };
    bool first_choice = true;
    for (auto [text, value] : bulk_choices) {
        auto* b = new QRadioButton(QString::fromUtf8(text));
        b->setProperty("visibility", QString::fromUtf8(value));
        if (first_choice) b->setEnabled(false);  // it only shows a mixed state
        if (!first_choice) footer_layout->addSpacing(8);
        first_choice = false;
        bulk_->addButton(b);
        footer_layout->addWidget(b);
    }
    footer_layout->addStretch(1);
    connect(bulk_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        if (applying_) return;
        // Brings in typed names and check boxes first. The sync also sets the bulk buttons back to
        // the value the model still has, so the choice is taken from the clicked button b and not
        // from the group.
        sync_model_from_widgets();
        apply_bulk_visibility(model_, b->property("visibility").toString().toStdString());
        applying_ = true;
        // The row buttons are updated in place, which spares a rebuild and keeps the scroll
        // position. Leaving them would undo the change, since the next sync reads them and would
        // write the old values back.
        for (const RowWidgets& rw : row_widgets_) {
            // The first row of a box type has no visibility buttons.
            if (!rw.visibility) continue;
            const std::string& value = model_.at(rw.box_type)[rw.index].visibility;
            for (QAbstractButton* r : rw.visibility->buttons())
                if (r->property("visibility").toString().toStdString() == value) r->setChecked(true);
        }
        applying_ = false;
        // Shows what the model now amounts to instead of relying on the click.
        show_bulk_value();
    });
    root->addWidget(footer);

    rebuild_table();
}

// Looks a row up by its field id, because the index of a field changes when rows move. The pointer
// leads into row_widgets_ and must not be kept beyond the next rebuild_table; null means that no
// such row is shown.
const TextFieldSetupDialog::RowWidgets* TextFieldSetupDialog::row(const std::string& box_type,
                                                                  const std::string& field_id) const {
    for (const RowWidgets& rw : row_widgets_) {
        const TextFieldDialogRows* rows = model_.get(rw.box_type);
        if (rw.box_type == box_type && rows && rw.index < rows->size() && (*rows)[rw.index].field_id == field_id)
            return &rw;
    }
    return nullptr;
}

// Null for a box type that has no rows, as rebuild_table gives it no + button.
QToolButton* TextFieldSetupDialog::add_button(const std::string& box_type) const {
    for (const auto& [type, button] : add_buttons_)
        if (type == box_type) return button;
    return nullptr;
}

// Builds a complete new table from the model and then swaps it for the old one. Input that has not
// been synced is lost, so callers with open edits sync first.
void TextFieldSetupDialog::rebuild_table() {
    // Sorting comes first because the indices stored in row_widgets_ and captured by the buttons
    // below refer to the sorted order.
    sort_dialog_rows_for_display(model_);
    // Swapping the table would lose the scroll position, so it is read here and set again after
    // the swap.
    const int scroll_value = scroll_->verticalScrollBar()->value();
    // Drops only the records. The widgets themselves belong to the old table, which stays in place
    // until the swap below.
    row_widgets_.clear();
    add_buttons_.clear();

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    set_columns(grid, this);
    int grid_row = 0;
    QLineEdit* focus_entry = nullptr;

    for (const auto& [box_type, rows] : model_) {
        if (rows.empty()) continue;
        const BoxTypeInfo* info = find_box_type(box_type);
        const QString colour = QString::fromLatin1(info ? info->color : "#ffffff");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TextFieldDialogRow& r = rows[i];
            const bool first = is_first_dialog_row(rows, i);
            // Such a row still gets its visibility buttons, but like the first row neither grip
            // nor arrows.
            const bool group_b = is_inactive_user_row(rows, i);
            // The larger padding of the first row sets the box types apart from each other.
            const int pad = first ? 5 : 1;
            // Uses the current value of grid_row, so every call within one pass of the loop lands
            // in the same table row.
            auto place = [&](QWidget* w, int column) {
                auto* cell = new QWidget;
                auto* l = new QHBoxLayout(cell);
                l->setContentsMargins(0, pad, 0, pad);
                l->addWidget(w);
                grid->addWidget(cell, grid_row, column);
            };
            RowWidgets rw;
            rw.box_type = box_type;
            rw.index = i;

            if (first) {
                auto* type_label = new QLabel(qs(box_type_display_name(box_type)));
                type_label->setFont(ui_font(10, true));
                place(type_label, 0);
            }
            auto* swatch = new QFrame;
            swatch->setFixedSize(24, 14);
            swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #888888;").arg(colour));
            place(centred(swatch), 1);
            if (!first && !group_b) {
                // Rows that move are dragged by their swatch to another place.
                rw.grip = swatch;
                swatch->setCursor(Qt::OpenHandCursor);
                swatch->setToolTip(QStringLiteral("Zum Verschieben ziehen"));
                // Mouse events on the swatch now pass through eventFilter, which finds the row by
                // comparing the swatch with rw.grip.
                swatch->installEventFilter(this);
            }

            rw.name = new_entry(qs(r.field_name));
            rw.name->setFont(ui_font(10));
            rw.name->setFixedWidth(name_entry_width(this));
            // A built-in field keeps its name: the entry can be read and copied but not edited.
            if (r.is_builtin) {
                rw.name->setReadOnly(true);
                rw.name->setStyleSheet(QStringLiteral("QLineEdit { background: #e6e6e6; color: #000000; }"));
            }
            if (r.is_new_field) {
                auto* frame = new QFrame;
                frame->setObjectName("new_field_frame");
                frame->setStyleSheet(QStringLiteral("QFrame#new_field_frame { border: 1px solid #FF0000; }"));
                // The border is the frame's own 1 pixel, tight around the entry.
                frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                auto* fl = new QHBoxLayout(frame);
                fl->setContentsMargins(0, 0, 0, 0);
                fl->addWidget(rw.name);
                place(frame, 2);
                if (focus_new_row_) focus_entry = rw.name;
            } else {
                place(rw.name, 2);
            }

            place(r.is_builtin ? check_label() : dash_label(), 3);
            // Built-in fields show fixed marks for user and value stream. Their rw.user and
            // rw.state are left unset, which sync_model_from_widgets takes as nothing to report.
            if (r.is_builtin) {
                place(dash_label(), 4);
                place(check_label(), 5);
            } else {
                rw.user = new QCheckBox;
                rw.user->setChecked(r.source_user);
                rw.state = new QCheckBox;
                rw.state->setChecked(r.source_state);
                place(centred(rw.user), 4);
                place(centred(rw.state), 5);
            }
            if (first) {
                for (int c = 6; c <= 9; ++c) place(dash_label(), c);
            } else {
                // Each radio button sits in a cell of its own, so Qt would not treat the four as
                // exclusive by their parent; the group does. As a child of the table it goes
                // together with the rows.
                rw.visibility = new QButtonGroup(table);
                for (int v = 0; v < 4; ++v) {
                    auto* radio = new QRadioButton;
                    radio->setProperty("visibility", QString::fromUtf8(VISIBILITY_VALUES[v]));
                    // If the stored value matches none of the four, no button is checked, and a
                    // sync then passes no visibility for this row.
                    radio->setChecked(r.visibility == VISIBILITY_VALUES[v]);
                    rw.visibility->addButton(radio);
                    place(centred(radio), 6 + v);
                }
                // Syncing at once also refreshes the bulk choice in the footer, which depends on
                // the visibility of the rows.
                connect(rw.visibility, &QButtonGroup::buttonClicked, this, [this] {
                    if (applying_) return;
                    sync_model_from_widgets();
                });
            }
            if (first || group_b) {
                place(dash_label(9), 10);
            } else {
                auto* moves = new QWidget;
                auto* ml = new QHBoxLayout(moves);
                ml->setContentsMargins(0, 0, 0, 0);
                ml->setSpacing(2);
                rw.up = new QToolButton;
                rw.up->setText(QStringLiteral("↑"));
                rw.down = new QToolButton;
                rw.down->setText(QStringLiteral("↓"));
                for (QToolButton* b : {rw.up, rw.down}) {
                    b->setMinimumWidth(char_width(b->font()) * 2 + 8);
                    ml->addWidget(b);
                }
                rw.up->setEnabled(can_move_dialog_row_up(rows, i));
                rw.down->setEnabled(can_move_dialog_row_down(rows, i));
                // A copy for the handlers, which run long after this loop and its references are
                // gone. The captured index stays right because a successful move rebuilds the
                // table along with its buttons.
                const std::string type = box_type;
                connect(rw.up, &QToolButton::clicked, this, [this, type, i] { move_row(type, i, true); });
                connect(rw.down, &QToolButton::clicked, this, [this, type, i] { move_row(type, i, false); });
                place(centred(moves), 10);
            }
            row_widgets_.push_back(rw);
            ++grid_row;
        }
        auto* plus = new QToolButton;
        plus->setText(QStringLiteral("+"));
        plus->setMinimumWidth(char_width(plus->font()) * 4 + 8);
        auto* plus_cell = new QWidget;
        auto* pl = new QHBoxLayout(plus_cell);
        pl->setContentsMargins(0, 2, 0, 8);
        pl->addWidget(plus);
        pl->addStretch(1);
        // The button for a new field takes a grid row of its own below the rows of its type, in
        // the field name column.
        grid->addWidget(plus_cell, grid_row++, 2);
        const std::string type = box_type;
        connect(plus, &QToolButton::clicked, this, [this, type] { add_field(type); });
        add_buttons_.emplace_back(box_type, plus);
    }
    // An empty last row takes the spare height, so a short table stays at the top instead of
    // spreading out.
    grid->setRowStretch(grid_row, 1);

    // The old rows go once the click that asked for this rebuild has
    // returned: the clicked button is one of them.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // setWidget deletes at once a widget the area still holds, which is why the old table had to
    // be taken out first.
    scroll_->setWidget(table);
    // Reads the new widgets back into the model and, at its end, brings the bulk choice up to
    // date.
    sync_model_from_widgets();
    scroll_->verticalScrollBar()->setValue(scroll_value);
    // A request left by move_row or move_row_to. It is copied and cleared first so that it applies
    // to this rebuild only.
    if (focus_moved_) {
        const Moved moved = *focus_moved_;
        focus_moved_.reset();
        for (const RowWidgets& rw : row_widgets_)
            if (rw.box_type == moved.box_type && rw.index == moved.index) {
                // The button pressed, or the other one at the end of the group.
                QToolButton* keep = moved.up ? rw.up : rw.down;
                if (keep && !keep->isEnabled()) keep = moved.up ? rw.down : rw.up;
                if (keep) keep->setFocus(Qt::OtherFocusReason);
                // Waits for the event loop, since the new rows have no final positions before they
                // are laid out. By then another rebuild may have replaced them: the QPointer turns
                // null if the entry was deleted, and the ancestor test rejects one that waits for
                // deletion outside the current table.
                QTimer::singleShot(0, this, [this, name = QPointer<QLineEdit>(rw.name)] {
                    if (name && scroll_->widget() && scroll_->widget()->isAncestorOf(name))
                        scroll_->ensureWidgetVisible(name);
                });
                break;
            }
    }
    if (focus_entry) {
        focus_new_row_ = false;
        focus_entry->setFocus(Qt::OtherFocusReason);
        // With the name selected, typing replaces it straight away.
        focus_entry->selectAll();
        // Tied to the dialog, not the entry: an entry of rows taken out by a
        // later rebuild can outlive the dialog until its deferred delete.
        QTimer::singleShot(0, this, [this, entry = QPointer<QLineEdit>(focus_entry)] {
            if (entry && scroll_->widget() && scroll_->widget()->isAncestorOf(entry)) scroll_->ensureWidgetVisible(entry);
        });
    }
}

// Copies the input of the rows into the model, using the index each row had when the table was
// built. It must run before the model is reordered: after swapping rows 2 and 3 without a rebuild,
// the name typed in row 2 would go to the other field.
void TextFieldSetupDialog::sync_model_from_widgets() {
    for (const RowWidgets& rw : row_widgets_) {
        TextFieldDialogRows* rows = model_.get(rw.box_type);
        if (!rows) continue;
        // Stays empty for a row without visibility buttons or with none checked, so that no choice
        // is not mistaken for a value. The two flags below work the same way.
        std::optional<std::string> visibility;
        if (rw.visibility)
            if (QAbstractButton* checked = rw.visibility->checkedButton())
                visibility = checked->property("visibility").toString().toStdString();
        std::optional<bool> user, state;
        if (rw.user) user = rw.user->isChecked();
        if (rw.state) state = rw.state->isChecked();
        take_dialog_row_input(*rows, rw.index, rw.name->text().toStdString(), visibility, user, state);
    }
    show_bulk_value();
}

// Checks the footer button that stands for the model's common state. The mixed-state button is
// disabled for the user but can still be checked from code, and the group unchecks the others.
void TextFieldSetupDialog::show_bulk_value() {
    const std::string value = bulk_visibility_value(model_);
    // Set while buttons are checked from code, so that the click handlers that test it take no
    // notice.
    applying_ = true;
    for (QAbstractButton* b : bulk_->buttons())
        if (b->property("visibility").toString().toStdString() == value) b->setChecked(true);
    applying_ = false;
}

void TextFieldSetupDialog::move_row(const std::string& box_type, std::size_t index, bool up) {
    // Typed input has to reach its own field before the rows change places, and the rebuild below
    // discards the widgets it was typed into.
    sync_model_from_widgets();
    const bool moved = up ? move_dialog_row_up(model_, box_type, index) : move_dialog_row_down(model_, box_type, index);
    if (!moved) return;
    // The index after the move: row 3 moved up is found again as row 2, where rebuild_table puts
    // the focus.
    focus_moved_ = Moved{box_type, up ? index - 1 : index + 1, up};
    rebuild_table();
}

// Moves the row one place at a time and stops at the first step the model refuses, so a drop
// beyond the permitted range ends at its edge. Dragged from 2 to 5 with the step after 4 refused,
// the row stays at 4.
void TextFieldSetupDialog::move_row_to(const std::string& box_type, std::size_t from, std::size_t to) {
    sync_model_from_widgets();
    std::size_t at = from;
    while (at < to && move_dialog_row_down(model_, box_type, at)) ++at;
    while (at > to && move_dialog_row_up(model_, box_type, at)) --at;
    // Dropped on its own place, or not movable in that direction: the table can stay as it is.
    if (at == from) return;
    // The direction decides which arrow button gets the focus after the rebuild.
    focus_moved_ = Moved{box_type, at, at < from};
    rebuild_table();
}

// Finds the row of the given type for a drop point in screen coordinates. A point above the rows
// gives the first of them, one below the last. With entries 24 pixels high and tops at 100, 130
// and 160, y = 140 gives the second row, and y = 128, in the gap, still the first.
std::size_t TextFieldSetupDialog::row_at(const std::string& box_type, const QPoint& global) const {
    std::optional<std::size_t> found;
    for (const RowWidgets& rw : row_widgets_) {
        if (rw.box_type != box_type) continue;
        // Rows are laid out top to bottom: the last whose top lies above the point.
        const QPoint top = rw.name->mapToGlobal(QPoint(0, 0));
        if (!found || global.y() >= top.y()) found = rw.index;
        // The point lies above the lower edge of this entry, so later rows cannot match.
        if (global.y() < top.y() + rw.name->height()) break;
    }
    return found.value_or(0);
}

// Turns a press, move and release on a swatch into a row move. Only left-button drags on a known
// grip are consumed; other events go on to QDialog.
bool TextFieldSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    const RowWidgets* grabbed = nullptr;
    for (const RowWidgets& rw : row_widgets_)
        if (rw.grip == watched) grabbed = &rw;
    if (!grabbed) return QDialog::eventFilter(watched, event);
    auto* grip = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        // Keeps box type and index by value, because a pointer into row_widgets_ would not survive
        // a rebuild.
        row_drag_ = RowDrag{grabbed->box_type, grabbed->index, e->globalPosition().toPoint()};
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!row_drag_) break;
        // A click with a slight shake is no drag. The distance is the sum of both directions, so 6
        // across and 5 down count as 11. Once begun, the drag stays one even if the pointer
        // returns to its start.
        if (!row_drag_->moving &&
            (e->globalPosition().toPoint() - row_drag_->start).manhattanLength() >= QApplication::startDragDistance()) {
            row_drag_->moving = true;
            grip->setCursor(Qt::ClosedHandCursor);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!row_drag_ || e->button() != Qt::LeftButton) break;
        // Copied and cleared before the move, since move_row_to rebuilds the table. After that
        // call neither grabbed nor the stored drag may be used; the grip itself is deleted only
        // later, through deleteLater.
        const RowDrag drag = *row_drag_;
        row_drag_.reset();
        grip->setCursor(Qt::OpenHandCursor);
        if (drag.moving) move_row_to(drag.box_type, drag.index, row_at(drag.box_type, e->globalPosition().toPoint()));
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void TextFieldSetupDialog::add_field(const std::string& box_type) {
    sync_model_from_widgets();
    // An empty result means that no field was added because the type already has as many as
    // allowed. The table then stays as it is, apart from the sync.
    if (add_dialog_field(model_, box_type).empty()) {
        tool_.platform.show_warning("Textfelder", "Ein Kästchentyp kann höchstens " + german_count(MAX_FIELDS_PER_BOX_TYPE) +
                                                      " Textfelder haben.");
        return;
    }
    // Tells rebuild_table to put the cursor into the name of the new field.
    focus_new_row_ = true;
    rebuild_table();
}

void TextFieldSetupDialog::press_ok() {
    // Typing in a name does not update the model by itself, so the last edits are fetched here
    // before the tool gets the model.
    sync_model_from_widgets();
    tool_.textfields_dialog_ok(model_);
    accept();
}

// Closes without a sync and without handing model_ to the tool, so the edits end with the dialog.
void TextFieldSetupDialog::press_cancel() { reject(); }

}  // namespace quom
