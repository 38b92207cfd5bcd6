/*
 * Draws rhombs and keeps their drawing in step with the model. build_rhomb makes the record and
 * its canvas items from given values and serves both creation by the user and loading, while
 * create_rhomb adds the defaults and a new id. Both end in update_rhomb_canvas_geometry, which
 * recomputes positions, symbol and label from the record and the current zoom.
 */
#include "document/DocumentParts.h"
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

namespace quom {

void ValueStreamTool::load_connector_symbols() { symbols.load(resource_path(platform, "Symbole")); }

QImage ValueStreamTool::get_scaled_symbol_image(const std::string& symbol_key, double target_width_px) {
    return symbols.scaled(symbol_key, target_width_px);
}

// Uses the id as given and leaves reg.next_rhomb_id alone, so the caller has to keep that counter
// ahead. Position and size are logical values, multiplied by the zoom here.
void ValueStreamTool::build_rhomb(int id, const std::string& rhomb_type, double log_x, double log_y, double log_size,
                                  const std::string& symbol_key, const std::string& label_text) {
    // This grey stays for a type that is neither material nor information, so an unknown type is
    // still drawn.
    std::string fill = "#E6E6E6";
    if (rhomb_kind(rhomb_type) == RhombKind::Material) fill = COLOR_RHOMB_MATRIAL;
    if (rhomb_kind(rhomb_type) == RhombKind::Information) fill = COLOR_RHOMB_INFORMATION;
    const double z = world.zoom_level, s = log_size * z;
    const double cx = log_x * z, cy = log_y * z;
    const int n = normal_text_size(z);
    const std::string tag = "rhomb_" + std::to_string(id);

    RhombData r;
    r.dict_rhomb_id = id;
    r.dict_rhomb_type = rhomb_type;
    r.dict_rhomb_log_x = log_x;
    r.dict_rhomb_log_y = log_y;
    r.dict_rhomb_log_size = log_size;
    r.dict_rhomb_symbol_key = symbol_key;
    r.dict_rhomb_label_text = label_text;

    RhombView v;
    v.poly = canvas.create_polygon(as_vector(diamond(cx, cy, s)), {.fill = fill, .outline = COLOR_BOX_FRAME, .width = 1},
                                   {"rhomb", tag});
    // The item's number exists only once it is created, so this tag cannot be part of the list
    // above.
    canvas.add_tag(v.poly, "rhomb_poly_id=" + std::to_string(v.poly));
    for (int i = 0; i < 4; ++i) {
        // Reads the position from the record, which is why the record is filled before anything is
        // drawn.
        const auto [px_log, py_log] = *port_position(r, i);
        const double px = px_log * z, py = py_log * z;
        ItemId port = canvas.create_polygon(as_vector(diamond(px, py, HANDLE_SIZE * z)), {.fill = COLOR_PORTS, .outline = COLOR_PORTS},
                                            {"rhomb", tag, "rhomb_port", "connection_port"});
        v.ports.push_back(port);
    }
    // Made without a picture; the geometry update at the end supplies it.
    v.symbol = canvas.create_image(cx, cy, {.anchor = Anchor::Center}, {"rhomb", tag, "rhomb_symbol"});
    ItemOptions label;
    label.text = label_text;
    label.fill = COLOR_TEXT_2;
    label.font = Font{"Segoe UI", n, false, false};
    label.anchor = Anchor::Center;
    v.label = canvas.create_text(cx, cy + s + 4 * z + n, label, {"rhomb", tag, "rhomb_label"});

    // Each raise puts its item on top, so the ports end up above the area, symbol and label.
    canvas.raise(v.poly);
    canvas.raise(v.symbol);
    canvas.raise(v.label);
    for (ItemId p : v.ports) canvas.raise(p);
    // Record and view must both be stored before the update below, which looks them up by id and
    // returns without drawing if either is missing.
    editor.add(std::move(r));
    views.add_rhomb(id, std::move(v));
    ensure_layering_order();
    update_rhomb_canvas_geometry(id);
}

int ValueStreamTool::create_rhomb(const std::string& rhomb_type, double canvas_x, double canvas_y) {
    const std::string symbol_key = rhomb_kind(rhomb_type) == RhombKind::Information ? "unklar_gelb" : "unklar_blau";
    const double log_x = snap_to_grid(canvas_x), log_y = snap_to_grid(canvas_y);
    const int id = reg.next_rhomb_id++;
    build_rhomb(id, rhomb_type, log_x, log_y, 2 * GRID_SIZE, symbol_key, "Name/Menge");
    qCDebug(lcElements).noquote() << "Raute erstellt:" << qs(rhomb_type) << "(ID=" << id << ")";
    return id;
}

void ValueStreamTool::update_rhomb_canvas_geometry(int rhomb_id) {
    const DrawingElement drawing(*this, ElementRef{ElementKind::Rhomb, rhomb_id});
    const RhombData* r = model.find_rhomb(rhomb_id);
    const RhombView* v = views.rhomb(rhomb_id);
    if (!r || !v) return;
    const double z = world.zoom_level, s = r->dict_rhomb_log_size * z;
    const double cx = r->dict_rhomb_log_x * z, cy = r->dict_rhomb_log_y * z;
    const int n = normal_text_size(z);
    canvas.set_coords(v->poly, diamond(cx, cy, s));
    for (size_t i = 0; i < v->ports.size() && i < 4; ++i) {
        const auto [px, py] = *port_position(*r, static_cast<int>(i));
        canvas.set_coords(v->ports[i], diamond(px * z, py * z, HANDLE_SIZE * z));
    }
    canvas.set_coords(v->symbol, {cx, cy});
    // Decoded and scaled when first drawn: an open or a zoom step does not
    // make the symbols outside the view.
    if (auto image = symbols.deferred(r->dict_rhomb_symbol_key, s * SYMBOL_SIZE_FACTOR * 0.75)) {
        const ItemOptions* o = canvas.options(v->symbol);
        // Setting the image is skipped when the item already holds the same one, as after a plain
        // move at unchanged zoom.
        if (!o || o->deferred_image != image) canvas.set_deferred_image(v->symbol, std::move(image));
    }
    // The centre of the label lies below the lower corner: with zoom 1, size 40 and text size 10
    // it is 54 under the rhomb's centre.
    canvas.set_coords(v->label, {cx, cy + s + 4 * z + n});
    canvas.set_font_size(v->label, n);
    if (const ItemOptions* o = canvas.options(v->label); o && o->fill != COLOR_TEXT_2)
        canvas.set_fill(v->label, COLOR_TEXT_2);
    ensure_layering_order();
    // The points are rebuilt first, so that the next call compares occupants with the current
    // ones.
    rebuild_rhomb_fixation_points(rhomb_id);
    forget_stale_fixation_occupants("rhomb", rhomb_id, &v->fixation_cache);
}

}  // namespace quom
