/*
 * Asks the user for texts, label options and symbols in modal dialogs and hands the answers back
 * to the tool. The entry dialogs share a base that stacks a scrolling grid of fields over a fixed
 * footer; derived dialogs add their own rows to that footer. A run function builds a dialog, sizes
 * and places it, executes it and returns its answer, or nothing when it was cancelled. The tool
 * reaches these functions through hooks installed at the end, where the text field setup window is
 * the exception: it is shown without waiting for an answer.
 */
#include "app/Entries.h"
#include "app/ElementDialogs.h"

#include "app/DialogPlacement.h"
#include "app/QtPlatform.h"
#include "app/TextFieldSetupDialog.h"
#include "view/SymbolCatalog.h"
#include "session/ValueStreamTool.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace quom {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The width of a digit serves as the unit for sizes in characters. At 7 pixels a digit, an entry
// of 40 characters gets 40 * 7 + 8 = 288 pixels.
int char_width(const QWidget* w) { return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')); }

// Brings a dialog to its final size before place_dialog() moves it, because keeping it on the
// screen depends on that size. Entry dialogs may need to scroll and are fitted to the screen; the
// others just take the size of their content.
template <class Dialog>
void show_at(Dialog& dialog, const DialogPosition& position) {
    dialog.move(position.x, position.y);  // the screen it fits is the one it opens on
    if constexpr (std::is_base_of_v<EntryDialog, Dialog>) dialog.fit_to_screen();
    else dialog.adjustSize();
    place_dialog(dialog, position.x, position.y, QtPlatform());
}

// An event filter that runs an action when one particular key is pressed. Its parent owns it, so
// it needs no other cleanup.
class KeyPressAction : public QObject {
public:
    KeyPressAction(QObject* parent, int key, std::function<void()> action)
        : QObject(parent), key_(key), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Other events and keys return false and reach the widget as usual. The matching key is
        // consumed, so the widget's own handling of it does not run.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != key_) return false;
        action_();
        return true;
    }

private:
    int key_;
    std::function<void()> action_;
};

}  // namespace

// Turns a symbol's key into the name the user reads. A key the catalogue does not know is returned
// unchanged, so the caller still has something to show.
QString symbol_display_name(const std::string& key) {
    const SymbolEntry* entry = find_symbol(key);
    if (!entry) return qs(key);
    // The catalogue spells umlauts out for its file names; the user reads them.
    QString name = qs(entry->name);
    static const std::pair<const char*, const char*> umlauts[] = {
        {"Haenge", "Hänge"}, {"Foerder", "Förder"}, {"Buendel", "Bündel"}, {"Hubstabler", "Hubstapler"}};
    // These replacements apply anywhere in the name and respect case: "Haengebahn" becomes
    // "Hängebahn". The two comparisons after them need the whole name to match.
    for (auto [from, to] : umlauts) name.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    if (name == QStringLiteral("GLEICH")) name = QStringLiteral("Gleichheitszeichen");
    if (name == QStringLiteral("UNKLAR")) name = QStringLiteral("Unklar");
    return name;
}

// The filter is a child of the widget and goes with it. A second call adds another filter and does
// not replace the first.
void on_key_press(QWidget* widget, int key, std::function<void()> action) {
    widget->installEventFilter(new KeyPressAction(widget, key, std::move(action)));
}

// Builds one label and one entry for each row, in the order given, and leaves the footer empty.
// Whoever creates the dialog must still add the buttons, as the derived constructors and
// run_text_dialog() do.
EntryDialog::EntryDialog(QWidget* parent, const std::string& title, const std::vector<DialogRow>& rows)
    : QDialog(parent) {
    setWindowTitle(qs(title));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 8);
    outer->setSpacing(0);
    // The entries scroll when there are more than the screen holds; what
    // follows them (the choices, "OK", "Abbrechen") stays below, always seen.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("entries"));
    grid_ = new QGridLayout(body);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(0);
    grid_->setVerticalSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("entries_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // With no horizontal bar, content that is too wide would be cut off; fit_to_screen() therefore
    // reserves the full width.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body);
    scroll_->verticalScrollBar()->setAccessibleName(QStringLiteral("Textfelder blättern"));
    outer->addWidget(scroll_, 1);
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("footer"));
    footer_ = new QGridLayout(footer);
    footer_->setContentsMargins(0, 0, 0, 0);
    footer_->setHorizontalSpacing(0);
    footer_->setVerticalSpacing(0);
    outer->addWidget(footer);
    // Tab through the entries brings each one into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll_->widget()->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 8);
    });
    for (const DialogRow& row : rows) {
        auto* label = new QLabel(qs(row.label));
        label->setContentsMargins(8, 4, 8, 4);
        auto* entry = new_entry(qs(row.text));
        if (!row.hint.empty()) entry->setPlaceholderText(qs(row.hint));
        // Assistive tools read the field's label as its name.
        label->setBuddy(entry);
        // The name drops outer blanks and a final colon, so "Anzahl: " is read out as "Anzahl".
        entry->setAccessibleName(qs(row.label).trimmed().remove(QRegularExpression(QStringLiteral(":$"))));
        entry->setMinimumWidth(char_width(entry) * 40 + 8);
        auto* cell = new QWidget;
        auto* cell_layout = new QHBoxLayout(cell);
        cell_layout->setContentsMargins(8, 4, 8, 4);
        cell_layout->addWidget(entry);
        grid_->addWidget(label, next_grid_row_, 0);
        grid_->addWidget(cell, next_grid_row_, 1);
        // The order here is the order of the rows; texts() relies on it.
        entries_.push_back(entry);
        ++next_grid_row_;
    }
}

// Returns a row with "OK" and "Abbrechen" that has no parent yet; the layout it is added to takes
// it over.
QWidget* EntryDialog::make_button_row(int spacing_after_ok) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    for (QPushButton* b : {ok, cancel}) {
        // An auto-default button would become the default as soon as it got the focus. Switched
        // off, "OK" keeps that role.
        b->setAutoDefault(false);
        b->setMinimumWidth(char_width(b) * 14 + 8);
    }
    ok->setDefault(true);
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ok);
    layout->addSpacing(spacing_after_ok);
    layout->addWidget(cancel);
    return row;
}

void EntryDialog::keyPressEvent(QKeyEvent* event) {
    // Return acts as "OK" wherever the focus is, a focused "Abbrechen" included.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sizes the entries to their content, or to what the screen leaves beside the footer. The footer
// must be complete and the dialog moved to its target position before this is called, since both
// enter into the result.
void EntryDialog::fit_to_screen() {
    QWidget* body = scroll_->widget();
    body->adjustSize();
    const int body_height = body->sizeHint().height();
    const QScreen* screen = QGuiApplication::screenAt(pos());
    // A position outside all screens finds none, and the primary screen stands in for it.
    if (!screen) screen = QGuiApplication::primaryScreen();
    int room = body_height;
    if (screen) {
        // The title bar and the frame take some of the screen as well.
        constexpr int frame_allowance = 48;
        const int footer_height = footer_->parentWidget()->sizeHint().height();
        // The 12 is the outer layout's top and bottom margin, 4 + 8. With 720 pixels available and
        // a footer of 60, 720 - 60 - 48 - 12 leaves 600: a body of 900 scrolls, one of 300 keeps
        // its height.
        room = std::min(body_height, screen->availableGeometry().height() - footer_height - frame_allowance - 12);
        // Keeps a usable strip on very low screens. A body shorter than 80 gets 80 as well, and
        // does not count as scrolling.
        room = std::max(room, 80);
    }
    const bool scrolls = room < body_height;
    // The vertical bar takes its width from the entries, so that width is added when it will
    // appear.
    scroll_->setMinimumWidth(body->sizeHint().width() +
                             (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0));
    scroll_->setFixedHeight(room);
    adjustSize();
}

// Spans both footer columns in the next free row. Call it after the other footer rows are added,
// or the buttons end up above them.
void EntryDialog::add_centered_buttons() {
    footer_->addWidget(make_button_row(), footer_row_++, 0, 1, 2, Qt::AlignHCenter);
}

// Returns one text per row of the request, in the same order and with empty entries included, so
// callers can match them by index.
std::vector<std::string> EntryDialog::texts() const {
    std::vector<std::string> out;
    for (const QLineEdit* e : entries_) out.push_back(e->text().toStdString());
    return out;
}

// Selects the text as well, so that typing replaces it. A dialog without rows is left alone.
void EntryDialog::focus_first_entry() {
    if (entries_.empty()) return;
    entries_.front()->setFocus(Qt::OtherFocusReason);
    entries_.front()->selectAll();
}

// Adds a visibility choice for the whole box type below the entries. The caption column is 220
// wide in both the grid and the footer, so the two parts line up although they are separate
// layouts.
BoxFieldsDialog::BoxFieldsDialog(QWidget* parent, const BoxFieldsDialogRequest& request)
    : EntryDialog(parent, request.title, request.rows) {
    grid_->setColumnMinimumWidth(0, 220);
    grid_->setColumnMinimumWidth(1, 250);
    for (int r = 0; r < next_grid_row_; ++r)
        if (auto* label = qobject_cast<QLabel*>(grid_->itemAtPosition(r, 0)->widget()))
            label->setContentsMargins(8, 4, 4, 4);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* sep_cell = new QWidget;
    auto* sep_layout = new QVBoxLayout(sep_cell);
    sep_layout->setContentsMargins(8, 10, 8, 6);
    sep_layout->addWidget(separator);
    footer_->addWidget(sep_cell, footer_row_++, 0, 1, 2);

    auto* caption = new QLabel(QStringLiteral("Sichtbarkeit für diesen Kästchen-Typ:"));
    caption->setContentsMargins(8, 4, 4, 4);
    caption->setMinimumWidth(220);
    auto* radios = new QWidget;
    auto* radio_grid = new QGridLayout(radios);
    radio_grid->setContentsMargins(8, 4, 8, 4);
    bulk_ = new QButtonGroup(this);
    const std::pair<const char*, const char*> choices[] = {
        {"immer", FIELD_VISIBILITY_IMMER},
        {"nur wenn gefüllt", FIELD_VISIBILITY_WENN_GEFUELLT},
        {"Editieren", FIELD_VISIBILITY_EDITIEREN},
    };
    int column = 0;
    for (auto [text, value] : choices) {
        auto* b = new QRadioButton(QString::fromUtf8(text));
        // The value travels with the button as a property. bulk_button() and the click handler
        // read it there, so the visible wording can change without affecting the answer.
        b->setProperty("visibility", QString::fromUtf8(value));
        bulk_->addButton(b);
        radio_grid->addWidget(b, 0, column++);
    }
    auto* individual = new QRadioButton(QStringLiteral("individuelle Einstellung je Textfeld"));
    individual->setProperty("visibility", QString::fromUtf8(BULK_VISIBILITY_INDIVIDUAL));
    // It only shows a mixed state; the user never picks it.
    individual->setEnabled(false);
    bulk_->addButton(individual);
    radio_grid->addWidget(individual, 1, 0, 1, 3);
    // Checking a button from code does not emit buttonClicked, so chosen_ stays as it was until
    // the user clicks. A value that matches no button leaves the group unchecked.
    if (QRadioButton* initial = bulk_button(request.bulk_visibility)) initial->setChecked(true);
    connect(bulk_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        chosen_ = b->property("visibility").toString().toStdString();
    });
    footer_->addWidget(caption, footer_row_, 0);
    footer_->addWidget(radios, footer_row_++, 1);
    footer_->setColumnMinimumWidth(0, 220);
    caption->setBuddy(bulk_->buttons().front());

    add_centered_buttons();
}

// Returns null when no button carries the value, so the result must be tested.
QRadioButton* BoxFieldsDialog::bulk_button(const std::string& value) const {
    for (QAbstractButton* b : bulk_->buttons())
        if (b->property("visibility").toString().toStdString() == value) return qobject_cast<QRadioButton*>(b);
    return nullptr;
}

BoxFieldsDialogAnswer BoxFieldsDialog::answer() const { return {texts(), chosen_}; }

// Puts the buttons and the check box side by side in one footer row, and so does not use
// add_centered_buttons(), which would add a second pair of buttons.
ConnectionLabelsDialog::ConnectionLabelsDialog(QWidget* parent, const ConnectionLabelsRequest& request)
    : EntryDialog(parent, request.title, request.rows) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 0);
    layout->setSpacing(0);
    QWidget* buttons = make_button_row(5);
    layout->addWidget(buttons);
    layout->addSpacing(12);
    clear_ = new QCheckBox(QStringLiteral("Textfeld-Inhalte löschen"));
    layout->addWidget(clear_);
    layout->addStretch(1);
    footer_->addWidget(row, footer_row_++, 0, 1, 2);
}

ConnectionLabelsAnswer ConnectionLabelsDialog::answer() const { return {texts(), clear_->isChecked()}; }

// Shows the symbols as a grid of picture buttons. There is no "OK": a click stores the key and
// accepts the dialog at once.
SymbolPickerDialog::SymbolPickerDialog(QWidget* parent, const SymbolPickerRequest& request) : QDialog(parent) {
    setWindowTitle(qs(request.title));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(0);
    int index = 0;
    for (const SymbolChoice& choice : request.choices) {
        auto* b = new QToolButton;
        b->setObjectName(qs(choice.key));
        b->setIcon(QIcon(QPixmap::fromImage(choice.preview)));
        b->setIconSize(choice.preview.size());
        const QString name = symbol_display_name(choice.key);
        b->setToolTip(name);
        b->setAccessibleName(name);
        auto* cell = new QWidget;
        auto* cell_layout = new QHBoxLayout(cell);
        cell_layout->setContentsMargins(4, 4, 4, 4);
        cell_layout->addWidget(b);
        // Five symbols to a row: index 7 lands in row 7 / 5 = 1 and column 7 % 5 = 2.
        grid->addWidget(cell, index / 5, index % 5);
        const std::string key = choice.key;
        connect(b, &QToolButton::clicked, this, [this, key] {
            chosen_ = key;
            accept();
        });
        ++index;
    }
}

void SymbolPickerDialog::keyPressEvent(QKeyEvent* event) {
    // Escape leaves like closing by the frame; no other key does anything.
    if (event->key() == Qt::Key_Escape) reject();
    else event->ignore();
}

// An empty optional means the user cancelled, which differs from accepted rows whose texts are
// empty. The buttons are added before show_at(), because the footer's height counts in the
// fitting.
std::optional<TextDialogAnswer> run_text_dialog(QWidget* parent, const TextDialogRequest& request) {
    EntryDialog dialog(parent, request.title, request.rows);
    dialog.add_centered_buttons();
    show_at(dialog, request.position);
    dialog.focus_first_entry();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.texts();
}

std::optional<BoxFieldsDialogAnswer> run_box_fields_dialog(QWidget* parent, const BoxFieldsDialogRequest& request) {
    BoxFieldsDialog dialog(parent, request);
    show_at(dialog, request.position);
    dialog.focus_first_entry();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.answer();
}

std::optional<ConnectionLabelsAnswer> run_connection_labels_dialog(QWidget* parent,
                                                                   const ConnectionLabelsRequest& request) {
    ConnectionLabelsDialog dialog(parent, request);
    show_at(dialog, request.position);
    dialog.focus_first_entry();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.answer();
}

// Sets no focus, as this dialog has no entries to type into.
std::optional<std::string> run_symbol_picker(QWidget* parent, const SymbolPickerRequest& request) {
    SymbolPickerDialog dialog(parent, request);
    show_at(dialog, request.position);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

// The hooks keep the parent pointer and, for the last one, a reference to the tool, so both must
// outlive the hooks' use. The first four block until the dialog is closed and return its answer.
void install_element_dialogs(ValueStreamTool& tool, QWidget* parent) {
    tool.hooks.ask_text_dialog = [parent](const TextDialogRequest& r) { return run_text_dialog(parent, r); };
    tool.hooks.ask_box_fields = [parent](const BoxFieldsDialogRequest& r) { return run_box_fields_dialog(parent, r); };
    tool.hooks.ask_connection_labels = [parent](const ConnectionLabelsRequest& r) {
        return run_connection_labels_dialog(parent, r);
    };
    tool.hooks.ask_symbol = [parent](const SymbolPickerRequest& r) { return run_symbol_picker(parent, r); };
    tool.hooks.open_textfields_dialog = [&tool, parent](const TextFieldDialogModel& model) {
        auto* dialog = new TextFieldSetupDialog(parent, tool, model);
        // show() returns at once and nobody here keeps the pointer, so the window deletes itself
        // on closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint pointer = QCursor::pos();
        // Aims 1100 pixels left of the pointer. With the pointer at x = 300 that gives -800, and
        // place_dialog() moves the window back onto the screen.
        place_dialog(*dialog, pointer.x() - 1100, pointer.y(), tool.platform);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
}

}  // namespace quom
