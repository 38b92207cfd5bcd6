#pragma once

#include "document/Document.h"
#include "document/History.h"
#include "view/PortLinks.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quom {


// What one kind's elements were before they were first touched in a step.
template <class T>
struct TouchedElements {
    std::unordered_map<int, std::pair<std::optional<T>, std::size_t>> before;  // id -> (element, index)
    std::optional<std::vector<int>> order_before;  // ids at the start, once the list's order changes
    bool empty() const { return before.empty(); }
    void clear() {
        before.clear();
        order_before.reset();
    }
};

// The only code that changes the diagram. Gestures, commands and world
// growth call its operations or change an element they got from it; either
// way the editor keeps, the first time an element is touched, what it was
// before, so that the step is made of exactly what was touched
// (take_changes), never from a comparison of whole diagrams. Every move,
// resize or reshape applies its consequences on the document itself
// (follow); the caller brings the items of what moved up to date
// (take_moved).
class DocumentEditor {
public:
    explicit DocumentEditor(Document& model) : model_(model) {}

    // The ends docked on each port, which the owner keeps as ends dock and
    // leave; until it is given, nothing docked follows a move.
    void set_port_links(const PortLinks* links) { links_ = links; }

    const Document& document() const { return model_; }

    // An element to change in place, by persistent id; null when there is
    // none. Every write to the diagram starts from one of these (or from an
    // operation below), so that the editor sees what a change touches.
    BoxData* box(BoxId id);
    ConnectorData* connector(ConnectorId id);
    RhombData* rhomb(int id);
    FrameData* frame(FrameId id);
    SwimlaneData* swimlane(SwimlaneId id);
    MeanderData* meander(int id);
    MeanderSumData* meander_sum(int id);

    // A new element at the end of its list.
    BoxData& add(BoxData element);
    ConnectorData& add(ConnectorData element);
    RhombData& add(RhombData element);
    FrameData& add(FrameData element);
    SwimlaneData& add(SwimlaneData element);
    MeanderData& add(MeanderData element);
    MeanderSumData& add(MeanderSumData element);
    // Takes an element out; false when it was not there.
    bool remove(ElementKind kind, int id);
    bool remove(BoxId id) { return remove(ElementKind::Box, raw(id)); }
    bool remove(ConnectorId id) { return remove(ElementKind::Connection, raw(id)); }
    bool remove(FrameId id) { return remove(ElementKind::Frame, raw(id)); }
    bool remove(SwimlaneId id) { return remove(ElementKind::Swimlane, raw(id)); }
    // Takes elements out, each list in one pass; how many were there.
    std::size_t remove(const std::vector<ElementRef>& elements);
    // A delete of many elements: while a batch is open, remove() records
    // the element and marks it (`removing`) but leaves it in its list, so
    // that a hundred removals do not each move what stands behind them;
    // the outermost batch's end takes all of them out at once. Code that
    // runs inside a batch asks `removing` where it would ask whether the
    // element is still there.
    class RemovalBatch {
    public:
        explicit RemovalBatch(DocumentEditor& editor) : editor_(editor) { ++editor_.batch_depth_; }
        ~RemovalBatch() {
            if (--editor_.batch_depth_ == 0) editor_.end_removals();
        }
        RemovalBatch(const RemovalBatch&) = delete;
        RemovalBatch& operator=(const RemovalBatch&) = delete;

    private:
        DocumentEditor& editor_;
    };
    bool removing(const ElementRef& element) const { return batch_depth_ && pending_removals_.count(element); }
    void reorder_boxes(const std::vector<BoxId>& order);
    // Puts the kind's elements in this order (ids it does not name keep
    // theirs, after it).
    void reorder(ElementKind kind, const std::vector<int>& order);

    // The parts of the diagram beside its elements.
    void set_zoom_level(double zoom) { model_.zoom_level = zoom; }
    void set_metrics_basis(std::optional<MetricsBasis> basis);
    // The diagram's field setup (definitions, order, visibility rules).
    void set_field_setup(BoxFieldDefinitionsByType definitions, BoxFieldOrderByType order,
                         FieldVisibilityRules rules);
    // A new diagram as a whole: opening a file, a new diagram, a step
    // applied by drawing everything anew.
    void replace(Document document);

    // The elements touched since the last call, before and after, as one
    // step's element changes (untouched sides and unchanged elements left
    // out); the recording starts anew. Whether a touched box's field ids
    // changed, which the diagram's own field list follows, is told too.
    ChangeSet take_changes(bool* box_fields_changed = nullptr);
    // Forgets what was touched (a diagram drawn anew starts from itself).
    void forget_changes();
    bool has_changes() const;
    // While paused, writes are not recorded: a step being applied or a file
    // being read writes what is already known.
    void pause_recording(bool paused) { paused_ = paused; }
    // Whether a box was changed, added or removed (or the diagram replaced)
    // since the field setup was last brought up to date: the setup follows
    // the field ids the boxes hold.
    bool field_setup_stale() const { return setup_stale_; }
    void field_setup_refreshed() { setup_stale_ = false; }
    bool recording_paused() const { return paused_; }

    // By (dx, dy): a box's or frame's corner, a rhomb's or circlebox's
    // centre, both ends of a connector or a meander, a swimlane's place.
    void translate(const ElementRef& element, double dx, double dy);
    // The element's anchor (as for translate; a meander's first point, its
    // extent kept) to (x, y).
    void move_to(const ElementRef& element, double x, double y);
    // The anchor (both ends of a connector or meander) to the grid.
    void snap_to_grid(const ElementRef& element);

    // Both points of a connector or a meander.
    void set_points(const ElementRef& element, double x1, double y1, double x2, double y2);
    void set_connector_end(ConnectorId id, ConnectorSide side, double x, double y);
    void set_rhomb(int id, double x, double y, double size);
    void set_rect(const ElementRef& element, double x, double y, double width, double height);
    // A box's height follows its text; a swimlane's is dragged.
    void set_height(const ElementRef& element, double height);
    // The world grew on the left or top: every element moves with its
    // content, but swimlanes keep their x, at the world's left edge. Docked
    // ends and fixed markers move with their own elements here.
    void shift_everything(double dx, double dy);

    // What happens to a flow when its box moves, in one place: after
    // `element` moved, was resized or reshaped, the connector ends docked on
    // its ports are put on the ports, the markers fixed to it on their
    // fixation points, and so on through whatever those moved (a marker
    // fixed on a flow whose end moved, the ends docked on that marker, a
    // flow docked on a flow's port, ...); a fixed marker itself stays on its
    // point. Flows docked on each other's ports settle over bounded passes.
    // While a step is applied (recording paused) an end or marker within a
    // millionth of a unit of its place keeps its numbers, so following a
    // consistent diagram changes nothing. Ports and
    // fixation points are computed from the document (DocumentParts and
    // the flows' placement). Every geometry operation above calls it; so
    // does a change of the ends docked on a port (their spread moves the
    // flows' circles). Everything it changes is recorded like any write.
    void follow(const ElementRef& element);
    // The ends docked on every port and every fixed marker put where they
    // belong, where they are off by more than the tolerance (an opened
    // file, a full redraw: an end on its port keeps its numbers).
    void follow_everything();
    // Boxes, rhombs and connectors moved or made to follow since the last
    // call, each once: the view draws them anew.
    std::vector<ElementRef> take_moved();
    bool has_moved() const { return !moved_.empty(); }
    // Where the document puts a port's centre, in logical units (a flow's
    // beside its circle among parallel flows); none when the owner or the
    // port is gone.
    std::optional<std::pair<double, double>> port_at(const PortRef& port) const;

private:
    // Every write passes here first.
    void touch(const ElementRef& element);
    // Before an element is added to or taken from a list, or the list is
    // reordered: its order at the start of the step is kept.
    void touch_order(ElementKind kind);
    // Before an element is taken out: its order and itself are kept.
    void touch_removal(const ElementRef& element);
    void end_removals();

    // translate without following (everything moves together).
    bool translate_only(const ElementRef& element, double dx, double dy);
    // Follows from the elements on `stack`; returns the elements it visited.
    // `exact`: the first pass puts every end and marker exactly on its
    // place; otherwise, and in the later passes, only those off by more
    // than the tolerance.
    std::vector<ElementRef> follow_from(std::vector<ElementRef> stack, bool exact);
    void note_moved(const ElementRef& element);
    // Where the document puts a fixed marker; none when the target or the
    // point is gone.
    std::optional<std::pair<double, double>> marker_point(const BoxData& marker) const;
    // The end put on `at` when it is off (`exact`: at all); true when it moved.
    bool put_end(ConnectorId line, const std::string& end, std::pair<double, double> at, bool exact);
    // A fixed marker put on its point when it is off; true when it moved.
    bool put_marker(BoxId marker, bool exact);
    // The markers fixed to `target`, from the document.
    const std::vector<int>& markers_on(const ElementRef& target);
    // A box that may be, or become, a fixed marker was written or added
    // (or removed): the index of markers by target looks at it again.
    void marker_may_change(const BoxData& box);
    void recheck_markers();
    // The step is taken or forgotten: the markers written in it are final.
    void step_ended();

    // The markers fixed to each target, derived from the boxes: rebuilt
    // after the diagram is replaced, otherwise brought up to date for the
    // marker boxes written since.
    struct FixedMarkers {
        std::map<ElementRef, std::vector<int>> by_target;
        std::unordered_map<int, ElementRef> target_of;
        std::set<int> recheck;  // marker boxes written in the open step
        bool whole = true;  // rebuild from every box
    };

    struct Recording {
        TouchedElements<BoxData> boxes;
        TouchedElements<RhombData> rhombs;
        TouchedElements<ConnectorData> connectors;
        TouchedElements<FrameData> frames;
        TouchedElements<SwimlaneData> swimlanes;
        TouchedElements<MeanderData> meanders;
        TouchedElements<MeanderSumData> meander_sums;
    };

    Document& model_;
    const PortLinks* links_ = nullptr;
    FixedMarkers markers_;
    std::vector<ElementRef> moved_;
    std::set<ElementRef> moved_set_;
    bool following_ = false;
    Recording recording_;
    bool paused_ = false;
    bool setup_stale_ = true;
    int batch_depth_ = 0;
    std::set<ElementRef> pending_removals_;
};

}  // namespace quom
