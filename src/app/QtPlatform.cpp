/*
 * Answers the core's requests to the user and the desktop with Qt: message boxes, file dialogs, an
 * options form for export and printing, the clipboard, and a cursor or progress dialog for long
 * work. Text crosses over as std::string and is converted on the way in and out. A file dialog
 * that is cancelled comes back as an empty string, a cancelled options form as nullopt. Long work
 * has to be bracketed by begin_busy and end_busy with report_progress called in between; these
 * three share the nesting depth, the clock and the progress dialog.
 */
#include "app/QtPlatform.h"

#include "app/ClosePrompt.h"
#include "app/DialogPlacement.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QMimeData>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QHBoxLayout>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace quom {

// QString::fromStdString reads the bytes as UTF-8, so titles, texts and paths have to arrive in
// that encoding for umlauts to survive.
static QString q(const std::string& s) { return QString::fromStdString(s); }

void QtPlatform::show_error(const std::string& title, const std::string& text) {
    QMessageBox::critical(parent_, q(title), q(text));
}

void QtPlatform::show_warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(parent_, q(title), q(text));
}

ChangedFileAnswer QtPlatform::ask_save_over_changed_file(const std::string& file_name) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warnung"),
                    QStringLiteral("Die Datei »%1« wurde seit dem Öffnen geändert. Trotzdem speichern?").arg(q(file_name)),
                    QMessageBox::NoButton, parent_);
    QPushButton* overwrite = box.addButton(QStringLiteral("Überschreiben"), QMessageBox::AcceptRole);
    QPushButton* save_as = box.addButton(QStringLiteral("Speichern unter …"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // Return does not overwrite another's work by accident.
    box.setDefaultButton(save_as);
    // Escape and the window's close button then count as a click on Abbrechen, so they end in the
    // Cancel answer below.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite) return ChangedFileAnswer::Overwrite;
    if (box.clickedButton() == save_as) return ChangedFileAnswer::SaveAs;
    return ChangedFileAnswer::Cancel;
}

// Calls may nest. Each one pushes an override cursor, but only the outermost starts the clock:
// with two nested calls the depth goes 0, 1, 2 and the elapsed time still counts from the first.
void QtPlatform::begin_busy() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (busy_depth_++ == 0) busy_since_.start();
}

// Must be called once for each begin_busy, since it pops one cursor and takes one off the depth.
// The progress dialog lives until the outermost operation ends, so nested steps share a single
// one.
void QtPlatform::end_busy() {
    QGuiApplication::restoreOverrideCursor();
    if (--busy_depth_ == 0) progress_.reset();
}

// Returns false once the user has cancelled, and the caller has to stop its work itself. The
// fraction done runs from 0 to 1. Outside a busy bracket the call does nothing and returns true.
bool QtPlatform::report_progress(const std::string& text, double done) {
    if (busy_depth_ == 0) return true;
    // A short operation keeps the wait cursor alone; only a long one gets
    // the dialog, which is modal, so nothing changes the diagram meanwhile.
    if (!progress_ && busy_since_.elapsed() >= 1000) {
        // A maximum of 1000 gives the bar steps of a tenth of a percent.
        progress_ = std::make_unique<QProgressDialog>(q(text), QStringLiteral("Abbrechen"), 0, 1000, parent_);
        progress_->setWindowTitle(QStringLiteral("Bitte warten"));
        progress_->setWindowModality(Qt::ApplicationModal);
        // The wait of one second has already been served by busy_since_, so Qt's own delay before
        // showing is switched off.
        progress_->setMinimumDuration(0);
        // A value of 1000 would otherwise reset and hide the dialog, although the outer operation
        // may still have steps to report.
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setCursor(Qt::ArrowCursor);
        place_dialog_over(*progress_, parent_, *this);
        progress_->show();
        // Replaces the top cursor instead of pushing another, so that the single restore in
        // end_busy still balances.
        QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    if (!progress_) {
        // Repaints, but no input yet: it could change the diagram mid-export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    if (progress_->labelText() != q(text)) progress_->setLabelText(q(text));
    // Out of range fractions are clamped: 0.25 becomes 250, 1.2 becomes 1000.
    progress_->setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
    // Unlike the call above, this one lets user input through, as the click on Abbrechen could not
    // arrive without it. The modal dialog keeps that input away from the other windows.
    QCoreApplication::processEvents();
    return !progress_->wasCanceled();
}

void QtPlatform::show_info(const std::string& title, const std::string& text) {
    QMessageBox::information(parent_, q(title), q(text));
}

Answer QtPlatform::ask_yes_no_cancel(const std::string& title, const std::string& text) {
    auto r = QMessageBox::question(parent_, q(title), q(text),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                   QMessageBox::Yes);
    if (r == QMessageBox::Yes) return Answer::Yes;
    if (r == QMessageBox::No) return Answer::No;
    return Answer::Cancel;
}

// Any outcome other than Yes counts as no, including closing the box without choosing.
bool QtPlatform::ask_yes_no(const std::string& title, const std::string& text) {
    return QMessageBox::question(parent_, q(title), q(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

Answer QtPlatform::ask_save_before_close() {
    return run_close_prompt(parent_, "Möchten Sie den aktuellen Wertstrom\nnoch vor dem Beenden speichern?");
}

Answer QtPlatform::ask_save_before_open() {
    return run_close_prompt(parent_, "Möchten Sie den aktuellen Wertstrom\nnoch vor dem Öffnen speichern?");
}

// Builds Qt's filter syntax, in which entries are separated by two semicolons: the label Bild with
// the pattern *.png becomes "Bild (*.png)".
static QString filter_of(const FileDialogOptions& o) {
    QStringList parts;
    for (const auto& t : o.file_types) parts << q(t.label) + " (" + q(t.pattern) + ")";
    return parts.join(";;");
}

// Without a directory the bare file name is passed on. Joining it with a slash would turn "plan"
// into "/plan", a path at the root.
static QString initial_of(const FileDialogOptions& o) {
    if (o.initial_dir.empty()) return q(o.initial_file);
    return q(o.initial_dir) + "/" + q(o.initial_file);
}

std::string QtPlatform::ask_open_filename(const FileDialogOptions& options) {
    return QFileDialog::getOpenFileName(parent_, q(options.title), initial_of(options), filter_of(options))
        .toStdString();
}

// The paper group is built only with with_paper; otherwise its widget pointers stay null, which is
// why the reading part below tests the same flag. Leaving the form by anything but OK gives
// nullopt.
std::optional<ExportOptions> QtPlatform::ask_export_options(const std::string& format, bool with_paper,
                                                            const ExportOptions& initial) {
    // Lives on the stack and owns the widgets below through their parents and layouts, so all of
    // them go when the function returns.
    QDialog dialog(parent_);
    dialog.setObjectName(QStringLiteral("export_options"));
    dialog.setWindowTitle(format == "Drucken" ? QStringLiteral("Drucken – Optionen")
                                              : q(format) + QStringLiteral("-Export – Optionen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* on_screen = new QCheckBox(QStringLiteral("Wie auf dem Bildschirm"), &dialog);
    on_screen->setObjectName(QStringLiteral("as_on_screen"));
    on_screen->setToolTip(QStringLiteral("Mit Anschlusspunkten, Endpunkten, Griffen, Auswahl, Raster und den "
                                         "IDs in den Kästchen-Titeln; sonst ohne diese Bearbeitungshilfen"));
    on_screen->setChecked(initial.as_on_screen);
    layout->addWidget(on_screen);
    QComboBox* paper = nullptr;
    QRadioButton *portrait = nullptr, *landscape = nullptr, *fit = nullptr, *poster = nullptr;
    QDoubleSpinBox* overlap = nullptr;
    if (with_paper) {
        auto* page = new QGroupBox(QStringLiteral("Papier"), &dialog);
        auto* form = new QFormLayout(page);
        paper = new QComboBox(page);
        paper->setObjectName(QStringLiteral("paper"));
        for (const char* name : {"A4", "A3", "A2", "A1", "A0"}) paper->addItem(QString::fromLatin1(name));
        // The combo index is the number of the PaperSize value, here and when it is read back. The
        // list of names has to keep the order of that enum.
        paper->setCurrentIndex(static_cast<int>(initial.paper));
        form->addRow(QStringLiteral("Format:"), paper);
        // Radio buttons exclude each other among those with the same parent. Orientation and scale
        // therefore each get a widget of their own; in one parent, choosing Poster would uncheck
        // Querformat.
        auto* orientation = new QWidget(page);
        auto* row = new QHBoxLayout(orientation);
        row->setContentsMargins(0, 0, 0, 0);
        portrait = new QRadioButton(QStringLiteral("Hochformat"), orientation);
        landscape = new QRadioButton(QStringLiteral("Querformat"), orientation);
        (initial.landscape ? landscape : portrait)->setChecked(true);
        row->addWidget(portrait);
        row->addWidget(landscape);
        form->addRow(QStringLiteral("Ausrichtung:"), orientation);
        auto* scale = new QWidget(page);
        auto* column = new QVBoxLayout(scale);
        column->setContentsMargins(0, 0, 0, 0);
        fit = new QRadioButton(QStringLiteral("An Seite anpassen"), scale);
        poster = new QRadioButton(QStringLiteral("1:1 auf mehreren Seiten (Poster)"), scale);
        fit->setObjectName(QStringLiteral("fit_to_page"));
        poster->setObjectName(QStringLiteral("poster"));
        (initial.fit_to_page ? fit : poster)->setChecked(true);
        column->addWidget(fit);
        column->addWidget(poster);
        form->addRow(QStringLiteral("Größe:"), scale);
        overlap = new QDoubleSpinBox(page);
        overlap->setRange(0, 50);
        overlap->setDecimals(0);
        overlap->setSuffix(QStringLiteral(" mm"));
        overlap->setValue(initial.overlap_mm);
        // The connection below reacts only to later changes, so the starting state is set by hand.
        // The overlap matters only when the drawing is spread over several pages.
        overlap->setEnabled(!initial.fit_to_page);
        QObject::connect(poster, &QRadioButton::toggled, overlap, &QWidget::setEnabled);
        form->addRow(QStringLiteral("Überlappung:"), overlap);
        layout->addWidget(page);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Starting from the initial options carries over whatever the form did not offer, such as the
    // paper settings when with_paper is false.
    ExportOptions chosen = initial;
    chosen.as_on_screen = on_screen->isChecked();
    if (with_paper) {
        // A combo box without a selection has the index -1, which becomes 0, the A4 entry.
        chosen.paper = static_cast<PaperSize>(std::clamp(paper->currentIndex(), 0, 4));
        chosen.landscape = landscape->isChecked();
        chosen.fit_to_page = fit->isChecked();
        chosen.overlap_mm = overlap->value();
    }
    return chosen;
}

std::string QtPlatform::ask_save_filename(const FileDialogOptions& options) {
    QString name = QFileDialog::getSaveFileName(parent_, q(options.title), initial_of(options), filter_of(options));
    // The extension is appended as it stands, so it has to bring its own dot: "plan" with ".pdf"
    // becomes "plan.pdf". A cancelled dialog leaves the name empty, and it must stay so for the
    // caller to notice.
    if (!name.isEmpty() && !options.default_extension.empty() && QFileInfo(name).suffix().isEmpty())
        name += q(options.default_extension);
    return name.toStdString();
}

// A returned text is the error message; nullopt means that the desktop took the request. The path
// goes through fromLocalFile so that characters with a meaning in URLs, such as #, stay part of
// the file name.
std::optional<std::string> QtPlatform::open_document(const std::string& path) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)))) return std::nullopt;
    return std::string("Das Betriebssystem hat keinen Betrachter für diese Datei gestartet.");
}

std::string QtPlatform::resource_dir() const { return default_resource_dir(); }

// All formats go into one QMimeData object, so a program that pastes can pick the one it
// understands. The byte count is passed along with the data, which keeps binary formats with zero
// bytes whole.
void QtPlatform::set_clipboard(const ClipboardData& data) {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : data.formats) {
        // Plain text goes in as text, so that every text target the desktop
        // knows (UTF-8 and the older ones) is offered.
        if (type == "text/plain") mime->setText(QString::fromStdString(bytes));
        else mime->setData(QString::fromStdString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(mime);  // the clipboard owns it
}

// A format that is not on the clipboard gives nullopt, while one that is there without data gives
// an empty string.
std::optional<std::string> QtPlatform::clipboard_format(const std::string& mime_type) const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromStdString(mime_type);
    if (!mime || !mime->hasFormat(type)) return std::nullopt;
    const QByteArray bytes = mime->data(type);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool QtPlatform::clipboard_has_content() const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && !mime->formats().isEmpty();
}

// Gives the usable area, without task bars and the like, of the screen under the pointer. The
// primary screen steps in when the pointer is on none, and nullopt is left for a session without
// screens.
std::optional<ScreenRect> QtPlatform::pointer_screen_area() const {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect a = screen->availableGeometry();
    return ScreenRect{a.x(), a.y(), a.width(), a.height()};
}

}  // namespace quom
