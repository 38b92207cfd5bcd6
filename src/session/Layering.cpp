#include "session/ValueStreamTool.h"

namespace quom {

const std::vector<std::string>& layering_order_tags() {
    static const std::vector<std::string> order = {
        "swimlane_topline", "box", "rhomb", "rhomb_label", "frame_square", "frame_box",
        "frame_text", "frame_handle", "meander_alignment_guide", "meander_sum", "meander",
        "connection_line", "connection_arrow", "connection_dot", "connection_mid",
        "connection_symbol", "connection_port", "connection_label", "knotenpunkt",
        "schrittmacher", "zeitspreizung", "wartezeit", "engpass", "prioritaet", "box_port",
        "swimlane_rect", "swimlane_textimage", "swimlane_handle"};
    return order;
}

void ValueStreamTool::ensure_layering_order() {
    // The canvas turns the tag-by-tag raises into one rank sort, done lazily
    // when the stack is next read, so calling this after every update is cheap.
    canvas.apply_layering();
}

}  // namespace quom
