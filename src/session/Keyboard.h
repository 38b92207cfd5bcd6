#pragma once

#include "canvas/Canvas.h"
#include "session/ContextMenus.h"

#include <optional>
#include <string>
#include <vector>

// What the keyboard does on the drawing area and in the palette, for users
// without a pointer (and for assistive tools, which see the same elements).
// Everything here calls the operations a click, a double click or a right
// click would call, so a key and the pointer never differ in their effect.
namespace quom {

class ValueStreamTool;

// Every element in the order a saved file lists them: boxes, rhombs,
// connectors, frames, swimlanes, meanders, sum boxes, each in its order.
std::vector<ElementKey> elements_in_file_order(const ValueStreamTool& tool);

// The item that stands for the element (the one selection holds); none when
// the element is gone.
std::optional<ItemId> main_item_of(const ValueStreamTool& tool, const ElementKey& element);

// Where the element stands on the drawing area, in canvas units.
std::optional<Rect> element_canvas_box(const ValueStreamTool& tool, const ElementKey& element);

// The element the keys act on: the first selected one in file order.
std::optional<ElementKey> keyboard_element(const ValueStreamTool& tool);

// Makes this element the whole selection, as a click on it would.
void select_element(ValueStreamTool& tool, const ElementKey& element);

// Tab and Shift+Tab: the next (previous) element in file order becomes the
// selection and is scrolled into view; the first (last) one when nothing is
// selected. Past the last (first) one the selection is emptied and nothing
// is returned: the key then leaves the drawing area, so it never traps the
// keyboard there.
std::optional<ElementKey> select_next_element(ValueStreamTool& tool, bool backwards);

// Scrolls the view so that the element stands in it (centred when it did not).
void scroll_element_into_view(ValueStreamTool& tool, const ElementKey& element);

// Enter or Space on a palette entry: its element placed at the centre of the
// view (as a click there would place it, one undo step) and selected.
std::optional<ElementKey> insert_palette_element_at_view_centre(ValueStreamTool& tool, int button);

// Enter on a selection: the dialog a double click on the element opens, at
// the given screen position. False when nothing is selected.
bool open_dialog_of_selection(ValueStreamTool& tool, double screen_x, double screen_y);

// The Menu key and Shift+F10: the context menu of the selected element at a
// screen position; the menu's name, none when nothing is selected.
std::optional<std::string> open_context_menu_of_selection(ValueStreamTool& tool, double screen_x, double screen_y);

// How assistive tools name an element: its kind and its main text,
// e.g. "Produktion: Montage"; the kind alone while the text is empty.
std::string element_accessible_name(const ValueStreamTool& tool, const ElementKey& element);

}  // namespace quom
