#pragma once

#include "document/Document.h"
#include "document/History.h"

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
// (take_changes), never from a comparison of whole diagrams. The caller
// brings the changed elements' items up to date.
class DocumentEditor {
public:
    explicit DocumentEditor(Document& model) : model_(model) {}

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
    // content, but swimlanes keep their x, at the world's left edge.
    void shift_everything(double dx, double dy);

private:
    // Every write passes here first.
    void touch(const ElementRef& element);
    // Before an element is added to or taken from a list, or the list is
    // reordered: its order at the start of the step is kept.
    void touch_order(ElementKind kind);
    // Before an element is taken out: its order and itself are kept.
    void touch_removal(const ElementRef& element);
    void end_removals();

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
    Recording recording_;
    bool paused_ = false;
    bool setup_stale_ = true;
    int batch_depth_ = 0;
    std::set<ElementRef> pending_removals_;
};

}  // namespace quom
