/*
 * Derives from single element records what others need to show, order or attach to them: a label,
 * the rank of a kind in files, and the points where connectors dock and markers are fixed. All
 * points are in logical units with y growing downwards, and an unknown port index or key gives
 * nullopt instead of a fallback point. The connector overloads work out the middle between both
 * ends and pass it to the flow functions, which also take a middle directly.
 */
#include "document/DocumentParts.h"

#include "fields/FieldDefinitions.h"

#include <cmath>
#include <unordered_map>

namespace quom {

namespace {

// The first built-in field of each box type: the box's name where the
// diagram does not order its fields otherwise.
const std::string* first_field_id(const std::string& type) {
    // Built on the first call and never changed after, so the returned pointers stay valid. Types
    // without fields are left out and yield null.
    static const std::unordered_map<std::string, std::string> firsts = [] {
        std::unordered_map<std::string, std::string> m;
        for (const auto& [t, list] : built_in_box_field_definitions())
            if (!list.empty()) m.emplace(t, list.front().field_id);
        return m;
    }();
    const auto it = firsts.find(type);
    return it == firsts.end() ? nullptr : &it->second;
}

// Trims the text and turns the placeholder into an empty string, so an unfilled field gives no
// label.
std::string shown(const std::string& text) {
    const std::string t = trim_field_text(text);
    return t == FIELD_VALUE_PLACEHOLDER ? std::string() : t;
}

constexpr double CORNER_OFFSET = 14;       // fixation points beside a corner
constexpr double SIDE_PORT_DROP = 80;      // a box's side ports below its top edge
constexpr double FLOW_POINT_GAP = 20;      // fixation points beyond a flow's circle
// Measured from the circle's edge, not from its middle.
constexpr double FLOW_PORT_ABOVE = 20, FLOW_PORT_BELOW = 50;
// A material flow's circle is drawn at this radius whatever its record says
// (only fixation points use the record's), and its ports sit beyond it.
constexpr double MATERIAL_FLOW_CIRCLE_RADIUS = 25;

}  // namespace

// Circleboxes have no label. A box shows its type's first built-in field; only when it holds no
// value for that id does the first entry of `field_values` step in. A value that is there but
// blank gives an empty label without trying others.
std::string element_label(const BoxData& x) {
    if (is_circlebox_type_key(x.type)) return {};
    if (const std::string* id = first_field_id(x.type))
        if (const std::string* v = x.field_values.get(*id)) return shown(*v);
    return x.field_values.empty() ? std::string() : shown(x.field_values.begin()->second);
}
std::string element_label(const RhombData& x) { return x.dict_rhomb_label_text; }
std::string element_label(const ConnectorData&) { return {}; }
std::string element_label(const FrameData& x) { return x.title; }
std::string element_label(const SwimlaneData& x) { return x.dict_swimlane_text; }
std::string element_label(const MeanderData& x) { return x.dict_meander_text; }
std::string element_label(const MeanderSumData& x) { return x.title; }

// Kept apart from the enum's own values, which put MeanderSum before Meander. A value outside the
// enum ranks last.
int file_order(ElementKind kind) {
    switch (kind) {
    case ElementKind::Box: return 0;
    case ElementKind::Rhomb: return 1;
    case ElementKind::Connection: return 2;
    case ElementKind::Frame: return 3;
    case ElementKind::Swimlane: return 4;
    case ElementKind::Meander: return 5;
    case ElementKind::MeanderSum: return 6;
    }
    return 7;
}

bool is_marker_type_key(const std::string& t) { return is_marker(box_kind(t)); }
bool is_circlebox_type_key(const std::string& t) { return is_circlebox(box_kind(t)); }
bool is_material_flow_type(const std::string& t) { return is_material_flow(connector_kind(t)); }
bool is_flow_type(const std::string& t) { return is_flow(connector_kind(t)); }

// The first field of that name wins; a missing field and an empty one both give an empty string.
std::string sum_field_text(const MeanderSumData& m, const char* name) {
    for (const auto& [field, text] : m.fields)
        if (field == name) return text;
    return {};
}

std::optional<std::pair<double, double>> port_position(const BoxData& b, int index) {
    if (is_circlebox_type_key(b.type)) {
        // A circlebox without a stored radius is taken as 20. Its position is the centre, so the
        // ports lie one radius away from it.
        const double r = b.log_radius_circlebox.value_or(20);
        switch (index) {
        case 0: return std::pair(b.log_x, b.log_y - r);
        case 1: return std::pair(b.log_x + r, b.log_y);
        case 2: return std::pair(b.log_x, b.log_y + r);
        case 3: return std::pair(b.log_x - r, b.log_y);
        }
        return std::nullopt;
    }
    switch (index) {
    // The side ports hang at a fixed drop whatever the height. A box at (100, 50), 120 wide and
    // 200 high, has its ports at (160, 50), (220, 130), (160, 250) and (100, 130).
    case 0: return std::pair(b.log_x + b.log_width / 2, b.log_y);
    case 1: return std::pair(b.log_x + b.log_width, b.log_y + SIDE_PORT_DROP);
    case 2: return std::pair(b.log_x + b.log_width / 2, b.log_y + b.log_height);
    case 3: return std::pair(b.log_x, b.log_y + SIDE_PORT_DROP);
    }
    return std::nullopt;
}

// Numbering starts at the left corner, not at the top as for boxes. The size is the half-diagonal
// and is used whole: centre (200, 100) with size 40 puts port 0 at (160, 100).
std::optional<std::pair<double, double>> port_position(const RhombData& r, int index) {
    const double x = r.dict_rhomb_log_x, y = r.dict_rhomb_log_y, s = r.dict_rhomb_log_size;
    switch (index) {
    case 0: return std::pair(x - s, y);
    case 1: return std::pair(x, y - s);
    case 2: return std::pair(x + s, y);
    case 3: return std::pair(x, y + s);
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> port_position(const ConnectorData& c, int index) {
    if (!is_material_flow_type(c.type)) return std::nullopt;
    return flow_port_position((c.start.log_x + c.end.log_x) / 2, (c.start.log_y + c.end.log_y) / 2, index);
}

std::optional<std::pair<double, double>> flow_port_position(double mx, double my, int index) {
    if (index < 0 || index > 1) return std::nullopt;
    // For a middle at (300, 200) the ports are at (300, 155) and (300, 275).
    return index == 0 ? std::pair(mx, my - MATERIAL_FLOW_CIRCLE_RADIUS - FLOW_PORT_ABOVE)
                      : std::pair(mx, my + MATERIAL_FLOW_CIRCLE_RADIUS + FLOW_PORT_BELOW);
}

namespace {

// Expects x1, y1 as the upper left corner. Keys must match exactly, capitals included.
std::optional<std::pair<double, double>> corner(double x1, double y1, double x2, double y2, const std::string& key) {
    if (key == "NW") return std::pair(x1, y1);
    if (key == "NE") return std::pair(x2, y1);
    if (key == "SW") return std::pair(x1, y2);
    if (key == "SE") return std::pair(x2, y2);
    return std::nullopt;
}

}  // namespace

// The points lie diagonally outside the corners: a box at (100, 50) of 120 by 200 has NW at (86,
// 36) and SE at (234, 264). Without a real width and height there are none.
std::optional<std::pair<double, double>> fixation_point(const BoxData& b, const std::string& key) {
    if (is_circlebox_type_key(b.type) || b.log_width <= 0 || b.log_height <= 0) return std::nullopt;
    const double o = CORNER_OFFSET;
    return corner(b.log_x - o, b.log_y - o, b.log_x + b.log_width + o, b.log_y + b.log_height + o, key);
}

std::optional<std::pair<double, double>> fixation_point(const RhombData& r, const std::string& key) {
    // Half the size leads to the middle of a slanted edge, and the offset goes on from there. With
    // size 40 this is 34, so NE of centre (200, 100) is (234, 66).
    const double d = r.dict_rhomb_log_size / 2 + CORNER_OFFSET;
    return corner(r.dict_rhomb_log_x - d, r.dict_rhomb_log_y - d, r.dict_rhomb_log_x + d, r.dict_rhomb_log_y + d, key);
}

std::optional<std::pair<double, double>> fixation_point(const ConnectorData& c, const std::string& key) {
    return flow_fixation_point(c, (c.start.log_x + c.end.log_x) / 2, (c.start.log_y + c.end.log_y) / 2, key);
}

std::optional<std::pair<double, double>> flow_fixation_point(const ConnectorData& c, double mx, double my,
                                                             const std::string& key) {
    if (!is_flow_type(c.type)) return std::nullopt;
    // Uses the record's own radius, unlike the ports: with 25 the points lie 45 to the left and
    // right of the middle.
    const double d = c.circle_radius_log + FLOW_POINT_GAP;
    if (key == "W") return std::pair(mx - d, my);
    if (key == "E") return std::pair(mx + d, my);
    return std::nullopt;
}

}  // namespace quom
