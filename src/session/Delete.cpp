/*
 * Deletes elements of the drawing, a single one or a whole list. delete_elements opens a removal
 * batch and hands its keys one by one to delete_element, which puts the element into the context
 * field of its kind and runs the delete method that reads that field. Those methods work in a
 * fixed order: markers and port links are released while the views can still resolve the port ids,
 * then the view and its canvas items go, then the record through the editor.
 * forget_deleted_references comes last and clears what the selection, context fields, connector
 * state, search highlight and a running drag still hold of the element.
 */
#include "document/DocumentParts.h"
#include "platform/Logging.h"
#include "session/ContextMenus.h"

#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

// A delete removes an element with everything that exists only for it: its
// items, record, port links, fixation points and the markers fixed to it.
// Connectors docked at it stay where they are, undocked.
namespace quom {

namespace {

// Inside a delete of many elements, one already deleted is still in its
// list until the delete ends (DocumentEditor::RemovalBatch).
bool element_exists(const Document& model, const DocumentEditor& editor, const ElementKey& e) {
    const auto key = static_cast<ItemId>(e.key);
    if (editor.removing({e.kind, key})) return false;
    switch (e.kind) {
    case ElementKind::Box: return model.contains(BoxId{key});
    case ElementKind::Rhomb: return model.contains(ElementKind::Rhomb, key);
    case ElementKind::Connection: return model.contains(ConnectorId{key});
    case ElementKind::Frame: return model.contains(ElementKind::Frame, key);
    case ElementKind::Swimlane: return model.contains(ElementKind::Swimlane, key);
    case ElementKind::MeanderSum: return model.contains(ElementKind::MeanderSum, key);
    case ElementKind::Meander: return model.contains(ElementKind::Meander, key);
    }
    // Reached only with a kind outside the cases above; such a key counts as not existing and is
    // left alone.
    return false;
}

}  // namespace

// Collects the markers first and deletes them afterwards, because box_delete changes the boxes
// this search walks over. It leaves ui.context_box changed, so a caller that works on that field
// has to put its own box back.
void ValueStreamTool::delete_markers_fixed_to(const std::string& target_type, long long target_id) {
    if (!fixation.targets_with_markers.count(target_id)) return;  // never had a marker: no walk over every box
    // The target's type is compared as well as its id, since both the set above and the index
    // below are keyed by the number alone. A marker fixed to rhomb 7 is therefore not taken for
    // one fixed to box 7.
    auto fixed_here = [&](const BoxData& b) {
        return b.is_marker_fixated && fixed_target_id(b) == target_id && b.fixated_target_type == target_type &&
               is_marker_type(b.type);
    };
    std::vector<BoxId> markers;
    // The index exists while delete_elements works through more than one element. It was built
    // before the first delete, so its entries can be outdated: each is looked up again and tested
    // against the current record.
    if (fixed_markers_by_target_) {
        if (const auto it = fixed_markers_by_target_->find(target_id); it != fixed_markers_by_target_->end())
            for (BoxId rect : it->second)
                if (const BoxData* b = model.find_box(rect); b && fixed_here(*b) && !editor.removing(element_ref(rect)))
                    markers.push_back(rect);
    } else {
        // A single delete has no index and walks over all boxes once.
        for (const BoxData& b : model.boxes)
            if (fixed_here(b) && !editor.removing(element_ref(BoxId{b.id}))) markers.push_back(BoxId{b.id});
    }
    // In a fixed order, whatever the hash order.
    std::sort(markers.begin(), markers.end());
    // box_delete takes its box from ui.context_box, so the markers are put there in turn.
    for (BoxId rect : markers) {
        ui.context_box = rect;
        box_delete();
    }
}

// Frees one end without moving it: the port fields, the dot's colour and the port's list change,
// the end's position does not. The port is read first because the last step needs it after the
// fields are cleared.
void ValueStreamTool::undock_connector_end(ConnectorId conn_id, ConnectorSide end) {
    const std::optional<ItemId> port = connector_get_end_port(conn_id, end);
    connector_clear_end_port_fields(conn_id, end);
    if (auto dot = connector_get_dot_id(conn_id, end))
        canvas.configure(*dot, [](ItemOptions& o) {
            // Black marks a free end; docking paints the same dot green.
            o.fill = COLOR_DOTS_BLACK;
            o.outline = COLOR_DOTS_BLACK;
            o.width = 1;
        });
    // For an end that was not docked the port is empty and this call returns at once. If the end
    // was the last one listed at the port, the port gets its idle colour back.
    connector_unregister_end_from_port(conn_id, end, port);
}

// Frees all ends listed at the port. The port must still be known to the views, otherwise nothing
// happens, so the delete methods call this before they remove the view.
void ValueStreamTool::undock_all_at_port(ItemId port_id) {
    const std::optional<PortRef> port = views.port_of(port_id);
    if (!port) return;
    const auto link = reg.port_links.find(*port);
    if (link == reg.port_links.end()) return;
    // A copy, because undock_connector_end erases pairs from the very list that would otherwise be
    // walked here.
    const std::vector<std::pair<ConnectorId, std::string>> docked = link->second.connections;
    for (const auto& [line, end] : docked) {
        // Only ends that really sit here; a stale list entry just goes.
        if (connector_get_end_port(line, side_named(end)) == port_id) undock_connector_end(line, side_named(end));
        else std::erase(link->second.connections, std::pair<ConnectorId, std::string>{line, end});
    }
    // Needed when the list held nothing but stale entries: erasing those does not repaint the
    // port, while undocking a real end already does.
    connector_paint_port_idle_if_unused(port_id);
}

// Deletes the box in ui.context_box, circle boxes and markers included. An empty field, a missing
// record or a box already being removed ends it without a change.
void ValueStreamTool::box_delete() {
    if (!ui.context_box) return;
    const BoxId rect = *ui.context_box;
    const BoxData* box = model.find_box(rect);
    if (!box || editor.removing(element_ref(rect))) return;
    const int id = raw(rect);
    // Circle boxes are not treated as targets here, so the search for fixed markers and the
    // removal of fixation points are left out for them.
    const bool rect_box = !is_circlebox_type(box->type);
    if (rect_box) {
        delete_markers_fixed_to("box", id);
        // The marker deletes used the same context field. With box 4 and its markers 9 and 12, the
        // field went to 9 and then 12, and must name 4 again for what follows.
        ui.context_box = rect;
    }
    // A marker that is itself deleted lets go of its target while its record can still be found.
    if (is_fixatable_marker_circlebox(rect)) release_marker_fixation(rect);
    if (rect_box) remove_fixation_points_for_target("box", id);

    // Looked up again because deleting the markers may have taken records out of model.boxes,
    // which can leave the earlier pointer dangling.
    box = model.find_box(rect);
    if (!box || editor.removing(element_ref(rect))) return;
    // Port links are keyed by the port's owner and index, which the views work out from the item
    // id. This has to happen before remove_box, or the links could no longer be found.
    for (ItemId port : views.box(rect)->ports) {
        undock_all_at_port(port);
        if (const std::optional<PortRef> ref = views.port_of(port)) reg.port_links.erase(*ref);
    }
    // The view is taken out of the registry and handed over, so its item ids are still at hand for
    // the canvas.
    if (const std::optional<BoxView> shown = views.remove_box(rect))
        for (ItemId item : shown->items()) canvas.delete_item(item);
    // Catches items that carry the box's tag but are not listed in its view.
    canvas.delete_tag("box_" + std::to_string(id));
    editor.remove(rect);
    qCDebug(lcElements) << "Kästchen gelöscht (ID=" << id << ")";
    // The context field is not reset above as in the other delete methods; it is dropped here once
    // the record is gone. Inside a batch the record is still there, and delete_element restores or
    // clears the field instead.
    forget_deleted_references();
}

// Same order as for a box: markers, port links, fixation points, view, record. Rhomb markers are
// boxes, so their deletion leaves ui.context_rhomb_id alone and the local id stays good.
void ValueStreamTool::rhomb_delete() {
    if (!ui.context_rhomb_id) return;
    const int id = *ui.context_rhomb_id;
    // Asked before and after the markers are deleted, since that step runs complete box deletes of
    // its own.
    auto gone = [&] { return !model.contains(ElementKind::Rhomb, id) || editor.removing({ElementKind::Rhomb, id}); };
    if (gone()) return;
    delete_markers_fixed_to("rhomb", id);
    if (gone()) return;
    for (ItemId port : views.rhomb(id)->ports) {
        undock_all_at_port(port);
        if (const std::optional<PortRef> ref = views.port_of(port)) reg.port_links.erase(*ref);
    }
    remove_fixation_points_for_target("rhomb", id);
    // An item id of 0 stands for no item and is skipped.
    if (const std::optional<RhombView> v = views.remove_rhomb(id))
        for (ItemId item : v->items())
            if (item) canvas.delete_item(item);
    canvas.delete_tag("rhomb_" + std::to_string(id));
    editor.remove(ElementKind::Rhomb, id);
    ui.context_rhomb_id.reset();
    qCDebug(lcElements) << "Raute gelöscht (ID=" << id << ")";
    forget_deleted_references();
}

// A connector plays two parts in docking: its own ends sit at ports of others, and others may sit
// at its ports. Both are undone before the view goes, because the ports are resolved through the
// views.
void ValueStreamTool::conn_delete() {
    if (!ui.context_connector) return;
    const ConnectorId line = *ui.context_connector;
    if (!model.contains(line) || editor.removing(element_ref(line))) return;
    delete_markers_fixed_to("connection", raw(line));
    // Fetched after the markers are deleted, so that the pointer does not have to outlive those
    // box deletes.
    ConnectorData* c = editor.removing(element_ref(line)) ? nullptr : editor.connector(line);
    if (!c) return;

    // Takes both ends out of their ports' lists while the port fields still say where they are
    // docked. The dots are not repainted, as they are deleted with the view below.
    for (ConnectorSide end : {ConnectorSide::Start, ConnectorSide::End}) connector_unregister_end_from_port(line, end, connector_get_end_port(line, end));
    // Inside a batch the record outlives this method; with empty port fields its ends no longer
    // count as docked.
    c->start.port.reset();
    c->end.port.reset();
    // Ends of other connectors docked on this one's own ports (material
    // flows only have them) are set free.
    const ConnectorView* v = views.connector(line);
    for (ItemId port : v->conn_ports) {
        const std::optional<PortRef> ref = views.port_of(port);
        if (!ref) continue;
        const auto link = reg.port_links.find(*ref);
        if (link == reg.port_links.end()) continue;
        // This connector's own pairs go first, so that undock_all_at_port meets other connectors
        // only.
        std::erase_if(link->second.connections, [&](const auto& entry) { return entry.first == line; });
        undock_all_at_port(port);
    }
    remove_fixation_points_for_target("connection", raw(line));

    const int id = raw(line);
    // A port's index is its place in conn_ports, so three ports mean the link records 0, 1 and 2.
    // The loop above still needed these records, hence a second one.
    for (int i = 0; i < static_cast<int>(v->conn_ports.size()); ++i) reg.port_links.erase({element_ref(line), i});
    // remove_connector takes the view away, so v must not be read from here on.
    if (const std::optional<ConnectorView> shown = views.remove_connector(line))
        for (ItemId item : shown->items()) canvas.delete_item(item);
    canvas.delete_tag("conn_" + std::to_string(id));
    editor.remove(line);
    ui.context_connector.reset();
    qCDebug(lcElements) << "Verbinder gelöscht (ID=" << id << ")";
    forget_deleted_references();
}

// No port links, markers or fixation points are handled for a frame: its items, its handles and
// its record are all that goes.
void ValueStreamTool::frame_delete() {
    if (!ui.context_frame_id) return;
    const FrameId id = *ui.context_frame_id;
    if (!model.contains(id) || editor.removing(element_ref(id))) return;
    if (const std::optional<FrameView> v = views.remove_frame(id)) {
        for (ItemId item : {v->rect, v->label_box, v->text}) canvas.delete_item(item);
        for (ItemId handle : v->handles) canvas.delete_item(handle);
    }
    canvas.delete_tag("frame_" + std::to_string(raw(id)));
    editor.remove(id);
    ui.context_frame_id.reset();
    forget_deleted_references();
}

// As with a frame, there are no links to release first; the view goes before the record.
void ValueStreamTool::swimlane_delete() {
    if (!ui.context_swimlane_id) return;
    const SwimlaneId id = *ui.context_swimlane_id;
    if (!model.contains(id) || editor.removing(element_ref(id))) return;
    if (const std::optional<SwimlaneView> v = views.remove_swimlane(id))
        for (ItemId item : v->items()) canvas.delete_item(item);
    canvas.delete_tag("swimlane_" + std::to_string(raw(id)));
    editor.remove(id);
    ui.context_swimlane_id.reset();
    forget_deleted_references();
}

// Deletes the meander in ui.context_meander_id. Unlike the frame and swimlane deletes it has a
// follow-up, because meander sums refer to meanders by id.
void ValueStreamTool::meander_delete() {
    if (!ui.context_meander_id) return;
    const int id = *ui.context_meander_id;
    if (!model.contains(ElementKind::Meander, id) || editor.removing({ElementKind::Meander, id})) return;
    if (const std::optional<MeanderView> v = views.remove_meander(id))
        for (ItemId item : v->items()) canvas.delete_item(item);
    canvas.delete_tag("meander_" + std::to_string(id));
    // The record goes before the sums are recalculated, and the meander's id
    // leaves every sum's lists, so no sum can still count its time (inside a
    // batch the record stays until the batch ends).
    editor.remove(ElementKind::Meander, id);
    remove_meander_from_all_meander_sum_references(id);
    ui.context_meander_id.reset();
    forget_deleted_references();
}

// Deletes the sum alone; the meanders it refers to are not touched.
void ValueStreamTool::meander_sum_delete() {
    if (!ui.context_meander_sum_id) return;
    const int id = *ui.context_meander_sum_id;
    if (!model.contains(ElementKind::MeanderSum, id) || editor.removing({ElementKind::MeanderSum, id})) return;
    if (const std::optional<MeanderSumView> v = views.remove_meander_sum(id))
        for (ItemId item : v->items()) canvas.delete_item(item);
    canvas.delete_tag("meander_sum_" + std::to_string(id));
    editor.remove(ElementKind::MeanderSum, id);
    ui.context_meander_sum_id.reset();
    // An open sum window of this box would otherwise write into nothing.
    on_meander_sum_deleted(id);
    forget_deleted_references();
}

// Drops what still points at something gone, judging items by the canvas and elements by the
// document. Inside a batch the document still contains the removed records, so a call there clears
// item references but keeps element references; delete_elements calls it again after the batch for
// those.
void ValueStreamTool::forget_deleted_references() {
    for (auto it = ui.selected_items.begin(); it != ui.selected_items.end();)
        it = canvas.exists(*it) ? std::next(it) : ui.selected_items.erase(it);

    auto drop_if = [](auto& field, bool gone) {
        if (field && gone) field.reset();
    };
    // The outer test is needed because the argument dereferences the field before drop_if can
    // check it.
    if (ui.context_box) drop_if(ui.context_box, !model.contains(*ui.context_box));
    if (ui.context_rhomb_id) drop_if(ui.context_rhomb_id, !model.contains(ElementKind::Rhomb, *ui.context_rhomb_id));
    if (ui.context_connector)
        drop_if(ui.context_connector, !model.contains(*ui.context_connector));
    if (ui.context_frame_id) drop_if(ui.context_frame_id, !model.contains(*ui.context_frame_id));
    if (ui.context_swimlane_id) drop_if(ui.context_swimlane_id, !model.contains(*ui.context_swimlane_id));
    if (ui.context_meander_sum_id)
        drop_if(ui.context_meander_sum_id, !model.contains(ElementKind::MeanderSum, *ui.context_meander_sum_id));
    if (ui.context_meander_id) drop_if(ui.context_meander_id, !model.contains(ElementKind::Meander, *ui.context_meander_id));

    // The connector state machine must never act on a connector or port that is gone.
    ConnectorUi& s = connector_ui;
    auto line_gone = [&](ConnectorId line) { return !model.contains(line); };
    // One lost connector resets the whole state, since mode, selected end and drag belong together
    // and would make no sense without it.
    if ((s.connection_id && line_gone(*s.connection_id)) || (s.pending_dot_press && line_gone(s.pending_dot_press->connector)) ||
        (s.drag_origin && line_gone(s.drag_origin->connector)) ||
        (s.pending_mid_press && line_gone(s.pending_mid_press->connector)) ||
        (s.mid_drag_origin && line_gone(s.mid_drag_origin->connector)))
        s = ConnectorUi{};
    // An empty port is not a lost one: a free end has none.
    auto port_gone = [&](const std::optional<ItemId>& port) { return port && !views.port_of(*port); };
    if (port_gone(s.cycle_port_id)) {
        s.cycle_port_id.reset();
        // With -1 the next step of connector_cycle_port gives (-1 + 1) % n = 0, the first end in
        // the list.
        s.cycle_index = -1;
    }
    if (s.pending_dot_press && port_gone(s.pending_dot_press->origin_port_id)) s.pending_dot_press->origin_port_id.reset();
    // The drag itself goes on. Without an old port, connector_finish_dot_drag sends a failed drop
    // back to the old position.
    if (s.drag_origin && port_gone(s.drag_origin->old_port_id)) s.drag_origin->old_port_id.reset();

    // The remembered fills are keyed by item, so the entries of deleted items go.
    auto& fills = search.search_highlight_original_fills;
    for (auto it = fills.begin(); it != fills.end();) it = canvas.exists(it->first) ? std::next(it) : fills.erase(it);

    // A grab of a deleted element ends with it.
    if (ui.gesture)
        if (const ElementDrag* drag = ui.gesture->element()) {
            // The drag is one of several types; each can name the element it grabbed.
            const ElementRef grabbed = std::visit([](const auto& g) { return g.grabbed(); }, *drag);
            if (!model.contains(grabbed.kind, grabbed.id)) {
                ui.gesture->kind = NoDrag{};
                ui.dragging = false;
            }
        }
}

// --- one element, the selection ---------------------------------------------------

void ValueStreamTool::delete_element(const ElementKey& element) {
    if (!element_exists(model, editor, element)) return;
    const auto saved = context_element();
    set_context_element(element);
    switch (element.kind) {
    case ElementKind::Box: box_delete(); break;
    case ElementKind::Rhomb: rhomb_delete(); break;
    case ElementKind::Connection: conn_delete(); break;
    case ElementKind::Frame: frame_delete(); break;
    case ElementKind::Swimlane: swimlane_delete(); break;
    case ElementKind::MeanderSum: meander_sum_delete(); break;
    case ElementKind::Meander: meander_delete(); break;
    }
    // The former context comes back only if its element survived, for it may have been the deleted
    // one or a marker that went with it.
    if (saved && element_exists(model, editor, *saved)) set_context_element(*saved);
    else clear_context_elements();
}

void ValueStreamTool::delete_selection() {
    EditScope edit(*this, "Löschen");
    // Whatever is shown selected goes: the selection and a connector
    // selected by its middle circle or an end.
    std::vector<ElementKey> elements = selected_elements();
    if (connector_ui.mode != ConnectorMode::Idle && connector_ui.connection_id &&
        model.contains(*connector_ui.connection_id)) {
        const ElementKey conn{ElementKind::Connection, static_cast<long long>(*connector_ui.connection_id)};
        // The connector may also be part of the selection and is then not listed twice.
        if (std::find(elements.begin(), elements.end(), conn) == elements.end()) elements.push_back(conn);
    }
    // Comes after the block above, which still reads the connector's id from this state.
    connector_reset_state();
    delete_elements(elements);
    forget_deleted_references();
}

// Deletes a list with one shared marker index and one removal batch. A nested call finds the index
// already there, uses it and leaves its removal to the outer call.
void ValueStreamTool::delete_elements(const std::vector<ElementKey>& elements) {
    const bool outermost = !fixed_markers_by_target_;
    // Deleting 50 elements would otherwise mean up to 50 walks over all boxes; the index needs
    // one. For a single element it would save nothing.
    if (outermost && elements.size() > 1) {
        fixed_markers_by_target_.emplace();
        for (const BoxData& b : model.boxes)
            if (const auto target = fixed_target_id(b); b.is_marker_fixated && target)
                (*fixed_markers_by_target_)[*target].push_back(BoxId{b.id});
    }
    // The destructor drops the index on every way out, an exception included. It is declared
    // before the batch's block, so the batch ends first.
    struct Done {
        std::optional<std::unordered_map<long long, std::vector<BoxId>>>& index;
        bool outermost;
        ~Done() {
            if (outermost) index.reset();
        }
    } done{fixed_markers_by_target_, outermost};
    {
        // Taken out of the document's lists together at the end.
        const DocumentEditor::RemovalBatch batch(editor);
        // Markers fixed to a deleted box go with it; later entries skip them.
        for (const ElementKey& element : elements) delete_element(element);
    }
    // With the batch closed the records have left the document, so references kept by the calls
    // inside it are now recognised as lost.
    forget_deleted_references();
}

}  // namespace quom
