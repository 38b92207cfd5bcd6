#pragma once

#include "document/Document.h"

#include <string>
#include <vector>

// The element kinds a right click, a duplicate or a delete acts on, and the
// eight context menus as the shell builds them.
namespace quom {

class ValueStreamTool;

// One element by its kind and persistent id, as the context menu, the
// selection and delete name it.
struct ElementKey {
    ElementKind kind = ElementKind::Box;
    long long key = 0;
    bool operator==(const ElementKey&) const = default;
    auto operator<=>(const ElementKey&) const = default;
};

// An entry of a context menu; an entry without text is a separator.
struct ContextMenuEntry {
    const char* text = nullptr;
    void (ValueStreamTool::*operation)() = nullptr;
};

struct ContextMenuDef {
    const char* name;  // "box_menu", "circlebox_menu", ...
    std::vector<ContextMenuEntry> entries;
};

// The menu of a right click on empty drawing area: only "Einfügen".
inline constexpr const char* CANVAS_MENU_NAME = "canvas_menu";

// The eight menus in a fixed order: box, circlebox, rhomb, connector, frame,
// swimlane, meander, meander sum.
const std::vector<ContextMenuDef>& context_menus();

// The name of the menu that acts on `element` ("box_menu", ...).
std::string context_menu_name(const Document& d, const ElementKey& element);

}  // namespace quom
