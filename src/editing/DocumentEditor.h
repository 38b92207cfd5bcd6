#pragma once

#include "document/Document.h"

namespace quom {

// Which end of a connector: `End` is the arrow end.
enum class ConnectorSide { Start, End };

// The one place where editing changes where elements stand and how large
// they are. Gestures, commands and world growth call these operations; the
// open edit (begin_edit … commit_edit) records the result as one undo step,
// and the caller brings the changed elements' items up to date. A new
// element's record gets its first geometry where it is built; opening a
// file and undo fill records from the document.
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
    FrameData* frame(int id);
    SwimlaneData* swimlane(int id);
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

    Document& model_;
};

}  // namespace quom
