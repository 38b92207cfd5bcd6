#pragma once

#include "canvas/Canvas.h"
#include "canvas/VerticalText.h"
#include "document/DiagramLimits.h"
#include "document/Document.h"
#include "document/History.h"
#include "session/ContextMenus.h"
#include "session/MeanderSumEditing.h"
#include "view/ElementViews.h"
#include "editing/DocumentEditor.h"
#include "session/ConnectorUi.h"
#include "session/Gestures.h"
#include "view/PortLinks.h"
#include "view/ConnectorPlacement.h"
#include "view/FixationPoints.h"
#include "view/IdsAndPortLinks.h"
#include "session/TextfieldTables.h"
#include "session/ElementDialogs.h"
#include "session/TextFieldSetup.h"
#include "fields/FieldsState.h"
#include "platform/Platform.h"
#include "platform/ReadFile.h"
#include "view/SymbolImages.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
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
    // The pointer in window coordinates, when the event has one: Ctrl+wheel
    // zooms about it.
    std::optional<std::pair<double, double>> at;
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
    // Modal element dialogs at the request's screen position; each returns
    // only when closed, with nothing for "Abbrechen", Escape or the frame.
    std::function<std::optional<TextDialogAnswer>(const TextDialogRequest&)> ask_text_dialog;
    std::function<std::optional<BoxFieldsDialogAnswer>(const BoxFieldsDialogRequest&)> ask_box_fields;
    std::function<std::optional<ConnectionLabelsAnswer>(const ConnectionLabelsRequest&)> ask_connection_labels;
    // The key of the symbol clicked; nothing when the window was closed.
    std::function<std::optional<std::string>(const SymbolPickerRequest&)> ask_symbol;
    // Shows the modal text-field setup dialog on this model and returns at
    // once; its "OK" calls textfields_dialog_ok.
    std::function<void(const TextFieldDialogModel&)> open_textfields_dialog;
    // The search toggle shows pause and the search field turns red while
    // `active`; play and black otherwise.
    std::function<void(bool active)> search_ui_changed;
    // Opens the non-modal meander sum window for a sum box with its top-left
    // corner at a screen position; returns the window (null when none opens).
    std::function<MeanderSumPopup*(int meander_sum_id, double screen_x, double screen_y)> open_meander_sum_window;
    // Opens a non-modal window that shows these text-field tables as they are now.
    std::function<void(std::vector<TextfieldTable> tables)> show_textfield_tables;
    // Pops up one of the eight context menus ("box_menu", ...) at a screen position.
    std::function<void(const std::string& menu_name, double screen_x, double screen_y)> popup_context_menu;
    // A diagram file was opened or written successfully (recent files).
    std::function<void(const std::string& path)> file_used;
    // A step was recorded, undone or redone, or the history was emptied.
    std::function<void()> history_changed;
    // The header's unsaved mark: the prompts of close, open and new ask only
    // while it shows (see persistence/SavePrompt.h).
    std::function<bool()> has_unsaved_changes;
};

struct ShellState {
    std::string software_version = "2.40";
    std::string current_user_email = "anwender@example.invalid";
    std::string current_filename = "unbenannt.quom";
    std::string label_file = "unbenannt.quom";
    std::string zoom_label = "100%";
    // The file as last opened or saved, so a save can tell that another
    // program or window wrote it since.
    FileStamp file_stamp;
};

struct WorldState {
    double canvas_width_log = 4400;
    double canvas_height_log = 3100;
    double zoom_level = 1.0;
};


struct InteractionState {
    std::optional<std::string> dragged_element_type, armed_element_type;
    std::optional<int> armed_element_button;  // palette button index
    bool is_dragging_element = false;
    std::optional<double> element_drag_start_root_x, element_drag_start_root_y;
    std::vector<ItemId> element_preview_ids;
    int element_drag_threshold = 20;
    bool dragging = false;
    bool suppress_connection_click_release = false;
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
    // The element a press grabbed or started a group move on: a release
    // without motion selects it alone.
    std::optional<ElementRef> click_selects;
    std::optional<PointerGesture> gesture;
    // A cancelled gesture's remaining motion and release do nothing.
    bool gesture_cancelled = false;
    std::optional<ConnectorId> context_connector;
    std::optional<BoxId> context_box;
    std::optional<FrameId> context_frame_id;
    std::optional<SwimlaneId> context_swimlane_id;
    std::optional<ItemId> context_rhomb_id, context_meander_id, context_meander_sum_id;
    // Where the last context menu opened (screen), for a dialog its entry opens.
    std::pair<double, double> context_screen{0, 0};
};

// Fixation points keyed by (target type, target id, key). A sequence number
// keeps insertion order (ties of the nearest-point search go to the older
// point) without an order list that every rebuild would have to search.
struct FixationKeyHash {
    std::size_t operator()(const FixationKey& k) const {
        return std::hash<std::string>()(std::get<0>(k)) * 31 ^ std::hash<long long>()(std::get<1>(k)) * 17 ^
               std::hash<std::string>()(std::get<2>(k));
    }
};
struct FixationState {
    using Entry = FixationEntry;
    std::unordered_map<FixationKey, Entry, FixationKeyHash> fixation_points;
    std::uint64_t next_seq = 0;
    // Changes whenever points are removed: entries kept by targets are only
    // used while it is unchanged (other entries never move in the map).
    std::uint64_t generation = 1;

    void clear() {
        fixation_points.clear();
        ++generation;
    }
    void erase(const FixationKey& key) {
        if (fixation_points.erase(key) > 0) ++generation;
    }
    // The target's kept entries, emptied when they may be stale.
    std::array<Entry*, 4>& kept_entries(FixationPointCache& cache) const {
        if (cache.generation != generation) {
            cache.entries.fill(nullptr);
            cache.generation = generation;
        }
        return cache.entries;
    }
    // The point kept in `cache` at `slot` when it is still the one under
    // (type, id, key); null otherwise.
    FixationPoint* kept_point(const FixationPointCache& cache, std::size_t slot, const std::string& type,
                              long long id, const char* key) const {
        Entry* e = cache.generation == generation ? cache.entries[slot] : nullptr;
        return e && e->is_for(type, id, key) ? &e->point : nullptr;
    }
    // Ids of every target a marker was ever fixed to (of any type, so ids of
    // different kinds may share an entry): a target not listed has no fixed
    // marker, and its redraw skips the point lookups.
    std::unordered_set<long long> targets_with_markers;

    // `marker` now occupies `point`.
    void occupy(FixationPoint& point, BoxId marker) {
        point.is_occupied = true;
        point.occupied_by_marker = marker;
        targets_with_markers.insert(point.target_id);
    }
    std::vector<ItemId> fixation_debug_item_ids;
    // The point a dragged marker would snap to, ringed; one of the ids above.
    std::optional<ItemId> snap_highlight;

    const FixationPoint* find(const FixationKey& key) const {
        auto it = fixation_points.find(key);
        return it == fixation_points.end() ? nullptr : &it->second.point;
    }
    FixationPoint* find(const FixationKey& key) {
        auto it = fixation_points.find(key);
        return it == fixation_points.end() ? nullptr : &it->second.point;
    }
    // The point a fixed marker names, if it is there.
    FixationPoint* point_named_by(const BoxData& marker);
    // Every point in insertion order.
    std::vector<const FixationPoint*> ordered() const;
};

// Rendered vertical swimlane texts, so that scroll and drag steps reuse the
// image instead of rendering it again.
struct AreasState {
    using TextImageKey = std::tuple<std::string, double, std::string, double, double>;
    std::map<TextImageKey, QImage> vertical_text_images;
    std::optional<std::string> swimlane_font_family;  // empty once the font file failed
};

// What a press on the drawing area hit, as the connector state machine sees it.
struct ConnectorHit {
    double canvas_x = 0, canvas_y = 0;
    std::vector<ItemId> items;  // the pick square, bottom first
    std::optional<ItemId> top_item;
    std::vector<std::string> tags;  // of the top item
    ConnectorPart clicked_part = ConnectorPart::Other;
    std::optional<ConnectorId> clicked_connector;
    std::optional<ConnectorSide> clicked_end;
    std::optional<ItemId> nearest_port;
    std::vector<std::pair<ConnectorId, std::string>> port_connections;
};

struct SearchState {
    bool search_highlight_active = false;
    std::string search_highlight_text;
    std::map<ItemId, std::string> search_highlight_original_fills;
    std::string search_text_var;
    // The texts that contain the search text, in reading order (top to
    // bottom, then left to right), and the one last gone to (-1: none yet).
    std::vector<ItemId> hits;
    int current_hit = -1;
};

// The owner of all state of the editor. It holds no widgets: the Qt shell
// builds the window around it, forwards events to its handlers and shows
// what it asks for through the Platform.
class ValueStreamTool {
public:
    explicit ValueStreamTool(Platform& platform);
    // The canvas calls back into its owner (bring_up_to_date).
    ValueStreamTool(const ValueStreamTool&) = delete;
    ValueStreamTool& operator=(const ValueStreamTool&) = delete;

    Platform& platform;
    ShellHooks hooks;
    ShellState shell;
    WorldState world;
    Canvas canvas;
    IdsAndPortLinks reg;
private:
    Document diagram_;  // written only through `editor`

public:
    // The diagram, read-only: every change goes through the editor.
    const Document& model = diagram_;
    DocumentEditor editor{diagram_};
    ElementViews views;
    InteractionState ui;
    SearchState search;
    FieldsState fields;
    AreasState areas;
    MeanderSumWindowState sums;
    SymbolImages symbols;  // conn_symbol_master / conn_symbol_images
    ConnectorUi connector_ui;
    FixationState fixation;
    std::optional<std::vector<ConnectorId>> held_connectors;  // while a full redraw holds them

    // A zoom step draws what the view shows (and a margin) at once and the
    // rest when the canvas is next read there (Canvas::bring_up_to_date).
    struct ElementRefHash {
        std::size_t operator()(const ElementRef& e) const noexcept {
            return std::hash<long long>{}((static_cast<long long>(e.id) << 4) ^ static_cast<long long>(e.kind));
        }
    };
    // While one waits, the canvas is out of date (canvas.out_of_date()).
    struct DeferredRedraw {
        std::vector<double> levels;  // zoom levels elements not yet drawn again may still show
        std::unordered_set<ElementRef, ElementRefHash> drawn;  // drawn at the current level since
        std::vector<ElementRef> just_drawn;  // by the running catch-up, for settling their docked ends
    } deferred;
    // Held by every function that draws an element whole: it reads only
    // items it has just placed, and it counts as drawn at the current level.
    class DrawingElement {
    public:
        DrawingElement(ValueStreamTool& tool, ElementRef element);

    private:
        Canvas::Quiet quiet_;
    };

    // --- edits and undo ----------------------------------------------------
    // Every user action that changes the diagram runs between begin_edit and
    // commit_edit, which records what it changed as one undo step. begin_edit
    // returns false when an edit is open already: the outer action takes the
    // inner one in. An empty label names the step from what changed. Steps
    // with the same non-empty merge key in a row become one.
    bool begin_edit(const std::string& label = {}, const std::string& merge_key = {});
    void commit_edit();
    // Puts back the state at begin_edit; no step is recorded.
    void cancel_edit();
    bool edit_open() const { return open_edit_.has_value(); }
    // Commits the edit a pointer press or double click opened.
    void end_pointer_edit();
    void undo();
    void redo();
    // A context menu entry as one step named like the entry.
    void run_context_entry(const ContextMenuEntry& entry);
    // The main menu's texts: "Rückgängig: <Aktion>" or "Rückgängig".
    std::string undo_menu_text() const;
    std::string redo_menu_text() const;
    // The diagram and world size now.
    EditState edit_state() const;
    // Replaces the diagram and world size by `state`; zoom and scroll stay.
    void restore_edit_state(const EditState& state);
    // An empty history that starts at the diagram as it is now (open, new).
    void reset_history();
    // Inside an open edit: brings the drawing to `target`, which the edit
    // then records as its step (a paste). Boxes and markers added are drawn
    // in place, anything else rebuilds the drawing from `target`.
    void bring_drawing_to(const EditState& target);
    History history;
    // A step that would leave more elements than this is taken back (the
    // reader's bound; lowered by tests).
    std::size_t max_elements = MAX_DIAGRAM_ELEMENTS;

    // --- shell (window title, help documents, close prompt) ---------------
    std::string window_title() const;
    void open_instructions();
    void open_why_description();
    void open_terms_of_use();
    // Runs the close prompt; returns true when the window was destroyed.
    bool on_close();
    void set_current_filename(const std::string& filename);

    // --- drawing world ----------------------------------------------------
    void build_main_area();
    void draw_grid();
    double snap_to_grid(double canvas_value) const;  // returns the snapped logical value
    void expand_world_left(double delta = 400);
    void expand_world_right(double delta = 400);
    void expand_world_top(double delta = 400);
    void expand_world_bottom(double delta = 400);
    void redraw_after_world_change();
    void set_scroll_region();
    // Every element not yet drawn at the current level (all of them unless a
    // zoom step's catch-up waits).
    void update_all_element_geometry();
    // Every element drawn again from its logical values, docked ends snapped
    // to their ports and the layering restored: a zoom or a world change.
    void redraw_every_element();
    // What redraw_every_element does, for the elements not yet drawn.
    void redraw_elements_not_drawn();
    // The catch-up the canvas asks for before a read of `area` (null: all).
    void bring_up_to_date(const Rect* area);
    void end_deferred_redraw();
    // A zoom step from `old_level` leaves every element to be drawn again at
    // the new level, on demand.
    void defer_redraw_after_zoom(double old_level);
    void bring_view_up_to_date();
    void draw_element_again(const ElementRef& element);

    // --- layering ---------------------------------------------------------
    void ensure_layering_order();

    // --- zoom, pan, scrolling ---------------------------------------------
    // Adds `delta` to the level (within the limits, on the levels' grid);
    // with `anchor` (window coordinates) the point under it stays there.
    void zoom(double delta, std::optional<std::pair<double, double>> anchor = {});
    // One step of the buttons and the wheel in the direction of `delta`'s
    // sign: tenths up to 150 %, quarters above.
    void zoom_step(double delta, std::optional<std::pair<double, double>> anchor = {});
    void zoom_via_button(double delta);
    void on_ctrl_mousewheel_zoom(const WheelEvent& event);
    void on_mousewheel_vertical(const WheelEvent& event);
    void on_mousewheel_horizontal(const WheelEvent& event);
    void on_canvas_xscroll_moveto(double fraction);
    void on_canvas_xscroll_units(int n, bool pages);
    void on_space_press();
    void on_space_release();
    // Zoom to a level (on the levels' grid, within the limits); disarms the palette.
    void zoom_to(double level);
    // The largest step level at which every element fits the view,
    // scrolled to them.
    void zoom_to_fit();
    // Swimlane label boxes back at the view's left edge after the view moved.
    void keep_swimlane_labels_in_view();

    // --- pointer handlers of the drawing area -----------------------------
    void on_canvas_button_press(const PointerEvent& event);
    void on_canvas_motion(const PointerEvent& event);
    void on_canvas_button_release(const PointerEvent& event);
    void on_canvas_double_click(const PointerEvent& event);
    void on_canvas_right_click(const PointerEvent& event);

    // --- palette insertion ------------------------------------------------
    // Palette buttons are identified by their index in palette_buttons().
    void on_element_drag_start(int button, double root_x, double root_y);
    void on_global_drag_move(double root_x, double root_y);
    void on_global_drag_end(double root_x, double root_y);
    std::pair<double, double> get_preview_size_log(const std::string& element_type) const;
    void draw_element_preview_at_canvas(double canvas_x, double canvas_y, const std::string& element_type);
    void reset_element_preview();
    void set_armed_element_button(std::optional<int> button);
    void reset_armed_element_insert();
    bool create_armed_element_at_canvas(double canvas_x, double canvas_y);

    // --- selection and group moves ----------------------------------------
    void clear_selection();
    void add_to_selection(ItemId item);
    void set_selection(const std::vector<ItemId>& items);
    void unhighlight_single_item(ItemId item);
    std::vector<ItemId> get_element_core_items(ItemId item) const;
    // The rhomb whose diamond this item is.
    std::optional<int> rhomb_of_diamond(ItemId item) const;
    bool is_ignored_for_selection(ItemId item) const;
    void align_selected_boxes_top();
    void start_rubber_band(double canvas_x, double canvas_y);
    void update_rubber_band(double canvas_x, double canvas_y);
    void finish_rubber_band(double canvas_x, double canvas_y);
    void toggle_selection_of(ItemId top_item);
    // A plain click: the element alone becomes the selection, as a rubber
    // band around it would pick it.
    void select_element_alone(const ElementRef& element);
    // The items a rubber band picks when `covered` holds for their box.
    std::vector<ItemId> rubber_band_items(const std::function<bool(const Rect&)>& covered) const;
    void start_group_move(double canvas_x, double canvas_y);
    void group_move_step(double canvas_x, double canvas_y, bool shift);
    void finish_group_move();
    // Beyond the mouse: arrow keys move the selection by grid steps.
    void move_selection_by_grid(int dx_steps, int dy_steps);
    // Moves the selected elements by a logical step, shortened so that none
    // passes the lower bounds a single drag keeps; docked ends and fixed
    // markers follow. Returns the step taken.
    std::pair<double, double> move_selection_by(double dx, double dy);
    // Escape: cancels a gesture in progress; otherwise disarms the palette
    // and clears the selection and the connector selection.
    void on_escape();
    // Ctrl+A: every element selected, as a rubber band over everything.
    void select_all();

    // --- gestures ------------------------------------------------------------
    // Starts the gesture of a press: what the step holds so far (an element
    // the press inserted, changes made outside a step) is set aside, so that
    // the editor's recording holds only what the gesture changes.
    void begin_gesture();
    // The drag a press on `top` starts, at `at` (logical); none when it
    // shows nothing that moves.
    std::optional<ElementDrag> grab_element(ItemId top, const GrabPoint& at) const;
    // Before the ends listed at a port change during a gesture.
    void keep_port_for_cancel(const PortRef& port);
    // Puts back what the gesture changed, as the recording kept it, and
    // redraws it.
    void revert_gesture(const PointerGesture& gesture);
    bool gesture_in_progress() const { return ui.gesture.has_value(); }
    // Ends the gesture begun by the last press as if it never happened.
    void cancel_gesture();

    // --- boxes ------------------------------------------------------------
    void create_box(const std::string& box_type, double canvas_x, double canvas_y);
    void layout_box_fields(BoxId box_id);
    // Draws anew every box, rhomb and connector the editor moved, resized or
    // made follow since the last call (DocumentEditor::follow): the one view
    // update after a change of geometry.
    void redraw_moved();
    // The items that show the box; null when unknown.
    const BoxView* box_view(BoxId id) const;
    BoxView* box_view(BoxId id);
    // The items that show the connector; null when unknown.
    const ConnectorView* connector_view(ConnectorId id) const;
    ConnectorView* connector_view(ConnectorId id);
    void refresh_search_after_geometry_update();
    // The box whose main shape carries this element tag ("box_" + id).
    std::optional<BoxId> box_of_item(ItemId item) const;
    // The ends docked on a port item; null where none ever were.
    const PortLink* docked_at(ItemId port) const;

    // Items and document entry of an element at a logical position, shared by the
    // palette and by restoring from a file.
    BoxId build_rect_box(BoxId id, const std::string& box_type, double log_x, double log_y);
    BoxId build_circlebox(BoxId id, const std::string& type, double log_x, double log_y, double radius,
                           const std::string& fill, const std::string& letter_text);
    void build_rhomb(int id, const std::string& rhomb_type, double log_x, double log_y, double log_size,
                     const std::string& symbol_key, const std::string& label_text);

    // --- rhombs and circleboxes --------------------------------------------
    int create_rhomb(const std::string& rhomb_type, double canvas_x, double canvas_y);
    std::optional<BoxId> create_circlebox(const std::string& circlebox_type, double canvas_x, double canvas_y);
    void update_circlebox_canvas_geometry(BoxId box_id);
    void load_connector_symbols();
    QImage get_scaled_symbol_image(const std::string& symbol_key, double target_width_px);

    // --- fixation points and fixed markers --------------------------------
    // `kept`: where the target keeps this point's entry (see FixationPointCache).
    void set_fixation_point(const std::string& target_type, long long target_id, const std::string& fixpoint_key,
                             double marker_log_x, double marker_log_y, FixationEntry** kept = nullptr);
    void remove_fixation_points_for_target(const std::string& target_type, long long target_id);
    void rebuild_box_fixation_points(BoxId box_id);
    void rebuild_rhomb_fixation_points(int rhomb_id);
    void rebuild_connection_fixation_points(ConnectorId conn_id);
    // `kept`: the target's kept entries, read before looking a point up.
    void forget_stale_fixation_occupants(const std::string& target_type, long long target_id,
                                          const FixationPointCache* kept = nullptr);
    void rebuild_all_fixation_points();
    bool is_fixatable_marker_circlebox(BoxId box_id) const;
    const FixationPoint* find_nearest_fixation_point_for_marker(double log_x, double log_y,
                                                                 std::optional<BoxId> current_marker,
                                                                 double max_distance_log = 60);
    void show_fixation_point_debug_overlay();
    // Rings the fixation point a dragged marker would be fixed to (none: no ring).
    void show_snap_point(const std::optional<FixationKey>& point);
    // A fixed marker's ring in its on-screen look, a free one's in black.
    void paint_marker_ring(BoxId marker);
    // A marker placed from the palette snaps as a dragged one does: fixed to
    // the nearest free point within reach, if there is one.
    void fix_marker_to_nearest_point(BoxId marker);
    void hide_fixation_point_debug_overlay();
    // Press, motion and release steps of a marker drag; the drop fixes the
    // marker to `point` where one is given.
    void release_marker_fixation(BoxId box_id);
    void finish_marker_drag(BoxId box_id, bool dragged, const std::optional<FixationKey>& point);

    // --- connectors -----------------------------------------------------------
    // Returns the persistent id; the new connector is active with its end
    // selected and a pending press on that end's dot. Without `place_now` its
    // items wait for the caller's geometry pass (a file's connectors).
    ConnectorId create_connector(const std::string& conn_type, double canvas_x1, double canvas_y1, double canvas_x2,
                          double canvas_y2, bool place_now = true);
    void update_arrowhead(ConnectorId conn_id);
    // A new "problem" or "hinweis" box gets a box connector docked at its top port.
    bool auto_create_boxconnector_for_new_box(BoxId box_id);
    // A port's centre in logical units, from the document (a flow's ports go
    // with its staggered circle); none when its owner or the port is gone.
    std::optional<std::pair<double, double>> port_position_of(const PortRef& port) const;
    ConnectorPlacement connector_placement(const ConnectorData& c) const;
    // The other connectors docked on a port, drawn again after its ends changed.
    void redraw_connectors_sharing(const PortRef& port, ConnectorId changed);

    // Connector state machine; each returns true when it took the event.
    bool process_connector_interaction_on_press(double canvas_x, double canvas_y);
    bool process_connector_interaction_on_motion(double canvas_x, double canvas_y);
    bool process_connector_interaction_on_release(double canvas_x, double canvas_y);
    ConnectorHit connector_build_hit(double canvas_x, double canvas_y) const;
    void connector_reset_state();
    void connector_activate_connection(ConnectorId conn_id, ConnectorActivation source = ConnectorActivation::MidCircle);
    void connector_select_end(ConnectorId conn_id, ConnectorSide end, std::optional<ConnectorActivation> source);
    void connector_begin_pending_dot_press(double canvas_x, double canvas_y);
    void connector_begin_pending_mid_press(double canvas_x, double canvas_y, ConnectorId conn_id);
    bool connector_begin_mid_drag_from_pending();
    void connector_move_dragged_end_to_canvas(double canvas_x, double canvas_y);
    void connector_move_dragged_connection_to_canvas(double canvas_x, double canvas_y);
    void connector_finalize_pending_dot_click();
    void connector_paint_connection_active(ConnectorId conn_id);
    void connector_paint_connection_idle(ConnectorId conn_id);
    void connector_paint_dot_active(ConnectorId conn_id, ConnectorSide end);
    void connector_paint_dot_idle(ConnectorId conn_id, ConnectorSide end);
    std::optional<ItemId> connector_get_dot_id(ConnectorId conn_id, ConnectorSide end) const;
    std::optional<ItemId> connector_get_end_port(ConnectorId conn_id, ConnectorSide end) const;
    std::optional<ConnectorId> connector_of_item(ItemId item) const;
    // Lines of the selected connectors whose ends are both free: the ones a
    // group move carries along.
    std::vector<ConnectorId> selected_free_connectors() const;
    static std::optional<ConnectorSide> connector_resolve_end_from_tags(const std::vector<std::string>& tags);

    // Docking of connector ends and port cycling.
    std::optional<ItemId> find_nearest_port(double x, double y, double radius) const;
    bool connector_is_valid_drop_port(ConnectorId conn_id, std::optional<ItemId> port_id) const;
    void connector_register_end_at_port(ConnectorId conn_id, ConnectorSide end, ItemId port_id);
    void connector_unregister_end_from_port(ConnectorId conn_id, ConnectorSide end, std::optional<ItemId> port_id);
    void connector_set_end_port_fields(ConnectorId conn_id, ConnectorSide end, ItemId port_id);
    void connector_clear_end_port_fields(ConnectorId conn_id, ConnectorSide end);
    // (box persistent id, port index) of the box owning the port, or nulls.
    std::pair<std::optional<int>, std::optional<int>> connector_find_box_and_port_index_for_port(ItemId port_id) const;
    bool connector_snap_selected_end_to_port(ItemId port_id);
    void move_connection_end_to_port(ConnectorId conn_id, ConnectorSide end, ItemId port_id);
    bool connector_begin_dot_drag_from_pending();
    bool connector_finish_dot_drag(double canvas_x, double canvas_y);
    void connector_cycle_port(ItemId port_id);
    void connector_paint_port_used(ItemId port_id);
    void connector_paint_port_idle_if_unused(ItemId port_id);

    // --- frames, swimlanes, meanders --------------------------------------
    void create_frame(double canvas_x, double canvas_y);
    SwimlaneId create_swimlane(double canvas_x, double canvas_y);
    QImage create_vertical_textimage(const std::string& text, double font_size, const std::string& color,
                                      double max_image_height, double max_image_width);
    // The label of a swimlane as its image shows it now, for drawing it as
    // text (exports, print).
    VerticalText swimlane_text_layout(const SwimlaneData& sl) const;
    int create_meander(const std::string& meander_type, double canvas_x1, double canvas_y1);
    int create_meander_sum(double canvas_x, double canvas_y);
    void show_meander_alignment_guides();
    void hide_meander_alignment_guides();
    // Elements behind an element tag, through their main item.
    std::optional<FrameId> frame_for_element_tag(const std::string& element_tag) const;
    std::optional<SwimlaneId> swimlane_for_element_tag(const std::string& element_tag) const;
    std::optional<int> meander_for_element_tag(const std::string& element_tag) const;
    std::optional<int> meander_sum_for_element_tag(const std::string& element_tag) const;
    // The element of `kind` whose items carry the element tag.
    std::optional<int> element_for_tag(const std::string& element_tag, ElementKind kind) const;
    // The text a sum box field shows; empty for unknown boxes and fields.
    std::string meander_sum_field_text(int meander_sum_id, const std::string& field_name) const;

    // --- meander sum window and automatic sums ----------------------------
    void edit_text_field_meander_sum(int meander_sum_id, double screen_x = 0, double screen_y = 0);
    void recalculate_meander_sum_auto_value(int meander_sum_id, const std::string& target_field);
    void refresh_meander_sum_display_fields(int meander_sum_id);
    // Sets the text of the sum box field of that name, kept and shown.
    void set_meander_sum_field(MeanderSumData& rec, const std::string& name, const std::string& text);
    void update_meander_sum_fields(int meander_sum_id);
    void refresh_meander_sum_selection_highlights(int meander_sum_id);
    void clear_all_meander_sum_selection_highlights();
    void refresh_active_meander_sum_popup_auto_entries();
    void refresh_meander_sum_auto_values_for_meander(int meander_id);
    void remove_meander_from_all_meander_sum_references(int meander_id);
    // A press on a meander while the window waits for picks; true when taken.
    bool meander_sum_pick(ItemId top_item);
    // Window events: a click into an automatic entry, a display radio button,
    // a key released in a manual entry, "OK", "Abbrechen" (also Escape and
    // closing the window).
    void set_meander_sum_target_field(const std::string& target_field);
    void meander_sum_window_display_changed(const MeanderSumEntries& entries);
    void meander_sum_window_manual_changed(const std::string& manual_top, const std::string& manual_bottom);
    void meander_sum_window_ok(const MeanderSumEntries& entries);
    void meander_sum_window_cancel();
    // New, open and deleting the edited sum box call these, so the window
    // never writes into an element that is gone.
    void cancel_active_meander_sum_window();
    void on_meander_sum_deleted(int meander_sum_id);

    // --- context menus, duplicate, delete ---------------------------------
    // The element an item belongs to, by the first element tag found in the
    // order box, rhomb, connector, frame, swimlane, sum box, meander.
    std::optional<ElementKey> element_of_item(ItemId item) const;
    // Sets the context field of the element and clears the other six.
    void set_context_element(const ElementKey& element);
    void clear_context_elements();
    // The element in the one context field that is set, when it still exists.
    std::optional<ElementKey> context_element() const;
    // The right click: finds the element at the canvas point, sets its
    // context field and asks the shell for its menu; returns the menu's name.
    std::optional<std::string> open_context_menu_at(double canvas_x, double canvas_y, double screen_x,
                                                     double screen_y);
    // Menu commands; each acts on its context field and does nothing when
    // that is null or the element is gone.
    void box_copy();
    void circlebox_copy();
    void rhomb_copy();
    void conn_copy();
    void frame_copy();
    void swimlane_copy();
    void meander_copy();
    void meander_sum_copy();
    void box_clear_text();
    void change_push_pull();
    void conn_detach_placeholder();
    void conn_edit_texts();
    void box_delete();
    void rhomb_delete();
    void conn_delete();
    void frame_delete();
    void swimlane_delete();
    void meander_delete();
    void meander_sum_delete();
    // One element through its kind's operation; the copy, when one was made.
    std::optional<ElementKey> duplicate_element(const ElementKey& element);
    void delete_element(const ElementKey& element);
    // Several elements at once: the markers fixed to any of them are looked
    // up in one walk over the boxes instead of one walk per element.
    void delete_elements(const std::vector<ElementKey>& elements);
    // The elements the selection touches, each once, in selection order.
    std::vector<ElementKey> selected_elements() const;
    // Delete key: every selected element, by the menu's delete rules.
    void delete_selection();
    // Ctrl+D: the selected elements (the copies become the selection), else
    // the context element.
    void duplicate_context_or_selection();

    // --- clipboard ------------------------------------------------------------
    // Ctrl+C, Ctrl+X, Ctrl+V. Copy and cut act on the selection, else on the
    // element at `pointer` (canvas units, where the pointer stands over the
    // drawing area); a paste goes to `pointer`, else beside the originals.
    void copy_selection(std::optional<std::pair<double, double>> pointer = {});
    void cut_selection(std::optional<std::pair<double, double>> pointer = {});
    void paste_clipboard(std::optional<std::pair<double, double>> pointer = {});
    // The context menus' entries: the context element (the whole selection
    // when it is part of it); a paste at the right click.
    void context_copy();
    void context_cut();
    void context_paste();
    // Copies these elements with what belongs to them; false when there is nothing.
    bool copy_elements(const std::vector<ElementRef>& elements);
    // The elements copy and cut act on.
    std::vector<ElementRef> clipboard_elements(std::optional<std::pair<double, double>> pointer) const;
    // Where the last right click on the drawing area was, in canvas units.
    std::optional<std::pair<double, double>> context_canvas_point;
    // Pastes of the same clipboard content in a row, each placed one step
    // further from the originals.
    struct PasteRepeat {
        std::string content;
        int count = 0;
    } paste_repeat;

    // A text of an element and the item that shows it, set together: the
    // document holds the text, the item only shows it.
    void set_shown_text(std::string& text, std::optional<ItemId> item, const std::string& value);

    // --- geometry updates, one per element kind ---------------------------
    // `fields_laid_out`: the box's field texts were just laid out where it
    // stands (an open lays each box out as it makes it), so only the rest
    // follows.
    void update_box_canvas_geometry(BoxId box_id, bool fields_laid_out = false);
    void update_rhomb_canvas_geometry(int rhomb_id);
    void update_connector_canvas_geometry(ConnectorId conn_id);
    void update_frame_canvas_geometry(FrameId frame_id);
    void update_swimlane_canvas_geometry(SwimlaneId swimlane_id);
    void update_meander_canvas_geometry(int meander_id);
    void update_meander_sum_canvas_geometry(int sum_id);
    void reconnect_all_connections_to_ports();
    // A full redraw (zoom, world change) holds connectors back and draws each
    // once at the end, instead of once in the element pass and again for
    // every docked end. A held connector is drawn early when something reads
    // its geometry (a port on it, a marker fixed to it).
    void hold_connector_drawing();
    void update_or_hold_connector(ConnectorId conn_id);
    void draw_held_connectors();

    // --- exports and the text-field setup (main menu) ----------------------
    void export_to_png();
    void export_to_pdf();
    void export_to_svg();
    void open_textfields_dialog();
    void show_textfields_in_window();
    void export_textfields_to_excel();

    // --- element dialogs (double click), text search, text-field setup ------
    void edit_box_fields(BoxId box_id, double dlg_x, double dlg_y);
    // Field texts of a box set as its dialog sets them (by field id, with the
    // by-name mirror), the box redrawn; for commands that fill fields.
    void set_box_field_texts(BoxId box_id, const std::vector<std::pair<std::string, std::string>>& texts);
    void edit_rhomb_label(int rhomb_id, double dlg_x, double dlg_y);
    void edit_rhomb_symbol(int rhomb_id, double dlg_x, double dlg_y);
    void edit_connection_labels(ConnectorId conn_id, double dlg_x, double dlg_y);
    void edit_connection_symbol(ConnectorId conn_id, double dlg_x, double dlg_y);
    void edit_frame_text(FrameId frame_id, double dlg_x, double dlg_y);
    void edit_swimlane_text(SwimlaneId swimlane_id, double dlg_x, double dlg_y);
    void edit_meander_text(int meander_id, double dlg_x, double dlg_y);
    std::vector<ItemId> collect_searchable_canvas_text_items() const;
    // Search field events: every change of `search.search_text_var`, Return,
    // Escape and the toggle button.
    void on_search_text_changed();
    void start_text_search();
    void stop_text_search();
    void toggle_text_search();
    void refresh_search_highlights();
    void apply_search_highlights();
    void clear_search_highlights();
    void update_search_ui_state();
    // Enter and F3 (forward), Shift+F3 (backward): the next hit, wrapping
    // round, scrolled into view and its element selected.
    void go_to_search_hit(bool forward);
    // Escape in the search field: the text is emptied and the search ends.
    void clear_text_search();
    // Beside the search field: "5 Treffer", "2 von 5 Treffern" once one was
    // gone to, "Kein Treffer"; empty while no search runs.
    std::string search_count_text() const;
    TextFieldDialogModel build_textfield_dialog_model();
    void apply_textfield_dialog_model(const TextFieldDialogModel& dialog_model);
    // "OK" of the setup dialog with the model taken from its widgets.
    void textfields_dialog_ok(TextFieldDialogModel dialog_model);

    // --- files --------------------------------------------------------------
    // The diagram as plain data, and what a file carries beside it.
    // The diagram as files write it: the document itself, no copy.
    const Document& document() const;
    // The diagram's field setup as document() gives it.
    FieldSetup field_setup() const;
    DocumentMeta document_meta() const;
    nlohmann::ordered_json get_state();
    void save_state();
    bool save_state_as();
    void open_file();
    // "Datei öffnen" with the file already chosen (recent files, a dropped
    // file): the same save prompt first; true when the file was restored.
    bool open_file_at(const std::string& path);
    // Opens a diagram file by path (the open command after its dialogs, and
    // a file given on the command line); true when it was restored.
    bool open_path(const std::string& path);
    void new_valuestream();
    // Empties the drawing area, the views, the id counters, port links,
    // fixation points and the selection (new diagram, loading a file).
    void clear_diagram();
    bool load_state(const nlohmann::ordered_json& state);
    // Writes the diagram through a temporary file that replaces the target.
    bool write_diagram_file(const std::string& path);

private:
    struct OpenEdit {
        std::string label, merge_key;
    };
    std::optional<OpenEdit> open_edit_;
    // What a step is measured against beside the elements the editor records:
    // the state after the last step.
    struct StepBaseline {
        FieldsState fields;
        FieldSetup setup;
        WorldSize world;
        std::optional<MetricsBasis> basis;
        std::size_t elements = 0;
    };
    std::optional<StepBaseline> step_baseline_;
    // Tests check every recorded step against a comparison of whole diagrams.
    bool verify_steps_ = qEnvironmentVariableIsSet("QUOM_VERIFY_STEPS");
    std::optional<EditState> verify_baseline_;
    // What an edit changed before its drawing was made anew in the middle of it.
    std::optional<ChangeSet> carried_;
    void take_step_baseline(std::optional<FieldSetup> setup = std::nullopt);
    // The document's field setup made the one the fields and boxes give.
    void keep_setup_in_document(const FieldSetup& setup);
    // The document's field setup read anew when boxes or the fields changed.
    void refresh_field_setup();
    FieldsState setup_fields_;  // the fields the document's setup was last read with
    // The step from the baseline to now; the editor's recording starts anew.
    ChangeSet pending_step();
    // Applies a step to the diagram and the drawing, unrecorded.
    void apply_step(const ChangeSet& change, bool forward);
    bool restoring_ = false;
    bool pointer_edit_ = false;  // a press opened the edit; its release commits it
    std::uint64_t baseline_revision_ = 0;  // the drawing's revision when the baseline was taken
    void step_through_history(bool forward);
    // Moves and resizes of a step drawn in place; false (nothing changed)
    // when an element of the step is missing.
    bool apply_moves(const ChangeSet& change, bool forward);
    // Boxes and markers of a step added or removed, connector ends docked
    // anew, the rest moved; `target` is the diagram after the step. False
    // when the editor is not where the step starts.
    bool apply_box_structure(const ChangeSet& change, bool forward);
    // Texts of boxes changed in place (and moves): the boxes laid out again.
    bool apply_box_texts(const ChangeSet& change, bool forward);
    // Any step but one of the field setup drawn in place: each element it
    // names removed, made from the document or drawn again, its list put in
    // the step's order, the world resized. False, with nothing changed,
    // when the editor is not where the step starts; when the result is not
    // the step's, the drawing is rebuilt from it.
    bool apply_elements(const ChangeSet& change, bool forward);
    struct StepDrawing;  // its work per kind (Undo.cpp)
    // A box or circlebox drawn from its data, with its id.
    BoxId create_box_from(const BoxData& data);
    // Records what changed since the last step (also changes made outside an
    // edit, so that undo never skips them).
    void record_step(const std::string& label, const std::string& merge_key);
    void delete_markers_fixed_to(const std::string& target_type, long long target_id);
    // Fixed markers by target id while delete_elements runs (no marker is
    // fixed during a delete, so the index stays complete).
    std::optional<std::unordered_map<long long, std::vector<BoxId>>> fixed_markers_by_target_;
    void undock_connector_end(ConnectorId conn_id, ConnectorSide end);
    void undock_all_at_port(ItemId port_id);
    // After a delete: drops what still names an element that is gone.
    void forget_deleted_references();
    void open_help_document(const std::string& file_name);
    void notify_labels();
    // Reused by every box's field layout, so a zoom step allocates nothing.
    std::vector<std::pair<ItemId, ItemId>> box_field_items_scratch_;
    std::string box_label_scratch_;
};

// One user action as one undo step (see begin_edit).
class EditScope {
public:
    explicit EditScope(ValueStreamTool& tool, const std::string& label = {}, const std::string& merge_key = {})
        : tool_(tool), opened_(tool.begin_edit(label, merge_key)) {}
    ~EditScope() {
        if (opened_) tool_.commit_edit();
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    ValueStreamTool& tool_;
    bool opened_;
};

// Tags raised in this order after the grid has been lowered to the bottom.
const std::vector<std::string>& layering_order_tags();

}  // namespace quom
