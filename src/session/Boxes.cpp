#include "canvas/Fonts.h"
#include "document/DocumentParts.h"
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <utility>

namespace quom {

std::string box_type_tag(const std::string& box_type) {
    // Type keys from files are outside input: only known keys become tags.
    return find_box_type(box_type) ? box_type : "unbekannter_typ";
}

BoxId ValueStreamTool::build_rect_box(BoxId id, const std::string& box_type, double log_x, double log_y) {
    const BoxTypeInfo* info = find_box_type(box_type);
    const double width = info && info->width > 0 ? info->width : BOX_DEFAULT_WIDTH;
    const std::string fill = info && info->width > 0 ? info->color : "#ffffff";
    const double z = world.zoom_level;
    const double x = log_x * z, y = log_y * z, w = width * z, h = BOX_DEFAULT_HEIGHT * z;

    const std::string tag = "box_" + std::to_string(raw(id));
    const std::string type_tag = box_type_tag(box_type);

    BoxData box;
    box.id = raw(id);
    box.type = box_type;
    BoxView v;
    v.rect = canvas.create_rectangle(x, y, x + w, y + h,
                                       {.fill = fill, .outline = COLOR_BOX_FRAME, .width = 1},
                                       {"box", tag, type_tag, "box_rect"});
    ItemOptions title;
    title.fill = COLOR_TEXT_1;
    title.font = Font{"Segoe UI", small_text_size(z), false, true};
    title.anchor = Anchor::NW;
    v.title = canvas.create_text(x + static_cast<int>(10 * z), y - static_cast<int>(15 * z), title,
                                 {"box", tag, type_tag, "box_title"});
    box.log_x = log_x;
    box.log_y = log_y;
    box.log_width = width;
    box.log_height = BOX_DEFAULT_HEIGHT;
    for (int i = 0; i < 4; ++i) {
        const auto [px, py] = *port_position(box, i);
        ItemId port = canvas.create_polygon(as_vector(diamond(px * z, py * z, HANDLE_SIZE * z)),
                                            {.fill = COLOR_PORTS, .outline = COLOR_PORTS},
                                            {"box", tag, type_tag, "box_port"});
        v.ports.push_back(port);
    }
    editor.add(std::move(box));
    views.add_box(id, std::move(v));
    return id;
}

void ValueStreamTool::create_box(const std::string& box_type, double canvas_x, double canvas_y) {
    if (is_circlebox_type(box_type)) {
        create_circlebox(box_type, canvas_x, canvas_y);
        return;
    }
    const BoxId id{reg.next_box_id++};
    const BoxId key = build_rect_box(id, box_type, snap_to_grid(canvas_x), snap_to_grid(canvas_y));
    BoxData& box = *editor.box(key);
    box.field_values = placeholder_field_values(fields, box_type);
    box.data = build_legacy_data_from_field_values(fields, box_type, box.field_values);
    qCDebug(lcElements).noquote() << "Box erstellt:" << qs(box_type) << "(ID=" << raw(id) << ")";

    layout_box_fields(key);
    update_box_canvas_geometry(key);
    if (is_note(box_kind(box_type))) auto_create_boxconnector_for_new_box(key);
}

namespace {

// The fonts of a box's fields at one level.
struct FieldFonts {
    Font label, first, other;
};

FieldFonts field_fonts(bool heading, int normal, int small) {
    return {Font{"Segoe UI", small, false, false},
            heading ? Font{"Segoe UI", 2 * normal, true, false} : Font{"Segoe UI", normal, true, false},
            heading ? Font{"Segoe UI", normal, true, false} : Font{"Segoe UI", normal, false, false}};
}

// Walks the fields a box shows, laid out from its top `Y` at zoom `z` with
// these text sizes, calling place(label_y, value_y, first, value, fonts) for
// each, and returns the height the texts need. The document's height and
// the drawing at every level come from this one walk, so they cannot drift
// apart.
template <class Place>
double walk_box_fields(const FieldsState& fields, const BoxData& box, const MergedFieldDefinitionList& defs,
                       double Y, double W, double z, int normal, int small, Place&& place) {
    const int pad = static_cast<int>(10 * z);
    const int bottom_pad = static_cast<int>(10 * z);
    const int spacing = static_cast<int>(4 * z);
    const int min_block = static_cast<int>(20 * z);
    const FieldFonts fonts = field_fonts(box_kind(box.type) == BoxKind::Headline, normal, small);
    const std::string no_value;
    double current_y = Y + 8 * z;
    double lowest = current_y;
    for (size_t i = 0; i < defs.size(); ++i) {
        const auto& def = defs[i];
        const std::string* value = box.field_values.get(def.field_id);
        if (!value) value = box.data.get(def.field_name);
        if (!value) value = &no_value;
        const bool first = i == 0;
        if (!is_field_shown_in_box(field_visibility_rule(fields, box.type, def.field_id), is_field_value_empty(*value),
                                   first))
            continue;
        const double value_y = current_y + normal;
        const Font& value_font = first ? fonts.first : fonts.other;
        place(def, current_y, value_y, first, *value, fonts.label, value_font, W - 2 * pad);
        const double height = layout_text(*value, value_font, W - 2 * pad).height;
        const double block_height = std::max<double>(min_block, height);
        current_y = value_y + block_height + spacing;
        lowest = std::max(lowest, value_y + height);
    }
    return std::max(lowest + bottom_pad - Y, BOX_DEFAULT_HEIGHT * z);
}

}  // namespace

void ValueStreamTool::layout_box_fields(BoxId box_id) {
    const Canvas::Quiet quiet(canvas);  // reads only the texts it places
    // Read: taking the box for writing would count as a change at every zoom step.
    const BoxData* box = model.find_box(box_id);
    BoxView* shown = box ? views.box(box_id) : nullptr;
    if (!shown) return;
    const ElementRef element = element_ref(box_id);
    // The drawn field items are reused where possible: recreating them on
    // every drag step would re-sort the whole stack each time.
    std::vector<std::pair<ItemId, ItemId>>& reusable = box_field_items_scratch_;
    reusable.assign(shown->field_items.begin(), shown->field_items.end());
    shown->field_items.clear();
    size_t reused = 0;
    auto release_unused = [&] {
        for (size_t i = reused; i < reusable.size(); ++i)
            for (ItemId item : {reusable[i].first, reusable[i].second}) {
                canvas.delete_item(item);
                views.forget_item(item);
            }
    };

    // Read in place: the walk below changes neither the definitions nor the rules.
    const MergedFieldDefinitionList* listed = fields.box_field_definitions.get(box->type);
    if (box->field_values.empty())
        editor.box(box_id)->field_values = build_field_values_from_legacy_data(fields, box->type, box->data);
    const double z = world.zoom_level;
    // Where the document puts them, whatever the texts: the ends docked on
    // them are put there too.
    auto place_ports = [&] {
        for (size_t i = 0; i < shown->ports.size() && i < 4; ++i) {
            const auto [px, py] = *port_position(*box, static_cast<int>(i));
            canvas.set_coords(shown->ports[i], diamond(px * z, py * z, HANDLE_SIZE * z));
        }
    };
    if (!listed || listed->empty()) {
        release_unused();
        place_ports();
        return;
    }
    const MergedFieldDefinitionList& defs = *listed;
    auto measure_only = [](auto&&...) {};

    // The document holds the height the texts need at 100 %; other levels
    // draw the box at that height times the zoom and fit the texts into it.
    // At 100 % the drawing's own walk gives that height, so it is not walked twice.
    const bool at_100 = z == 1.0;
    if (!at_100)
        editor.set_height(element, walk_box_fields(fields, *box, defs, box->log_y, box->log_width, 1.0,
                                                   normal_text_size(1.0), small_text_size(1.0), measure_only));

    const double X = box->log_x * z, Y = box->log_y * z, W = box->log_width * z;
    const double fixed_height = box->log_height * z;  // levels other than 100 %
    // Text sizes are whole points, so at some levels the texts need more than
    // the box: they are set a point smaller until they fit.
    int normal = normal_text_size(z), small = small_text_size(z);
    while (!at_100 && normal > 3 &&
           walk_box_fields(fields, *box, defs, Y, W, z, normal, small, measure_only) > fixed_height + 1e-9) {
        --normal;
        small = std::max(3, small - 1);
    }
    const int pad = static_cast<int>(10 * z);
    // The same for every field item of the box: made once, at the first new item.
    std::vector<std::string> field_tags;
    auto tags_for = [&]() -> const std::vector<std::string>& {
        if (field_tags.empty()) {
            const std::string id = std::to_string(raw(box_id));
            field_tags = {"box", "box_" + id, "rect_id=" + std::to_string(shown->rect), "box_id=" + id, "field_items"};
        }
        return field_tags;
    };
    std::string& first_label = box_label_scratch_;
    const double needed = walk_box_fields(fields, *box, defs, Y, W, z, normal, small,
                    [&](const MergedFieldDefinition& def, double label_y, double value_y, bool first,
                        const std::string& value, const Font& label_font, const Font& value_font, double wrap) {
        std::string_view label_text = def.field_name;
        if (first) {
            first_label.assign(def.field_name).append("  (ID=").append(std::to_string(raw(box_id))).append(")");
            label_text = first_label;
        }
        const Canvas::TextLook label{
            .text = label_text, .fill = COLOR_TEXT_2, .anchor = Anchor::NW, .font = label_font};
        const Canvas::TextLook text{
            .text = value, .fill = COLOR_TEXT_1, .anchor = Anchor::NW, .font = value_font, .wrap_width = wrap};
        // Reused items keep their tags, which are the same for every field of the box.
        auto place = [&](std::optional<ItemId> old, double x, double y, const Canvas::TextLook& look) {
            if (old && canvas.exists(*old)) {
                canvas.place_text(*old, x, y, look);
                return *old;
            }
            const ItemId created = canvas.create_text(x, y, look.options(), tags_for());
            views.replace_item(0, created, element);
            return created;
        };
        const bool reuse = reused < reusable.size();
        const ItemId label_id =
            place(reuse ? std::optional(reusable[reused].first) : std::nullopt, X + pad, label_y, label);
        const ItemId value_id =
            place(reuse ? std::optional(reusable[reused].second) : std::nullopt, X + pad, value_y, text);
        if (reuse) ++reused;
        shown->field_items.emplace_back(label_id, value_id);
    });

    if (at_100) editor.set_height(element, needed);
    const double H = at_100 ? needed : fixed_height;
    release_unused();
    canvas.set_coords(shown->rect, {X, Y, X + W, Y + H});
    place_ports();
}

void ValueStreamTool::update_box_canvas_geometry(BoxId box_id, bool fields_laid_out) {
    const DrawingElement drawing(*this, element_ref(box_id));
    const BoxData* box = model.find_box(box_id);
    if (!box) return;
    if (is_circlebox_type(box->type)) {
        update_circlebox_canvas_geometry(box_id);
        return;
    }
    const double z = world.zoom_level;
    const double X = box->log_x * z, Y = box->log_y * z;
    const BoxView* shown = views.box(box_id);
    if (!shown) return;
    canvas.set_coords(shown->rect, {X, Y, X + box->log_width * z, Y + box->log_height * z});
    canvas.set_coords(shown->title, {X + static_cast<int>(10 * z), Y - static_cast<int>(15 * z)});
    canvas.set_font(shown->title, Font{"Segoe UI", small_text_size(z), false, true});
    if (!fields_laid_out) layout_box_fields(box_id);
    ensure_layering_order();
    rebuild_box_fixation_points(box_id);
    forget_stale_fixation_occupants("box", raw(box_id), &shown->fixation_cache);
}

const BoxView* ValueStreamTool::box_view(BoxId id) const { return views.box(id); }

BoxView* ValueStreamTool::box_view(BoxId id) { return views.box(id); }

std::optional<BoxId> ValueStreamTool::box_of_item(ItemId item) const {
    const std::optional<BoxId> id = views.box_of(item);
    return id && model.contains(*id) ? id : std::nullopt;
}

}  // namespace quom
