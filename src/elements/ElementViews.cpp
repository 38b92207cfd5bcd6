/*
 * Keeps two maps in step: each frame's canvas items by frame id, and for each of those items the
 * frame it belongs to, so that a hit test needs a single lookup.
 */
#include "elements/ElementViews.h"

namespace quom {

const FrameView* ElementViews::frame(int id) const {
    const auto it = frames_.find(id);
    return it == frames_.end() ? nullptr : &it->second;
}

void ElementViews::add_frame(int id, FrameView view) {
    const ElementRef ref{ElementKind::Frame, id};
    for (ItemId item : {view.rect, view.label_box, view.text}) owner_[item] = ref;
    // The handles are read before the view is moved into the map below, which empties them.
    for (ItemId item : view.handles) owner_[item] = ref;
    frames_.insert_or_assign(id, std::move(view));
}

std::optional<FrameView> ElementViews::remove_frame(int id) {
    const auto it = frames_.find(id);
    if (it == frames_.end()) return std::nullopt;
    // Moved out before the erase destroys it: its item ids still drive the clean-up below.
    FrameView view = std::move(it->second);
    frames_.erase(it);
    for (ItemId item : {view.rect, view.label_box, view.text}) owner_.erase(item);
    for (ItemId item : view.handles) owner_.erase(item);
    return view;
}

std::optional<ElementRef> ElementViews::element_of(ItemId item) const {
    const auto it = owner_.find(item);
    return it == owner_.end() ? std::nullopt : std::optional<ElementRef>(it->second);
}

}  // namespace quom
