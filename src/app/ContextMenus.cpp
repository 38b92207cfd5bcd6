#include "app/ContextMenus.h"

#include "editing/ContextMenus.h"
#include "world/ValueStreamTool.h"

#include <QMenu>
#include <QWidget>

namespace quom {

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
            menu->addAction(QString::fromUtf8(entry.text), parent, [&tool, entry] { tool.run_context_entry(entry); });
        }
    }
    tool.hooks.popup_context_menu = [parent](const std::string& name, double screen_x, double screen_y) {
        if (auto* menu = parent->findChild<QMenu*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly))
            menu->popup(QPoint(static_cast<int>(screen_x), static_cast<int>(screen_y)));
    };
}

}  // namespace quom
