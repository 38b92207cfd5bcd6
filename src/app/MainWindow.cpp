/*
 * Builds the program's main window around one ValueStreamTool: header, menu, palette column,
 * drawing area and side panels. Buttons, menu entries and keys call the tool, and the tool answers
 * through hooks and canvas callbacks that update labels, scrollbars, icons and panels. The tool
 * must exist before the widgets are built and outlive them, which sets the order in the
 * constructor and the destructor. Recovery is started separately by start_recovery(); until then
 * the methods here do without it. Closing runs through closeEvent(), where the tool's answer
 * arrives as a flag set by a hook.
 */
#include "platform/Logging.h"
#include "app/Entries.h"
#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/CanvasWidget.h"
#include "app/ComparisonPanel.h"
#include "app/ContextMenus.h"
#include "app/DesktopIntegration.h"
#include "app/DialogPlacement.h"
#include "app/ElementDialogs.h"
#include "app/MeanderSumWindow.h"
#include "session/LeadTimeLadder.h"
#include "session/TakeOverFigures.h"
#include "app/MetricsBasisDialog.h"
#include "app/MetricsPanel.h"
#include "app/LineBalanceWindow.h"
#include "app/TextfieldTablesWindow.h"
#include "app/Palette.h"
#include "app/Printing.h"
#include "session/Recovery.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quom {

static QFont header_font(int size = 10, bool bold = false) {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(size);
    f.setBold(bold);
    return f;
}

MainWindow::MainWindow() {
    platform_.set_parent(this);
    setObjectName("mainWindow");

    // Window icon first; a missing or broken icon only costs a console note.
    const std::string icon = resource_path(platform_, "Icons/QUOM-Desktop-Icon_V05_256x256.ico");
    if (QFileInfo::exists(QString::fromStdString(icon))) {
        QIcon i(QString::fromStdString(icon));
        if (i.isNull()) qCWarning(lcResources) << "Fehler beim Setzen des Icons: ungültige Datei";
        else setWindowIcon(i);
    } else {
        qCWarning(lcResources).noquote() << "Icon-Datei nicht gefunden:" << qs(icon);
    }

    // Comes before the header and the main area, because both hand the tool to widgets and connect
    // signals to it while they are built.
    tool_ = std::make_unique<ValueStreamTool>(platform_);
    setWindowTitle(QString::fromStdString(tool_->window_title()));
    // The default size goes first, so that it cannot overwrite a placement restored by the next
    // call.
    resize(1600, 1000);
    restore_window_placement(*this);
    setAcceptDrops(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The icons must be there before the header is built: image_button() looks them up at once and
    // falls back to text where one is missing.
    load_header_icons();
    build_header(root);
    build_main_area(root);

    // Clearing and opening a diagram end the search: the toggle shows play again.
    tool_->hooks.labels_changed = [this] {
        refresh_labels();
        tool_->update_search_ui_state();
    };
    install_element_dialogs(*tool_, this);
    tool_->hooks.focus_canvas = [this] { canvas_widget_->setFocus(Qt::OtherFocusReason); };
    tool_->hooks.set_cursor = [this](CursorShape s) {
        // Only the move shape has a cursor of its own here; any other shape shows the arrow.
        canvas_widget_->setCursor(s == CursorShape::Move ? Qt::SizeAllCursor : Qt::ArrowCursor);
    };
    // The tool calls this when the window may go. During closeEvent() the flag is enough, since
    // that event reads it after the prompt. At any other time close() starts a new close event,
    // which finds the flag set and accepts without asking.
    tool_->hooks.destroy_window = [this] {
        allow_close_ = true;
        if (!in_close_event_) close();
    };
    tool_->hooks.palette_changed = [this] { palette_->refresh_armed(); };
    tool_->hooks.history_changed = [this] {
        // The undo and redo texts, the figures, the comparison and the chart all depend on the
        // document, so they are brought up to date together. The chart window exists only after it
        // was first opened, hence its check.
        if (undo_action_) refresh_history();
        if (metrics_panel_) metrics_panel_->schedule_refresh();
        // Every edit, undo and opened file is compared anew.
        comparison_panel_->refresh();
        if (line_balance_) line_balance_->schedule_refresh();
    };
    tool_->hooks.open_meander_sum_window = [this](int sum_id, double x, double y) -> MeanderSumPopup* {
        auto* window = new MeanderSumWindow(this, *tool_, sum_id);
        // Placed before it is shown, so that the window does not appear elsewhere first and then
        // jump.
        place_dialog(*window, static_cast<int>(x), static_cast<int>(y), platform_);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    };
    tool_->hooks.show_textfield_tables = [this](std::vector<TextfieldTable> tables) {
        auto* window = new TextfieldTablesWindow(this, tables);
        const QPoint corner = frameGeometry().topLeft() + QPoint(40, 40);
        place_dialog(*window, corner.x(), corner.y(), platform_);
        window->show();
        window->raise();
        window->activateWindow();
    };
    tool_->hooks.canvas_screen_rect = [this] {
        // The rectangle is in screen pixels, not canvas units: the widget's corner is mapped to
        // the screen and its width and height are added.
        const QPoint tl = canvas_widget_->mapToGlobal(QPoint(0, 0));
        return Rect{double(tl.x()), double(tl.y()), double(tl.x() + canvas_widget_->width()),
                    double(tl.y() + canvas_widget_->height())};
    };
    install_context_menus(*tool_, this);
    // Both callbacks use widgets of this window, so the destructor has to clear them before it
    // deletes those widgets.
    tool_->canvas.on_changed = [this] { canvas_widget_->request_repaint(); };
    tool_->canvas.on_view_changed = [this] { refresh_scrollbars(); };

    install_keys();

    auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // Two sequences for the same step: on a US keyboard plus is Shift with the equals key, and the
    // second sequence works without Shift.
    for (auto seq : {"Ctrl++", "Ctrl+="}) {
        auto* in = new QShortcut(QKeySequence(QString::fromLatin1(seq)), this);
        connect(in, &QShortcut::activated, this, [this] { tool_->zoom_via_button(0.1); });
    }
    auto* out = new QShortcut(QKeySequence(QStringLiteral("Ctrl+-")), this);
    connect(out, &QShortcut::activated, this, [this] { tool_->zoom_via_button(-0.1); });

    // Checking the action fires its toggled signal, which shows the panel and writes the setting
    // back. If the setting is off, the action does not change, no signal comes, and the panel
    // stays hidden as build_main_area() left it.
    metrics_panel_action_->setChecked(MetricsPanel::shown_in_settings());
    refresh_labels();
    refresh_scrollbars();
    // The window's keys work from the start, not only after a click into the drawing.
    canvas_widget_->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
    // Recovery works on the tool, so it goes first, while the tool and the hooks are still whole.
    recovery_.reset();
    // The canvas outlives the widgets that its callbacks point at.
    tool_->canvas.on_changed = nullptr;
    tool_->canvas.on_view_changed = nullptr;
    // Emptied before the widgets are deleted: events sent during the deletion can still reach the
    // tool, and its hooks would then call into widgets that are already gone.
    tool_->hooks = {};
    // The canvas widget and the palette buttons hold references to the tool;
    // delete them while it still exists (a focused canvas gets a focus-out
    // event on the way).
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Loads the header images once and keeps them untinted, so that a later palette change can colour
// them again from the original. A file that is missing is logged and still stored as a null
// pixmap; it becomes a null icon, and its button shows text instead.
void MainWindow::load_header_icons() {
    const std::pair<const char*, const char*> files[] = {
        {"menu", "Icon_Menu_small.png"},   {"save", "Icon_Save_small.png"},
        {"zoom_in", "Icon_Plus_small.png"}, {"zoom_out", "Icon_Minus_small.png"},
        {"play", "Icon_Play_small.png"},   {"pause", "Icon_Pause_small.png"},
        {"align_top", "Icon_AlignTop_small.png"}};
    for (auto [key, file] : files) {
        const std::string path = resource_path(platform_, std::string("Icons/") + file);
        QPixmap pm(QString::fromStdString(path));
        if (pm.isNull()) qCWarning(lcResources).noquote() << "Kopfleisten-Bild fehlt:" << qs(path);
        header_images_[key] = pm;
    }
    tint_header_icons();
}

void MainWindow::tint_header_icons() {
    // The images are one dark colour on transparent ground: drawn in the
    // palette's text colour they stay legible on dark desktops as well.
    const QColor ink = QWidget::palette().color(QPalette::ButtonText);
    for (const auto& [key, pm] : header_images_) {
        if (pm.isNull()) {
            header_icons_[key] = QIcon();
            continue;
        }
        // The copy gets the image's pixel size and its device pixel ratio, so that the image drawn
        // at 0, 0 covers it one to one.
        QPixmap tinted(pm.size());
        tinted.setDevicePixelRatio(pm.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter p(&tinted);
        p.drawPixmap(0, 0, pm);
        // SourceIn keeps the opacity already there and replaces only the colour: a
        // half-transparent edge pixel becomes half-transparent ink, and the clear ground stays
        // clear. With the default mode the fill would turn the whole image into a solid block.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), ink);
        p.end();
        header_icons_[key] = QIcon(tinted);
    }
    // Each header button carries the key of its icon as a property, so buttons can be found again
    // without a list of them. Tool buttons without that property give an empty key and are left
    // alone. On the first call, from load_header_icons(), the header's buttons do not exist yet.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        const QString key = b->property("header_icon").toString();
        if (!key.isEmpty() && !header_icons_[key.toStdString()].isNull()) b->setIcon(header_icons_[key.toStdString()]);
    }
    if (search_toggle_button_) tool_->update_search_ui_state();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change can arrive before the images are loaded; there is nothing to colour then,
    // and load_header_icons() tints them itself.
    if (event->type() == QEvent::PaletteChange && !header_images_.empty()) tint_header_icons();
}

// Makes one header button from an icon key, a German name and an optional key text. The name
// serves as the accessible name, the tooltip and, where the icon is null, the visible text.
// "Speichern" with "Strg+S" gives the tooltip "Speichern (Strg+S)". The caller places the button
// and connects it.
QToolButton* MainWindow::image_button(const std::string& icon, const QString& fallback, const QString& keys) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromStdString(icon) + "_button");
    b->setProperty("header_icon", QString::fromStdString(icon));
    // An unknown key adds a null icon to the map, so a mistyped name leads to the text button, not
    // to a failure.
    const QIcon& i = header_icons_[icon];
    if (i.isNull()) b->setText(fallback);
    else {
        b->setIcon(i);
        b->setIconSize(QSize(20, 20));
    }
    // An image alone says nothing to assistive tools: the name is the tooltip's text.
    b->setAccessibleName(fallback);
    b->setToolTip(keys.isEmpty() ? fallback : fallback + QStringLiteral(" (") + keys + QStringLiteral(")"));
    b->setAutoRaise(true);
    // Three digits wide plus 8 pixels: with digits 7 pixels wide that is 29.
    b->setMinimumWidth(QFontMetrics(header_font()).horizontalAdvance(QLatin1Char('0')) * 3 + 8);
    return b;
}

void MainWindow::build_header(QVBoxLayout* root) {
    auto* header = new QWidget;
    header->setObjectName("header");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    const int ch = QFontMetrics(header_font()).horizontalAdvance(QLatin1Char('0'));

    // The title keeps its natural width (240 like the palette, wider only
    // where the font needs it); in a narrow window the search field and the
    // file label give way instead.
    auto* title_box = new QWidget;
    title_box->setObjectName("title_box");
    auto* tl = new QHBoxLayout(title_box);
    tl->setContentsMargins(0, 0, 25, 0);
    auto* title = new QLabel(QStringLiteral("QUOM-Wertstrom-Tool"));
    title->setObjectName("title");
    title->setFont(header_font(14, true));
    tl->addWidget(title);
    // The 25 is the box's right margin. A title 200 pixels wide would need 225 and gets the 240 of
    // the palette; one 250 wide gets 275.
    title_box->setFixedWidth(std::max(240, title->sizeHint().width() + 25));
    row->addWidget(title_box);

    auto* search_label = new QLabel(QStringLiteral("Suche: "));
    search_label->setFont(header_font(10, true));
    row->addWidget(search_label);
    row->addSpacing(5);
    search_entry_ = new_entry();
    search_entry_->setObjectName("search_entry");
    search_entry_->setAccessibleName(QStringLiteral("Suche"));
    search_label->setBuddy(search_entry_);
    search_entry_->setFont(header_font());
    // Sizes here are counted in digits of the header font, so they follow the font: at 7 pixels a
    // digit the field lies between 42 and 176 pixels wide.
    search_entry_->setMaximumWidth(ch * 24 + 8);
    search_entry_->setMinimumWidth(ch * 6);
    search_entry_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Both take their full width before the space beside the buttons grows.
    constexpr int GROWS_FIRST = 1000;
    row->addWidget(search_entry_, GROWS_FIRST);
    row->addSpacing(8);
    search_toggle_button_ = image_button("play", QStringLiteral("Suche starten"), QStringLiteral("Eingabetaste"));
    row->addWidget(search_toggle_button_);
    search_count_label_ = new QLabel;
    search_count_label_->setObjectName("search_count");
    search_count_label_->setFont(header_font());
    row->addWidget(search_count_label_);
    row->addSpacing(20 + 15);
    auto* file_caption = new QLabel(QStringLiteral("Datei: "));
    file_caption->setFont(header_font(10, true));
    row->addWidget(file_caption);
    row->addSpacing(5);
    label_file_ = new QLabel;
    label_file_->setObjectName("label_file");
    label_file_->setFont(header_font());
    label_file_->setMaximumWidth(ch * 60);
    label_file_->setMinimumWidth(ch * 4);
    label_file_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label_file_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label_file_, GROWS_FIRST);
    // Shown while no recovery snapshot can be written.
    recovery_off_label_ = new QLabel(QStringLiteral("Wiederherstellung aus"));
    recovery_off_label_->setObjectName("recovery_off");
    recovery_off_label_->setFont(header_font(10, true));
    recovery_off_label_->setStyleSheet(QStringLiteral("color: #FF0000;"));
    recovery_off_label_->setToolTip(QStringLiteral("Es kann keine Sicherungskopie für die Wiederherstellung geschrieben werden."));
    recovery_off_label_->hide();
    row->addSpacing(10);
    row->addWidget(recovery_off_label_);
    row->addSpacing(20);
    // This stretch counts 1 against 1000 each for the search field and the file label, so it takes
    // up the spare width once those two have reached their maximum.
    row->addStretch(1);

    row->addSpacing(40);
    menu_button_ = image_button("menu", QStringLiteral("Menü"), QStringLiteral("F10"));
    row->addWidget(menu_button_);
    row->addSpacing(5 + 25);
    auto* save = image_button("save", QStringLiteral("Speichern"), QStringLiteral("Strg+S"));
    row->addWidget(save);
    row->addSpacing(5 + 25);
    auto* align = image_button("align_top", QStringLiteral("Oben ausrichten"));
    row->addWidget(align);
    row->addSpacing(25 + 5);
    auto* zoom_out = image_button("zoom_out", QStringLiteral("Verkleinern"), QStringLiteral("Strg+-"));
    row->addWidget(zoom_out);
    row->addSpacing(5 + 5);
    auto* zoom_in = image_button("zoom_in", QStringLiteral("Vergrößern"), QStringLiteral("Strg++"));
    row->addWidget(zoom_in);
    row->addSpacing(5 + 5);
    zoom_label_ = new QLabel;
    zoom_label_->setObjectName("zoom_label");
    zoom_label_->setFont(header_font());
    zoom_label_->setFixedWidth(ch * 5);
    zoom_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(zoom_label_);
    row->addSpacing(10);
    root->addWidget(header);

    menu_ = new QMenu(this);
    menu_->setObjectName("main_menu");
    menu_->setAccessibleName(QStringLiteral("Hauptmenü"));
    // Each entry has a mnemonic (the letter after "&"), unique in the menu.
    auto add = [this](const char* text, auto fn) { return menu_->addAction(QString::fromUtf8(text), this, fn); };
    // These two are kept as members, because refresh_history() rewrites their texts and switches
    // them on and off. An armed element insert is reset first, so that it does not outlast the
    // document state it was started in.
    undo_action_ = menu_->addAction(QStringLiteral("&Rückgängig"), this, [this] {
        tool_->reset_armed_element_insert();
        tool_->undo();
    });
    redo_action_ = menu_->addAction(QStringLiteral("&Wiederholen"), this, [this] {
        tool_->reset_armed_element_insert();
        tool_->redo();
    });
    menu_->addSeparator();
    // From the menu the pointer stands on the menu: a paste goes beside the originals.
    add("&Kopieren", [this] { tool_->copy_selection(); });
    add("&Ausschneiden", [this] { tool_->cut_selection(); });
    add("Einf&ügen", [this] {
        tool_->reset_armed_element_insert();
        tool_->paste_clipboard();
    });
    add("&Duplizieren", [this] { tool_->duplicate_context_or_selection(); });
    add("&Löschen", [this] { tool_->delete_selection(); });
    add("&Alles auswählen", [this] { tool_->select_all(); });
    add("Su&chen …", [this] { focus_search(); });
    menu_->addSeparator();
    add("Datei ö&ffnen", [this] { tool_->open_file(); });
    // Adds the recent files at this point of the menu; the place follows from the order of the
    // calls.
    add_recent_files_menu(*menu_, *tool_);
    add("Darstellung &speichern", [this] { tool_->save_state(); });
    add("Darstellung speichern &unter", [this] { tool_->save_state_as(); });
    add("Darstellung als P&NG speichern", [this] { tool_->export_to_png(); });
    add("Darstellung als &PDF speichern", [this] { tool_->export_to_pdf(); });
    add("Darstellung als S&VG speichern", [this] { tool_->export_to_svg(); });
    add("Druc&ken …", [this] { print_diagram(*tool_, this); });
    add("Darstellung schlie&ßen (neu beginnen)", [this] { new_diagram(); });
    menu_->addSeparator();
    add("Bereich nach l&inks erweitern", [this] { tool_->expand_world_left(); });
    add("Bereich nach rec&hts erweitern", [this] { tool_->expand_world_right(); });
    add("Bereich nach &oben erweitern", [this] { tool_->expand_world_top(); });
    add("Bereich nach un&ten erweitern", [this] { tool_->expand_world_bottom(); });
    add("Originalgröße (&100 %)", [this] { tool_->zoom_to(1.0); });
    add("&Ganze Darstellung anzeigen", [this] { tool_->zoom_to_fit(); });
    menu_->addSeparator();
    add("K&ästchen-Textfelder (neu) einrichten", [this] { tool_->open_textfields_dialog(); });
    add("Kästchen-Textfelder-Tabellen anzeig&en", [this] { tool_->show_textfields_in_window(); });
    add("Kästchen-Textfelder in E&XCEL exportieren", [this] { tool_->export_textfields_to_excel(); });
    // The figures have a menu of their own: the main menu's letters are all taken.
    analysis_menu_ = menu_->addMenu(QStringLiteral("Anal&yse"));
    analysis_menu_->setObjectName("analysis_menu");
    analysis_menu_->addAction(QStringLiteral("Kennzahlen-&Grundlagen …"), this,
                              [this] { run_metrics_basis_dialog(this, *tool_); });
    metrics_panel_action_ = analysis_menu_->addAction(QStringLiteral("&Kennzahlen anzeigen"));
    metrics_panel_action_->setCheckable(true);
    // Reacts to toggled, not to a click, so the constructor's setChecked() takes the same path as
    // the user's choice: panel and setting stay in step with the check mark.
    connect(metrics_panel_action_, &QAction::toggled, this, [this](bool shown) {
        metrics_panel_->setVisible(shown);
        MetricsPanel::keep_shown_in_settings(shown);
    });
    analysis_menu_->addAction(QStringLiteral("&Taktabstimmung …"), this, [this] { show_line_balance(); });
    analysis_menu_->addAction(QStringLiteral("&Zeitleiste aus Kästchen erzeugen"), this,
                              [this] { generate_lead_time_ladder(*tool_); });
    analysis_menu_->addAction(QStringLiteral("&Werte übernehmen"), this, [this] { take_over_figures(*tool_); });
    // Comparing the open map with another file (its former state, a colleague's copy).
    analysis_menu_->addSeparator();
    analysis_menu_->addAction(QStringLiteral("&Vergleichen mit …"), this, [this] { comparison_panel_->choose_and_start(); });
    QAction* end_comparison =
        analysis_menu_->addAction(QStringLiteral("Vergleich &beenden"), this, [this] { comparison_panel_->end(); });
    // The entry's state is looked up each time the menu opens, so starting or ending a comparison
    // need not report to the menu.
    connect(analysis_menu_, &QMenu::aboutToShow, this,
            [this, end_comparison] { end_comparison->setEnabled(comparison_panel_->active()); });
    menu_->addSeparator();
    add("Bedienungshinweise-PDF &öffnen", [this] { tool_->open_instructions(); });
    add("Waru&m-Wozu-Weshalb-PDF öffnen", [this] { tool_->open_why_description(); });
    add("Nut&zung/Datenschutz-PDF öffnen", [this] { tool_->open_terms_of_use(); });
    add("Über &QUOM-Wertstrom-Tool", [this] {
        show_about_dialog(this, QString::fromStdString(tool_->shell.software_version));
    });
    menu_->addSeparator();
    add("&Beenden", [this] { close(); });

    // The menu, save and align buttons first give up an armed element insert, so that a later
    // click into the drawing does not still place an element.
    connect(menu_button_, &QToolButton::clicked, this, [this] {
        tool_->reset_armed_element_insert();
        show_main_menu_popup();
    });
    connect(save, &QToolButton::clicked, this, [this] {
        tool_->reset_armed_element_insert();
        tool_->save_state();
    });
    connect(align, &QToolButton::clicked, this, [this] {
        tool_->reset_armed_element_insert();
        tool_->align_selected_boxes_top();
    });
    // The zoom buttons leave an armed element insert as it is: the user can change the scale and
    // then place the element.
    connect(zoom_out, &QToolButton::clicked, this, [this] { tool_->zoom_via_button(-0.1); });
    connect(zoom_in, &QToolButton::clicked, this, [this] { tool_->zoom_via_button(0.1); });
    connect(search_toggle_button_, &QToolButton::clicked, this, [this] {
        tool_->reset_armed_element_insert();
        tool_->toggle_text_search();
    });
    connect(search_entry_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The text is stored before the tool is told of the change, so the tool finds the new text
        // and not the one before the keystroke.
        tool_->search.search_text_var = t.toStdString();
        tool_->on_search_text_changed();
    });
    connect(search_entry_, &QLineEdit::returnPressed, this, [this] {
        tool_->reset_armed_element_insert();
        tool_->go_to_search_hit(true);
    });
    // Escape ends the search in the tool and then empties the field. If the field held text,
    // clear() also fires textChanged, which passes the empty text on through the handler above.
    on_key_press(search_entry_, Qt::Key_Escape, [this] {
        tool_->reset_armed_element_insert();
        tool_->clear_text_search();
        search_entry_->clear();
    });
    // F3 and Shift+F3 anywhere in the window, as long as a search text is there.
    for (const bool forward : {true, false}) {
        auto* shortcut = new QShortcut(forward ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, forward] {
            // Without a search text the key does nothing at all, and an armed element insert
            // survives it.
            if (tool_->search.search_text_var.empty()) return;
            tool_->reset_armed_element_insert();
            tool_->go_to_search_hit(forward);
        });
    }
    // Set here and not with the other hooks in the constructor, so that it is in place for the
    // update call that ends this method.
    tool_->hooks.search_ui_changed = [this](bool active) {
        const QString name = active ? QStringLiteral("Suche anhalten") : QStringLiteral("Suche starten");
        const QIcon& icon = header_icons_[active ? "pause" : "play"];
        // The property changes along with the picture: tint_header_icons() reads it after a
        // palette change and would otherwise put the play icon back while a search runs.
        search_toggle_button_->setProperty("header_icon", QString::fromLatin1(active ? "pause" : "play"));
        if (icon.isNull()) search_toggle_button_->setText(name);
        else search_toggle_button_->setIcon(icon);
        search_toggle_button_->setAccessibleName(name);
        search_toggle_button_->setToolTip(name);
        // The field's own text colour from the desktop palette; while the
        // search runs, red with enough contrast on a light or a dark field.
        QPalette palette = search_entry_->palette();
        const QColor base = palette.color(QPalette::Base);
        // A field with lightness 40 gets the lighter red, a white one with 255 the full red.
        const QColor red = base.lightness() < 128 ? QColor("#FF7070") : QColor("#FF0000");
        // The normal colour comes from the application's palette, because the field's own palette
        // may still hold the red from the running search and could not give the old colour back.
        palette.setColor(QPalette::Text, active ? red : QApplication::palette(search_entry_).color(QPalette::Text));
        search_entry_->setPalette(palette);
        search_count_label_->setText(QString::fromStdString(tool_->search_count_text()));
    };
    tool_->update_search_ui_state();
}

// A text entry with the focus keeps the keys for its text.
static bool text_entry_has_focus() {
    // Without a focused widget this is null; qobject_cast passes null through, and the result is
    // false.
    QWidget* w = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

void MainWindow::install_keys() {
    // Wraps a shortcut so that its command is dropped while a text entry has the focus. The check
    // is made at the key press, not at set-up, because the focus moves. Ctrl+S pressed in the
    // search field therefore does not run the save command.
    auto key = [this](const char* sequence, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(sequence)), this);
        s->setObjectName(QString::fromLatin1(sequence));
        connect(s, &QShortcut::activated, this, [fn] {
            if (!text_entry_has_focus()) fn();
        });
    };
    // Turns a method of the tool into a key handler that first gives up an armed element insert.
    // The method pointer is kept by value, so the handler stays valid after install_keys() has
    // returned.
    auto file_command = [this](void (ValueStreamTool::*op)()) {
        return [this, op] {
            tool_->reset_armed_element_insert();
            (tool_.get()->*op)();
        };
    };
    key("Ctrl+S", file_command(&ValueStreamTool::save_state));
    key("Ctrl+Shift+S", [this] {
        tool_->reset_armed_element_insert();
        tool_->save_state_as();
    });
    key("Ctrl+O", file_command(&ValueStreamTool::open_file));
    key("Ctrl+N", [this] {
        tool_->reset_armed_element_insert();
        new_diagram();
    });
    key("Ctrl+F", [this] { focus_search(); });
    key("Ctrl+P", [this] {
        tool_->reset_armed_element_insert();
        print_diagram(*tool_, this);
    });
    // F1 and F10 act in text entries too: they type nothing there.
    auto any_focus_key = [this](const char* sequence, std::function<void()> fn) {
        auto* sc = new QShortcut(QKeySequence(QString::fromLatin1(sequence)), this);
        sc->setObjectName(QString::fromLatin1(sequence));
        connect(sc, &QShortcut::activated, this, fn);
    };
    any_focus_key("F1", [this] { tool_->open_instructions(); });
    // F10 opens the main menu with its first entry chosen, as a menu bar would.
    any_focus_key("F10", [this] {
        tool_->reset_armed_element_insert();
        // popup() returns at once with the menu open, so the entry can be chosen afterwards;
        // exec() would wait here until the menu had closed.
        show_main_menu_popup();
        for (QAction* a : menu_->actions())
            if (a->isEnabled() && !a->isSeparator()) {
                // Separators and disabled entries are passed over: with nothing to undo or redo,
                // the first entry chosen is "Kopieren".
                menu_->setActiveAction(a);
                break;
            }
    });
    key("Ctrl+A", [this] { tool_->select_all(); });
    // The pointer's place is taken at the key press. Outside the drawing it is empty, and the tool
    // gets no position, as from the menu.
    key("Ctrl+C", [this] { tool_->copy_selection(pointer_on_canvas()); });
    key("Ctrl+X", [this] { tool_->cut_selection(pointer_on_canvas()); });
    key("Ctrl+V", [this] {
        tool_->reset_armed_element_insert();
        tool_->paste_clipboard(pointer_on_canvas());
    });
    auto history_key = [this](void (ValueStreamTool::*op)()) {
        return [this, op] {
            tool_->reset_armed_element_insert();
            (tool_.get()->*op)();
        };
    };
    key("Ctrl+Z", history_key(&ValueStreamTool::undo));
    key("Ctrl+Y", history_key(&ValueStreamTool::redo));
    key("Ctrl+Shift+Z", history_key(&ValueStreamTool::redo));
    key("Ctrl+0", [this] {
        tool_->zoom_to(1.0);
        // The focus goes to the drawing, so that its own keys act right after the zoom.
        canvas_widget_->setFocus(Qt::ShortcutFocusReason);
    });
    key(FIT_KEY, [this] {
        tool_->zoom_to_fit();
        canvas_widget_->setFocus(Qt::ShortcutFocusReason);
    });
    // The menu shows the keys beside its entries; the shortcuts above (and
    // the drawing area's own keys: Entf, Ctrl+D) act.
    const std::pair<const char*, const char*> shown[] = {
        {"Kopieren", "Ctrl+C"},
        {"Ausschneiden", "Ctrl+X"},
        {"Einfügen", "Ctrl+V"},
        {"Duplizieren", "Ctrl+D"},
        {"Löschen", "Del"},
        {"Alles auswählen", "Ctrl+A"},
        {"Suchen …", "Ctrl+F"},
        {"Datei öffnen", "Ctrl+O"},
        {"Darstellung speichern", "Ctrl+S"},
        {"Darstellung speichern unter", "Ctrl+Shift+S"},
        {"Drucken …", "Ctrl+P"},
        {"Darstellung schließen (neu beginnen)", "Ctrl+N"},
        {"Originalgröße (100 %)", "Ctrl+0"},
        {"Ganze Darstellung anzeigen", FIT_KEY},
        {"Bedienungshinweise-PDF öffnen", "F1"},
        {"Beenden", "Ctrl+Q"}};
    for (auto [action, sequence] : {std::pair{undo_action_, "Ctrl+Z"}, std::pair{redo_action_, "Ctrl+Y"}}) {
        action->setShortcut(QKeySequence(QString::fromLatin1(sequence)));
        // The context is limited to the menu itself, so the action shows its key but does not
        // compete with the QShortcut for the same sequence. With both active in the window, Qt
        // would report the key as ambiguous and activated would not fire.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // Fills in the undo and redo texts and states for the first time; the history_changed hook
    // repeats this later.
    refresh_history();
    // Entries are matched by their visible text. Renaming one in build_header() therefore means
    // renaming it in the table above too, or its key silently disappears from the menu; the key
    // itself still works.
    for (QAction* a : menu_->actions())
        for (auto [text, sequence] : shown)
            if (menu_entry_text(a) == QString::fromUtf8(text)) {
                a->setShortcut(QKeySequence(QString::fromLatin1(sequence)));
                a->setShortcutContext(Qt::WidgetShortcut);
            }
}

// Gives the pointer's place in canvas units, or nothing when it is outside the drawing. The test
// is made in widget pixels, before the scroll position and the zoom come into play through the
// canvas.
std::optional<std::pair<double, double>> MainWindow::pointer_on_canvas() const {
    const QPoint at = canvas_widget_->mapFromGlobal(QCursor::pos());
    if (!canvas_widget_->rect().contains(at)) return std::nullopt;
    return std::pair{tool_->canvas.canvasx(at.x()), tool_->canvas.canvasy(at.y())};
}

// Gives the text as the user sees it: "Datei ö&ffnen" becomes "Datei öffnen", and "A && &B"
// becomes "A & B". The doubled sign is parked as a control character, since removing the single
// signs at once would take both halves of it too.
QString menu_entry_text(const QAction* action) {
    QString text = action->text();
    // "&&" stands for a shown "&"; a single "&" marks the mnemonic.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

void MainWindow::focus_search() {
    tool_->reset_armed_element_insert();
    search_entry_->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected, so typing replaces it.
    search_entry_->selectAll();
}

void MainWindow::show_main_menu_popup() {
    // The menu's corner is the button's lower left corner, in screen coordinates as popup()
    // expects.
    menu_->popup(menu_button_->mapToGlobal(QPoint(0, menu_button_->height())));
}

// Lays out the palette column at a fixed width and, beside it, a splitter with the drawing, the
// figures and the comparison. It also ties the scrollbars to the canvas in one direction;
// refresh_scrollbars() is the other.
void MainWindow::build_main_area(QVBoxLayout* root) {
    auto* main = new QWidget;
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    element_frame_outer_ = new QScrollArea;
    element_frame_outer_->setObjectName("element_frame_outer");
    element_frame_outer_->setFixedWidth(240);
    element_frame_outer_->setFrameShape(QFrame::NoFrame);
    element_frame_outer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    element_frame_outer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(element_frame_outer_);
    palette_ = build_element_column(element_frame_outer_, *tool_);
    palette_->setAccessibleName(QStringLiteral("Elemente-Palette"));
    element_frame_outer_->verticalScrollBar()->setAccessibleName(QStringLiteral("Palette blättern"));

    auto* area = new QWidget;
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    canvas_widget_ = new CanvasWidget(*tool_);
    canvas_widget_->setObjectName("canvas");
    grid->addWidget(canvas_widget_, 0, 0);
    vbar_ = new QScrollBar(Qt::Vertical);
    vbar_->setAccessibleName(QStringLiteral("Zeichenfläche senkrecht blättern"));
    // Spans both rows, so the vertical bar reaches down beside the horizontal one.
    grid->addWidget(vbar_, 0, 1, 2, 1);
    hbar_ = new QScrollBar(Qt::Horizontal);
    hbar_->setAccessibleName(QStringLiteral("Zeichenfläche waagerecht blättern"));
    grid->addWidget(hbar_, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    // The figures beside the drawing, the user's width kept while it runs.
    auto* beside = new QSplitter(Qt::Horizontal);
    beside->setObjectName("drawing_and_panel");
    beside->setChildrenCollapsible(false);
    beside->addWidget(area);
    metrics_panel_ = new MetricsPanel(*tool_);
    // Hidden at first; the constructor shows it through the menu action if the settings say so.
    metrics_panel_->setVisible(false);
    beside->addWidget(metrics_panel_);
    // The comparison beside it, shown while one runs.
    comparison_panel_ = new ComparisonPanel(*tool_);
    beside->addWidget(comparison_panel_);
    // Only the drawing has a stretch factor above 0: when the window grows, it gets the new width
    // and the panels keep theirs.
    beside->setStretchFactor(0, 1);
    beside->setStretchFactor(1, 0);
    beside->setStretchFactor(2, 0);
    beside->setSizes({1200, 460, 400});
    row->addWidget(beside, 1);
    root->addWidget(main, 1);
    // The marks are the panel's, painted over the drawing and never part of it.
    canvas_widget_->paint_overlay = [this](QPainter& p, const QRectF& visible) { comparison_panel_->paint_marks(p, visible); };
    // The marks are not canvas items, so a change in them does not come through the canvas
    // callbacks; the widget has to be told to repaint.
    connect(comparison_panel_, &ComparisonPanel::marks_changed, canvas_widget_, [this] { canvas_widget_->update(); });
    connect(canvas_widget_, &CanvasWidget::escape_pressed, this, [this](bool ended_gesture) {
        // An Escape that broke off a gesture leaves the comparison running; it takes another press
        // to end that.
        if (!ended_gesture) comparison_panel_->end();
    });

    // Scrollbar values are canvas units; the core speaks in fractions.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        // Skips the values that refresh_scrollbars() sets itself; only the user's movements go on
        // to the canvas.
        if (updating_bars_) return;
        const Rect& r = tool_->canvas.scroll_region();
        // In a region from -500 to 1500 the bar value 0 gives (0 + 500) / 2000 = 0.25. The
        // region's start has to be taken off, because it can be negative. An empty region is
        // skipped, which avoids a division by zero.
        if (r.height() > 0) tool_->canvas.yview_moveto((v - r.y1) / r.height());
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (updating_bars_) return;
        const Rect& r = tool_->canvas.scroll_region();
        // Sideways scrolling goes through the tool and not straight to the canvas, unlike the
        // vertical bar.
        if (r.width() > 0) tool_->on_canvas_xscroll_moveto((v - r.x1) / r.width());
    });
}

void MainWindow::refresh_scrollbars() {
    if (!hbar_) return;
    // setRange() and setValue() fire valueChanged when they alter the value. Without this flag the
    // rounded value would be sent back to the canvas and shift the view, which would call this
    // method again.
    updating_bars_ = true;
    const Canvas& c = tool_->canvas;
    const Rect& r = c.scroll_region();
    // The range ends where the viewport's far edge meets the region's: -500 to 1500 with 800 in
    // view gives -500 to 700. If the region is narrower than the view, the end equals the start
    // and the bar cannot move.
    hbar_->setRange(int(r.x1), int(std::max(r.x1, r.x2 - c.viewport_width())));
    hbar_->setPageStep(int(c.viewport_width()));
    // A tenth of the view, but at least 1: a view under 10 units would otherwise give a step of 0.
    hbar_->setSingleStep(std::max(1, int(c.viewport_width() / 10)));
    hbar_->setValue(int(std::lround(c.view_x())));
    vbar_->setRange(int(r.y1), int(std::max(r.y1, r.y2 - c.viewport_height())));
    vbar_->setPageStep(int(c.viewport_height()));
    vbar_->setSingleStep(std::max(1, int(c.viewport_height() / 10)));
    vbar_->setValue(int(std::lround(c.view_y())));
    updating_bars_ = false;
    canvas_widget_->update();
}

void MainWindow::show_line_balance() {
    if (!line_balance_) {
        // Made on first use and then kept. It is placed only this once, so when it is opened again
        // it stays where the user moved it. This window is its parent and deletes it.
        line_balance_ = new LineBalanceWindow(*tool_, this);
        const QPoint corner = frameGeometry().topLeft() + QPoint(60, 60);
        place_dialog(*line_balance_, corner.x(), corner.y(), platform_);
    }
    line_balance_->show();
    line_balance_->raise();
    line_balance_->activateWindow();
}

// Shared by the menu entry and Ctrl+N, so both tell the recovery. Before start_recovery() has run
// there is none, and the tool is called directly.
void MainWindow::new_diagram() {
    // Through the recovery, which then knows the new diagram is not unsaved.
    if (recovery_) recovery_->new_diagram();
    else tool_->new_valuestream();
}

// Starts recovery in a fixed order: the offer first, then the hooks, then clock and timer. Wants
// calling once, after the constructor.
void MainWindow::start_recovery() {
    constexpr int poll_ms = 1000;
    recovery_ = std::make_unique<Recovery>(*tool_, default_recovery_folder(), new_instance_id(),
                                           autosave_seconds_from_environment(), poll_ms);
    // The clock is not running yet, so history changes made by a restored diagram do not tick the
    // recovery, and no poll comes in while the user is answering.
    recovery_->offer_at_start();
    // The prompts of close, open and new ask exactly while the mark shows.
    tool_->hooks.has_unsaved_changes = [this] {
        // Without recovery nobody knows the state, so the diagram counts as unsaved and the user
        // is asked.
        if (!recovery_) return true;
        // Ticks now and not at the next poll: an edit made within the last second would otherwise
        // be missed by the prompt.
        recovery_->tick(recovery_clock_.isValid() ? recovery_clock_.elapsed() : 0);
        refresh_labels();
        return unsaved_mark();
    };
    // A save or an open takes the mark away at once, not at the next poll.
    tool_->hooks.file_used = [this, used = tool_->hooks.file_used](const std::string& path) {
        // The hook set earlier was moved into this one's capture and still runs first; replacing
        // it alone would have dropped its work.
        if (used) used(path);
        refresh_labels();
    };
    refresh_labels();
    recovery_timer_ = new QTimer(this);
    recovery_clock_.start();
    connect(recovery_timer_, &QTimer::timeout, this, [this] {
        // The labels are set again only when the tick reports true, not once a second.
        if (recovery_->tick(recovery_clock_.elapsed())) refresh_labels();
        metrics_panel_->refresh_if_changed();
    });
    recovery_timer_->start(poll_ms);
}

// Called after a change in the history. It sets the texts and states of undo and redo, then ticks
// the recovery if its clock runs, and sets the labels last, because the mark depends on that tick.
void MainWindow::refresh_history() {
    // The mnemonics stay when the entries name their step.
    undo_action_->setText(QStringLiteral("&") + QString::fromStdString(tool_->undo_menu_text()));
    undo_action_->setEnabled(tool_->history.can_undo());
    redo_action_->setText(QStringLiteral("&") + QString::fromStdString(tool_->redo_menu_text()));
    redo_action_->setEnabled(tool_->history.can_redo());
    // Undoing back to the saved diagram takes the mark away at once.
    if (recovery_ && recovery_clock_.isValid()) recovery_->tick(recovery_clock_.elapsed());
    refresh_labels();
}

bool MainWindow::unsaved_mark() const {
    // A diagram with an empty file label shows no mark, even if recovery holds it as unsaved; the
    // close, open and new prompts follow the same rule through the has_unsaved_changes hook.
    return recovery_ && recovery_->unsaved() && !tool_->shell.label_file.empty();
}

void MainWindow::refresh_labels() {
    label_file_->setText(QString::fromStdString(tool_->shell.label_file) + (unsaved_mark() ? QStringLiteral(" *") : QString()));
    zoom_label_->setText(QString::fromStdString(tool_->shell.zoom_label));
    // Without recovery the warning stays hidden: it stands for snapshots that fail, not for
    // recovery that has not started.
    recovery_off_label_->setVisible(recovery_ && recovery_->off());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { accept_file_drag(*event); }

void MainWindow::dropEvent(QDropEvent* event) { drop_files(*tool_, *event, *this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // The question is already answered here: the destroy_window hook set the flag and called
    // close(). The recovery data is discarded because the window is closing in the regular way.
    if (allow_close_) {
        if (recovery_) recovery_->discard();
        save_window_placement(*this);
        event->accept();
        return;
    }
    // The prompt runs inside this event; Qt ignores a nested close(), so the
    // answer decides this event instead.
    in_close_event_ = true;
    // The tool asks the user if needed and calls the destroy_window hook when the window may go.
    // in_close_event_ keeps that hook from calling close() again, so only allow_close_ changes.
    tool_->on_close();
    in_close_event_ = false;
    if (allow_close_) {
        if (recovery_) recovery_->discard();
        save_window_placement(*this);
        event->accept();
    } else {
        // The hook was not called, so the window stays open, with the recovery data and the saved
        // placement untouched.
        event->ignore();
    }
}

}  // namespace quom
