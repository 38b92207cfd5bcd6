#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace quom {

// The canvas items that show a frame.
struct FrameView {
    ItemId rect = 0;              // the outline; the frame's core item, which selection holds
    ItemId label_box = 0;         // the bar behind the title
    ItemId text = 0;              // the title
    std::vector<ItemId> handles;  // tl, tr, bl, br
};

// The drawing's side of the elements: which canvas items show which element,
// kept apart from the records so that a record is plain data keyed by its
// persistent id. (Boxes, connectors and the area kinds other than frames
// still keep their items in their records.)
class ElementViews {
public:
    const FrameView* frame(int id) const;
    void add_frame(int id, FrameView view);
    // The items of a removed frame, for deleting them; none when unknown.
    std::optional<FrameView> remove_frame(int id);

    // The element an item shows, as a hit test answers.
    std::optional<ElementRef> element_of(ItemId item) const;

private:
    std::unordered_map<int, FrameView> frames_;
    std::unordered_map<ItemId, ElementRef> owner_;
};

}  // namespace quom
