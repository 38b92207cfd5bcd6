/*
 * Carries an element from its palette button to the drawing area. A press arms the element type,
 * motion beyond the threshold shows a dashed preview while the pointer is over the canvas, and a
 * release there creates the element; a release elsewhere, or a plain click, leaves the type armed.
 * The ui members hold this state between the calls until a successful insertion clears it through
 * reset_armed_element_insert. The pointer arrives in screen coordinates and is turned into canvas
 * coordinates, while default sizes are logical and get scaled by the zoom level.
 */
#include "platform/Logging.h"
#include "session/Palette.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quom {

// An entry's position is its button number, so on_element_drag_start and set_armed_element_button
// depend on the order here. A press finds the type by searching the button's text, not by reading
// element_type, so a new entry also needs a fragment in get_element_type_from_button that yields
// the same key.
const std::vector<PaletteButtonDef>& palette_buttons() {
    using K = PaletteKind;
    static const std::vector<PaletteButtonDef> buttons = {
        {"Kästchen", "Wertstrom-Überschrift", "#c4c4c4", "ueberschrift", K::Box},
        {"Kästchen", "Kunde/Lieferant", "#c4c4c4", "kundelieferant", K::Box},
        {"Kästchen", "Produktion", "#d8f5d0", "produktion", K::Box},
        {"Kästchen", "Logistik", "#cfe8ff", "logistik", K::Box},
        {"Kästchen", "Steuerung", "#fff7c7", "steuerung", K::Box},
        {"Kästchen", "Verwaltung", "#ffe285", "verwaltung", K::Box},
        {"Kästchen", "Problem", "#ffd6e8", "problem", K::Box},
        {"Kästchen", "Hinweis", "#ffffff", "hinweis", K::Box},
        {"Kästchen", "Wertstrom-Information", "#e6e6e6", "info", K::Box},
        {"Rauten", "Material-Symbol", "#cfe8ff", "raute_material", K::Rhomb},
        {"Rauten", "Informations-Symbol", "#fff7c7", "raute_information", K::Rhomb},
        {"Verbinder", "Push-Materialfluss (dick, gestrichelt)", "#cfe8ff", "pushmaterialconnector", K::Connector},
        {"Verbinder", "Pull-Materialfluss (dick, glatt)", "#cfe8ff", "pullmaterialconnector", K::Connector},
        {"Verbinder", "Push-Infofluss (dünn, gestrichelt)", "#fff7c7", "pushinfoconnector", K::Connector},
        {"Verbinder", "Pull-Infofluss (dünn, glatt)", "#fff7c7", "pullinfoconnector", K::Connector},
        {"Verbinder", "Kästchenverbinder (dünn, gepunktet)", "#f0f0f0", "boxconnector", K::Connector},
        {"Verbinder", "Knotenpunkt", "#f0f0f0", "knotenpunkt", K::Circlebox},
        {"Marker", "Schrittmacher", "#ffff66", "schrittmacher", K::Circlebox},
        {"Marker", "Zeitspreizung", "#f6c6ad", "zeitspreizung", K::Circlebox},
        {"Marker", "Wartezeit", "#f1a077", "wartezeit", K::Circlebox},
        {"Marker", "Engpass", "#e59edd", "engpass", K::Circlebox},
        {"Marker", "Priorität", "#ef6d6d", "prioritaet", K::Circlebox},
        {"Bereiche", "Rahmen", "#f0f0f0", "rahmen", K::Frame},
        {"Bereiche", "Swimlane", "#f0f0f0", "swimlane", K::Swimlane},
        {"Durchlaufzeiten (DLZ)", "DLZ-Meanderbogen oben", "#f0f0f0", "meander_up", K::Meander},
        {"Durchlaufzeiten (DLZ)", "DLZ-Meanderbogen unten", "#f0f0f0", "meander_down", K::Meander},
        {"Durchlaufzeiten (DLZ)", "DLZ-Summen-Box", "#f0f0f0", "meandersum", K::MeanderSum},
    };
    return buttons;
}

std::optional<std::string> get_element_type_from_button(const std::string& text) {
    // Fragments, not whole texts, so a reworded button keeps working; the
    // order matters where one fragment could sit inside a longer text.
    static const std::pair<const char*, const char*> fragments[] = {
        {"Wertstrom-Überschrift", "ueberschrift"},
        {"Kunde/Lieferant", "kundelieferant"},
        {"Produktion", "produktion"},
        {"Logistik", "logistik"},
        {"Steuerung", "steuerung"},
        {"Verwaltung", "verwaltung"},
        {"Problem", "problem"},
        {"Hinweis", "hinweis"},
        {"Wertstrom-Information", "info"},
        {"Material-Symbol", "raute_material"},
        {"Informations-Symbol", "raute_information"},
        {"Push-Material", "pushmaterialconnector"},
        {"Pull-Material", "pullmaterialconnector"},
        {"Push-Info", "pushinfoconnector"},
        {"Pull-Info", "pullinfoconnector"},
        {"Kästchenverbinder", "boxconnector"},
        {"Knotenpunkt", "knotenpunkt"},
        {"Schrittmacher", "schrittmacher"},
        {"Zeitspreizung", "zeitspreizung"},
        {"Wartezeit", "wartezeit"},
        {"Engpass", "engpass"},
        {"Priorität", "prioritaet"},
        {"Rahmen", "rahmen"},
        {"Swimlane", "swimlane"},
        {"DLZ-Meanderbogen oben", "meander_up"},
        {"DLZ-Meanderbogen unten", "meander_down"},
        {"DLZ-Summen-Box", "meandersum"},
    };
    // The first fragment in table order that occurs in the text wins, with case respected.
    // "Push-Materialfluss (dick, gestrichelt)" contains "Push-Material" and gives
    // pushmaterialconnector.
    for (const auto& [fragment, key] : fragments)
        if (text.find(fragment) != std::string::npos) return std::string(key);
    return std::nullopt;
}

// Matches the whole key, unlike the search by button text. For an unknown type the preview falls
// back to a plain rectangle of default box size, while an insertion is refused.
std::optional<PaletteKind> palette_kind_of(const std::string& element_type) {
    for (const auto& b : palette_buttons())
        if (b.element_type == element_type) return b.kind;
    return std::nullopt;
}

namespace {

// Bounds included: a release exactly on the edge still counts as a drop.
bool inside(const Rect& r, double x, double y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// In the default rounding mode nearbyint takes halves to the even neighbour: 30 gives 40 (1.5 to
// 2), and 50 also gives 40 (2.5 to 2).
double round_to_20(double v) { return std::nearbyint(v / 20.0) * 20.0; }

}  // namespace

void ValueStreamTool::on_element_drag_start(int button, double root_x, double root_y) {
    const auto& buttons = palette_buttons();
    std::optional<std::string> type;
    if (button >= 0 && button < static_cast<int>(buttons.size()))
        type = get_element_type_from_button(buttons[static_cast<std::size_t>(button)].text);
    // Returns before anything is reset, so a bad button number or an unknown text leaves an
    // element armed earlier as it was.
    if (!type) {
        qCDebug(lcInteraction) << "Unbekannter Elementtyp";
        return;
    }
    // A selected connector end would otherwise dock at the next port pressed.
    connector_reset_state();
    reset_element_preview();
    // Motion and release work from the dragged type, while create_armed_element_at_canvas reads
    // the armed one.
    ui.armed_element_type = type;
    ui.dragged_element_type = type;
    set_armed_element_button(button);
    ui.is_dragging_element = false;
    ui.element_drag_start_root_x = root_x;
    ui.element_drag_start_root_y = root_y;
    // Motion and release reach on_global_drag_move/end through the shell,
    // which keeps the pointer on the pressed button until the release.
}

void ValueStreamTool::on_global_drag_move(double root_x, double root_y) {
    if (!ui.dragged_element_type || !ui.element_drag_start_root_x || !ui.element_drag_start_root_y) return;
    if (!ui.is_dragging_element) {
        const double dx = std::fabs(root_x - *ui.element_drag_start_root_x);
        const double dy = std::fabs(root_y - *ui.element_drag_start_root_y);
        // Each axis is measured on its own, and one reaching the threshold is enough. With a
        // threshold of 5, an offset of 4 and 4 is still a click, while 5 and 0 starts the drag.
        // Once started it stays a drag, even if the pointer comes back to the press point.
        if (dx < ui.element_drag_threshold && dy < ui.element_drag_threshold) return;
        ui.is_dragging_element = true;
    }
    const std::optional<Rect> area = hooks.canvas_screen_rect ? std::optional(hooks.canvas_screen_rect()) : std::nullopt;
    if (area && inside(*area, root_x, root_y)) {
        // Subtracting the area's corner gives the place within the visible part, which canvasx and
        // canvasy turn into canvas coordinates. With the area starting at 300, a pointer at 450 is
        // 150 into the viewport.
        draw_element_preview_at_canvas(canvas.canvasx(root_x - area->x1), canvas.canvasy(root_y - area->y1),
                                        *ui.dragged_element_type);
    } else {
        reset_element_preview();
    }
}

void ValueStreamTool::on_global_drag_end(double root_x, double root_y) {
    // A plain click skips this block, so the type and its button stay armed after the release.
    if (ui.is_dragging_element && ui.dragged_element_type) {
        const std::optional<Rect> area =
            hooks.canvas_screen_rect ? std::optional(hooks.canvas_screen_rect()) : std::nullopt;
        if (area && inside(*area, root_x, root_y)) {
            ui.armed_element_type = ui.dragged_element_type;
            // On success reset_armed_element_insert has already cleared the drag and its preview,
            // so nothing is left to do here.
            if (create_armed_element_at_canvas(canvas.canvasx(root_x - area->x1), canvas.canvasy(root_y - area->y1)))
                return;
            // A kind that cannot be placed yet: keep it armed, like a drop outside.
        }
    }
    reset_element_preview();
    ui.is_dragging_element = false;
}

std::pair<double, double> ValueStreamTool::get_preview_size_log(const std::string& element_type) const {
    const auto kind = palette_kind_of(element_type);
    if (!kind) return {BOX_DEFAULT_WIDTH, BOX_DEFAULT_HEIGHT};
    switch (*kind) {
    case PaletteKind::Box:
        if (element_type == "ueberschrift") return {2 * BOX_DEFAULT_WIDTH, BOX_DEFAULT_HEIGHT};
        if (element_type == "steuerung" || element_type == "problem" || element_type == "hinweis")
            return {BOX_DEFAULT_WIDTH - 2 * GRID_SIZE, BOX_DEFAULT_HEIGHT};
        return {BOX_DEFAULT_WIDTH, BOX_DEFAULT_HEIGHT};
    case PaletteKind::Circlebox: return {2 * GRID_SIZE, 2 * GRID_SIZE};
    case PaletteKind::Rhomb: return {RHOMB_DEFAULT_WIDTH, RHOMB_DEFAULT_HEIGHT};
    case PaletteKind::Connector: return {CONNECTOR_DEFAULT_WIDTH, CONNECTOR_DEFAULT_HEIGHT};
    case PaletteKind::Frame: return {FRAME_DEFAULT_WIDTH, FRAME_DEFAULT_HEIGHT};
    case PaletteKind::Swimlane: return {SWIMLANE_DEFAULT_WIDTH, SWIMLANE_DEFAULT_HEIGHT};
    case PaletteKind::Meander: return {MEANDER_DEFAULT_WIDTH, MEANDER_DEFAULT_HEIGHT};
    case PaletteKind::MeanderSum: return {MEANDER_SUM_DEFAULT_WIDTH, MEANDER_SUM_DEFAULT_HEIGHT};
    }
    return {BOX_DEFAULT_WIDTH, BOX_DEFAULT_HEIGHT};
}

// The pointer marks the upper left corner of boxes and frames, the centre of circles and rhombs,
// one end of a connector and the left base point of a meander; for a swimlane only its y counts.
void ValueStreamTool::draw_element_preview_at_canvas(double canvas_x, double canvas_y,
                                                      const std::string& element_type) {
    reset_element_preview();
    const double z = world.zoom_level;
    // Thickness of the band on a frame's lower edge, cut to a whole number and at least 3: zoom 1
    // gives 10, zoom 0.25 gives 2.5, cut to 2 and raised to 3.
    const int t = std::max(3, static_cast<int>(10 * z));
    const auto [w_log, h_log] = get_preview_size_log(element_type);
    const double w = w_log * z, h = h_log * z;
    const double x1 = canvas_x, y1 = canvas_y, x2 = x1 + w, y2 = y1 + h;

    ItemOptions shape;
    shape.outline = COLOR_SELECTION;
    shape.width = 1;
    shape.dash = {4, 2};
    ItemOptions line = shape;
    line.outline.clear();
    line.fill = COLOR_SELECTION;

    auto& ids = ui.element_preview_ids;
    // Both helpers record the new item's id, since reset_element_preview removes only what is in
    // that list.
    auto rect = [&](double a, double b, double c, double d) { ids.push_back(canvas.create_rectangle(a, b, c, d, shape, {})); };
    auto seg = [&](double a, double b, double c, double d) { ids.push_back(canvas.create_line({a, b, c, d}, line, {})); };

    switch (palette_kind_of(element_type).value_or(PaletteKind::MeanderSum)) {
    case PaletteKind::Box:
    case PaletteKind::MeanderSum:
        rect(x1, y1, x2, y2);
        break;
    case PaletteKind::Circlebox:
        ids.push_back(canvas.create_oval(x1 - w / 2, y1 - h / 2, x1 + w / 2, y1 + h / 2, shape, {}));
        break;
    case PaletteKind::Rhomb:
        ids.push_back(canvas.create_polygon({x1, y1 - h / 2, x1 + w / 2, y1, x1, y1 + h / 2, x1 - w / 2, y1}, shape, {}));
        break;
    case PaletteKind::Connector: {
        seg(x1, y1, x2, y2);
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2, r = CONNECTOR_CIRCLE_RADIUS * z;
        ids.push_back(canvas.create_oval(mx - r, my - r, mx + r, my + r, shape, {}));
        break;
    }
    case PaletteKind::Frame:
        rect(x1, y1, x2, y2);
        // The band straddles the lower edge. t is an int, so t / 2 drops a half; at zoom 1 the
        // band reaches 5 + 6 = 11 above and below y2.
        rect(x1 + 20 * z, y2 - t / 2 - 6 * z, x2 - 20 * z, y2 + t / 2 + 6 * z);
        break;
    case PaletteKind::Swimlane: {
        // A swimlane always spans the visible width; the pointer's x is irrelevant.
        const double left = canvas.canvasx(0), right = canvas.canvasx(canvas.viewport_width());
        const double m = 20 * z;
        // In a viewport narrower than both margins, right - m would lie left of the start; the max
        // then gives a line of no length instead of one running backwards. At zoom 1 and 30 wide,
        // the end would be at left + 10 and is held at left + 20.
        seg(left + m, y1, std::max(left + m, right - m), y1);
        // Created after the line so that it stacks above it.
        rect(left + m, y1, left + m + w, y1 + h);
        break;
    }
    case PaletteKind::Meander: {
        if (element_type == "meander_up") {
            // Canvas y grows downwards, so the upper arc rises a fixed 20 logical units above the
            // pointer and both legs end at y1. The lower arc hangs the full default height below
            // it.
            const double top = y1 - 20 * z;
            seg(x1, top, x1, y1);
            seg(x1, top, x2, top);
            seg(x2, top, x2, y1);
        } else {
            seg(x1, y1, x1, y2);
            seg(x1, y2, x2, y2);
            seg(x2, y1, x2, y2);
        }
        break;
    }
    }

    // The preview is raised after the general ordering, so that it ends up on top; going in
    // creation order keeps its own parts stacked as they were drawn.
    ensure_layering_order();
    for (ItemId id : ids) canvas.raise(id);
}

void ValueStreamTool::reset_element_preview() {
    for (ItemId id : ui.element_preview_ids)
        if (canvas.exists(id)) canvas.delete_item(id);
    ui.element_preview_ids.clear();
}

void ValueStreamTool::set_armed_element_button(std::optional<int> button) {
    // A number outside the palette is logged and treated as no button, so an earlier highlight
    // goes away.
    if (button && (*button < 0 || *button >= static_cast<int>(palette_buttons().size()))) {
        qCWarning(lcInteraction) << "Fehler beim Hervorheben des Palettenknopfs" << *button;
        button.reset();
    }
    if (button == ui.armed_element_button) return;
    ui.armed_element_button = button;
    if (hooks.palette_changed) hooks.palette_changed();
}

void ValueStreamTool::reset_armed_element_insert() {
    ui.armed_element_type.reset();
    ui.dragged_element_type.reset();
    ui.is_dragging_element = false;
    ui.element_drag_start_root_x.reset();
    ui.element_drag_start_root_y.reset();
    reset_element_preview();
    // Comes last, so that the palette_changed hook runs when the armed type, the drag and the
    // preview are already gone.
    set_armed_element_button(std::nullopt);
}

// False means that nothing was created, because no type is armed or the palette does not know it;
// the armed state is then kept. Once a create function has been called the result is true, even if
// create_circlebox gave no id.
bool ValueStreamTool::create_armed_element_at_canvas(double canvas_x, double canvas_y) {
    if (!ui.armed_element_type) return false;
    // Lives until the function returns, so creating the element, fixing a marker and the final
    // layering all fall within this one scope.
    EditScope edit(*this);
    const std::string type = *ui.armed_element_type;
    const auto kind = palette_kind_of(type);
    if (!kind) return false;

    // Rounded in canvas units first; the create operation snaps again on the
    // logical grid, so away from 100 % the coarser grid wins.
    const double x = std::max(20.0, round_to_20(canvas_x));
    // Like x, held to at least 20 after rounding: 7 rounds to 0 and becomes 20, 47 becomes 40.
    const double y = std::max(20.0, round_to_20(canvas_y));

    // One line per element kind.
    switch (*kind) {
    case PaletteKind::Box: create_box(type, x, y); break;
    case PaletteKind::Circlebox:
        if (const std::optional<BoxId> marker = create_circlebox(type, x, y)) fix_marker_to_nearest_point(*marker);
        break;
    case PaletteKind::Rhomb: create_rhomb(type, x, y); break;
    case PaletteKind::Connector:
        // The default size is logical while x and y are canvas units, hence the zoom factor.
        create_connector(type, x, y, x + CONNECTOR_DEFAULT_WIDTH * world.zoom_level,
                          y + CONNECTOR_DEFAULT_HEIGHT * world.zoom_level);
        break;
    case PaletteKind::Frame: create_frame(x, y); break;
    // The pointer's x is ignored: the lane starts 20 logical units from the left edge of the
    // visible part, where the preview showed it.
    case PaletteKind::Swimlane: create_swimlane(canvas.canvasx(0) + 20 * world.zoom_level, y); break;
    case PaletteKind::Meander: create_meander(type, x, y); break;
    case PaletteKind::MeanderSum: create_meander_sum(x, y); break;
    }

    reset_armed_element_insert();
    ensure_layering_order();
    return true;
}

}  // namespace quom
