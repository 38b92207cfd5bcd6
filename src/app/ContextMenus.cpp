/*
 * Builds the context menus as children of one widget and ties their entries to operations of the
 * tool. The element menus follow the definitions from context_menus(), the canvas menu offers
 * pasting alone, and both get their clipboard entries from one helper. The tool opens a menu by
 * name through a hook, so the object names set here must match the names it passes.
 */
#include "app/ContextMenus.h"

#include "session/ContextMenus.h"
#include "session/ValueStreamTool.h"

#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace quom {

namespace {

// "Kopieren", "Ausschneiden" (for an element) and "Einfügen", keys shown:
// the keys themselves are the main window's.
void add_clipboard_entries(ValueStreamTool& tool, QMenu& menu, QWidget* parent, bool for_element) {
    auto add = [&](const char* text, const char* keys, auto fn) {
        QAction* a = menu.addAction(QString::fromUtf8(text), parent, fn);
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        // Widget scope keeps these displayed keys from competing with the main window's own
        // shortcuts, which would make them ambiguous.
        a->setShortcutContext(Qt::WidgetShortcut);
    };
    if (for_element) {
        add("Kopieren", "Ctrl+C", [&tool] { tool.context_copy(); });
        add("Ausschneiden", "Ctrl+X", [&tool] { tool.context_cut(); });
    }
    add("Einfügen", "Ctrl+V", [&tool] { tool.context_paste(); });
}

}  // namespace

void install_context_menus(ValueStreamTool& tool, QWidget* parent) {
    for (const ContextMenuDef& def : context_menus()) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(def.name));
        menu->setTearOffEnabled(false);
        for (const ContextMenuEntry& entry : def.entries) {
            if (!entry.text) {
                menu->addSeparator();
                continue;
            }
            // The entry is copied into the lambda, since it runs long after the loop has ended.
            menu->addAction(QString::fromUtf8(entry.text), parent, [&tool, entry] { tool.run_context_entry(entry); });
        }
        menu->addSeparator();
        add_clipboard_entries(tool, *menu, parent, true);
    }
    auto* canvas_menu = new QMenu(parent);
    canvas_menu->setObjectName(QString::fromLatin1(CANVAS_MENU_NAME));
    canvas_menu->setTearOffEnabled(false);
    add_clipboard_entries(tool, *canvas_menu, parent, false);
    // A name that no direct child menu carries opens nothing.
    tool.hooks.popup_context_menu = [parent](const std::string& name, double screen_x, double screen_y) {
        if (auto* menu = parent->findChild<QMenu*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly))
            menu->popup(QPoint(static_cast<int>(screen_x), static_cast<int>(screen_y)));
    };
}

}  // namespace quom
