#pragma once

#include <string>
#include <vector>

namespace quom {

// Fixed look of a box type: display name, fill colour and width in logical
// units (0 for the round types, which are drawn as circleboxes).
struct BoxTypeInfo {
    const char* key;
    const char* display_name;
    const char* color;
    double width;
};

// The fifteen box types in table order.
const std::vector<BoxTypeInfo>& box_types();
const BoxTypeInfo* find_box_type(const std::string& key);
bool is_circlebox_type(const std::string& key);
// The five marker stamps; the node is a circlebox but no marker.
bool is_marker_type(const std::string& key);
// Letter and fill colour of a circlebox type: none and grey for a node or
// an unknown type. Created and reopened circleboxes look the same.
struct CircleboxLook {
    const char* letter;
    const char* fill;
};
CircleboxLook circlebox_look(const std::string& type);
// The type as a role tag: known keys only, so a file cannot smuggle in a tag.
std::string box_type_tag(const std::string& box_type);
std::string box_type_display_name(const std::string& key);

// Text sizes at a zoom level: normal max(3, trunc(10z)), small max(3, trunc(7z)).
int normal_text_size(double zoom);
int small_text_size(double zoom);

}  // namespace quom
