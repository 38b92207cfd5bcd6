#pragma once

#include "canvas/Canvas.h"
#include "elements/Records.h"
#include "elements/Registry.h"
#include "fields/FieldsState.h"
#include "platform/Platform.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quom {

// A pointer event as the drawing area reports it: window coordinates inside
// the drawing area, screen coordinates, and the modifier keys.
struct PointerEvent {
    double x = 0, y = 0;
    double x_root = 0, y_root = 0;
    bool shift = false;
    bool ctrl = false;
};

// One wheel notch. `num` is 4 or 5 for systems that report the wheel as
// buttons, else 0 and `delta` carries the direction.
struct WheelEvent {
    int delta = 0;
    int num = 0;
    bool shift = false;
    bool ctrl = false;
};

enum class CursorShape { Normal, Move };

// What the core asks of the window around it besides dialogs.
struct ShellHooks {
    std::function<void()> labels_changed;  // label_file / zoom_label texts
    std::function<void(CursorShape)> set_cursor;
    std::function<void()> focus_canvas;
    std::function<void()> destroy_window;
    std::function<void()> palette_changed;  // armed button changed
    // The drawing area's rectangle on the screen (left, top, right, bottom).
    std::function<Rect()> canvas_screen_rect;
};

struct ShellState {
    std::string software_version = "2.40";
    std::string current_user_email = "anwender@example.invalid";
    std::string current_filename = "unbenannt.quom";
    std::string label_file = "unbenannt.quom";
    std::string zoom_label = "100%";
};

struct WorldState {
    double canvas_width_log = 4400;
    double canvas_height_log = 3100;
    double zoom_level = 1.0;
};

struct ElementRegistries {
    Registry<ItemId, BoxRecord> boxes;
    Registry<int, RhombRecord> rhombs;
    Registry<ItemId, ConnectionRecord> connections;
    Registry<ItemId, FrameRecord> frames;
    Registry<int, SwimlaneRecord> swimlanes;
    Registry<int, MeanderRecord> meanders;
    Registry<int, MeanderSumRecord> meander_sums;
    int next_box_id = 1;
    int next_rhomb_id = 1;
    int next_conn_id = 1;
    int next_frame_id = 1;
    int next_swimlane_id = 1;
    int next_meander_id = 1;
    int next_meander_sum_id = 1;
    std::map<ItemId, PortLink> port_links;
};

// `drag_data` keys beyond the first four; which are set depends on `type`.
struct DragExtra {
    std::optional<double> start_mouse_log_x, start_mouse_log_y;
    std::optional<double> start_log_x, start_log_y, start_log_width, start_log_height;
    std::optional<double> start_log_x1, start_log_y1, start_log_x2, start_log_y2;
    std::optional<int> box_id, rhomb_id, meander_id, meander_sum_id;
    std::optional<ItemId> line_id;
    std::optional<std::string> handle_role, end_role;
};

struct DragData {
    std::optional<ItemId> item;
    std::optional<std::string> type;
    std::optional<double> press_canvas_x, press_canvas_y;
    DragExtra extra;
};

struct InteractionState {
    std::optional<std::string> dragged_element_type, armed_element_type;
    std::optional<int> armed_element_button;  // palette button index
    bool is_dragging_element = false;
    std::optional<double> element_drag_start_root_x, element_drag_start_root_y;
    std::vector<ItemId> element_preview_ids;
    int element_drag_threshold = 20;
    bool dragging = false;
    DragData drag_data;
    bool _suppress_connection_click_release = false;
    int connector_drag_threshold = 6;
    bool spacebar_pressed = false;
    bool canvas_pan_active = false;
    std::vector<ItemId> meander_alignment_guide_ids;
    double arrow_length = 14, arrow_width = 7;
    std::set<ItemId> selected_items;
    std::optional<ItemId> selection_rect_id;
    std::optional<std::pair<double, double>> selection_rect_start, group_drag_start, group_drag_last;
    bool group_drag_active = false;
    double group_drag_total_dx = 0, group_drag_total_dy = 0;
    std::optional<ItemId> _context_box_rect_id, _context_rhomb_id, _context_conn_line_id,
        _context_frame_rect_id, _context_swimlane_id, _context_meander_id, _context_meander_sum_id;
};

struct SearchState {
    bool search_highlight_active = false;
    std::string search_highlight_text;
    std::map<ItemId, std::string> search_highlight_original_fills;
    std::string search_text_var;
};

// The owner of all state of the editor. It holds no widgets: the Qt shell
// builds the window around it, forwards events to its handlers and shows
// what it asks for through the Platform.
class ValueStreamTool {
public:
    explicit ValueStreamTool(Platform& platform);

    Platform& platform;
    ShellHooks hooks;
    ShellState shell;
    WorldState world;
    Canvas canvas;
    ElementRegistries reg;
    InteractionState ui;
    SearchState search;
    FieldsState fields;

    // --- shell (window title, help documents, close prompt) ---------------
    std::string window_title() const;
    void _open_instructions();
    void _open_why_description();
    void _open_terms_of_use();
    // Runs the close prompt; returns true when the window was destroyed.
    bool _on_close();
    void _set_current_filename(const std::string& filename);

    // --- drawing world ----------------------------------------------------
    void _build_main_area();
    void _draw_grid();
    double _snap_to_grid(double canvas_value) const;  // returns the snapped logical value
    void _expand_world_left(double delta = 400);
    void _expand_world_right(double delta = 400);
    void _expand_world_top(double delta = 400);
    void _expand_world_bottom(double delta = 400);
    void _redraw_after_world_change();
    void _set_scroll_region();
    void _update_all_element_geometry();

    // --- layering ---------------------------------------------------------
    void _ensure_layering_order();

    // --- zoom, pan, scrolling ---------------------------------------------
    void _zoom(double delta);
    void _zoom_via_button(double delta);
    void _on_ctrl_mousewheel_zoom(const WheelEvent& event);
    void _on_mousewheel_vertical(const WheelEvent& event);
    void _on_mousewheel_horizontal(const WheelEvent& event);
    void _on_canvas_xscroll_moveto(double fraction);
    void _on_canvas_xscroll_units(int n, bool pages);
    void _on_space_press();
    void _on_space_release();

    // --- pointer handlers of the drawing area -----------------------------
    void _on_canvas_button_press(const PointerEvent& event);
    void _on_canvas_motion(const PointerEvent& event);
    void _on_canvas_button_release(const PointerEvent& event);
    void _on_canvas_double_click(const PointerEvent& event);
    void _on_canvas_right_click(const PointerEvent& event);

    // --- palette insertion ------------------------------------------------
    // Palette buttons are identified by their index in palette_buttons().
    void _on_element_drag_start(int button, double root_x, double root_y);
    void _on_global_drag_move(double root_x, double root_y);
    void _on_global_drag_end(double root_x, double root_y);
    std::pair<double, double> _get_preview_size_log(const std::string& element_type) const;
    void _draw_element_preview_at_canvas(double canvas_x, double canvas_y, const std::string& element_type);
    void _reset_element_preview();
    void _set_armed_element_button(std::optional<int> button);
    void _reset_armed_element_insert();
    bool _create_armed_element_at_canvas(double canvas_x, double canvas_y);

    // --- selection and group moves ----------------------------------------
    void _clear_selection();
    void _add_to_selection(ItemId item);
    void _set_selection(const std::vector<ItemId>& items);
    void _unhighlight_single_item(ItemId item);
    std::vector<ItemId> _get_element_core_items(ItemId item) const;
    bool _is_ignored_for_selection(ItemId item) const;
    void _align_selected_boxes_top();
    void _start_rubber_band(double canvas_x, double canvas_y);
    void _update_rubber_band(double canvas_x, double canvas_y);
    void _finish_rubber_band(double canvas_x, double canvas_y);
    void _toggle_selection_of(ItemId top_item);
    void _start_group_move(double canvas_x, double canvas_y);
    void _group_move_step(double canvas_x, double canvas_y, bool shift);
    void _finish_group_move();
    // Beyond the mouse: arrow keys move the selection by one grid step.
    void _move_selection_by_grid(int dx_steps, int dy_steps);
    // Escape: cancels an armed insertion and a rubber band.
    void _on_escape();

    // --- boxes ------------------------------------------------------------
    void _create_box(const std::string& box_type, double canvas_x, double canvas_y);
    void _layout_box_fields(ItemId rect_id);
    // Moves the connector ends docked at these ports onto the ports' centres.
    void _update_all_connected_connections(const std::vector<ItemId>& ports);
    void _refresh_search_after_geometry_update();
    // The box whose main shape carries this element tag ("box_" + id).
    std::optional<ItemId> box_rect_for_element_tag(const std::string& element_tag) const;

    // --- kinds built later (stubs until then) -------------------------------
    std::optional<ItemId> _create_circlebox(const std::string& circlebox_type, double canvas_x, double canvas_y);
    void _update_circlebox_canvas_geometry(ItemId rect_id);
    void _auto_create_boxconnector_for_new_box(ItemId rect_id);
    void _rebuild_fixation_points_for_target(const std::string& target_type, int target_id);
    bool _process_connector_interaction_on_press(double canvas_x, double canvas_y);
    bool _process_connector_interaction_on_motion(double canvas_x, double canvas_y);
    bool _process_connector_interaction_on_release(double canvas_x, double canvas_y);
    void _connector_reset_state();
    bool _is_fixatable_marker_circlebox(ItemId rect_id) const;

    // --- geometry updates, one per element kind ---------------------------
    void _update_box_canvas_geometry(ItemId rect_id);
    void _update_rhomb_canvas_geometry(int rhomb_id);
    void _update_connector_canvas_geometry(ItemId line_id);
    void _update_frame_canvas_geometry(ItemId rect_id);
    void _update_swimlane_canvas_geometry(int swimlane_id);
    void _update_meander_canvas_geometry(int meander_id);
    void _update_meander_sum_canvas_geometry(int sum_id);
    void _reconnect_all_connections_to_ports();

    // --- files --------------------------------------------------------------
    void _save_state();
    bool _save_state_as();

private:
    void open_help_document(const std::string& file_name);
    void notify_labels();
};

// Tags raised in this order after the grid has been lowered to the bottom.
const std::vector<std::string>& layering_order_tags();

}  // namespace quom
