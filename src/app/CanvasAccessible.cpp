/*
 * Presents the elements of the drawing to Qt's accessibility layer as children of the canvas
 * widget. A factory makes one interface for the canvas, which lists the tool's elements in file
 * order and creates a child interface for an element when it is asked for. The children are
 * registered with QAccessible, and the canvas interface keeps their ids so that it can find them
 * again and release them. Names, positions and selection are read from the tool at each query, so
 * edits to the drawing need no copying here.
 */
#include "app/CanvasAccessible.h"

#include "app/CanvasWidget.h"
#include "session/Keyboard.h"
#include "session/ValueStreamTool.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <mutex>
#include <set>

namespace quom {

namespace {

// One element of the drawing. It holds no pointer into the diagram, only
// the element's key, and asks the tool each time: an element removed since
// makes it invalid instead of dangling.
class ElementAccessible : public QAccessibleInterface {
public:
    ElementAccessible(CanvasWidget* canvas, ElementKey element) : canvas_(canvas), element_(element) {}

    // Fails when the widget is gone or when the element no longer has a main item. The methods
    // below check it before they call tool() on the canvas.
    bool isValid() const override { return canvas_ && main_item_of(canvas_->tool(), element_).has_value(); }
    // An element has no QObject of its own, so Qt can't find its interface by object; it is found
    // by its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    // Only the name is answered; other kinds of text come back empty.
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return QString::fromStdString(element_accessible_name(canvas_->tool(), element_));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Screen rectangle of the element. Subtracting the view offset turns canvas units into widget
    // coordinates, which are then mapped to the screen: x1 = 500 with view_x 200 lies at x = 300
    // in the widget.
    QRect rect() const override {
        if (!isValid()) return {};
        const ValueStreamTool& tool = canvas_->tool();
        const std::optional<Rect> box = element_canvas_box(tool, element_);
        if (!box) return {};
        const QPoint tl = canvas_->mapToGlobal(
            QPoint(int(box->x1 - tool.canvas.view_x()), int(box->y1 - tool.canvas.view_y())));
        return QRect(tl, QSize(int(box->width()), int(box->height())));
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // With nothing selected the optional is empty and compares unequal to the key, so neither
        // selected nor focused is set.
        const std::optional<ElementKey> selected = keyboard_element(canvas_->tool());
        s.selected = selected == element_;
        s.focused = s.selected && canvas_->hasFocus();
        // The screen rectangle is mapped back to widget coordinates for the test. A partly visible
        // element counts as on screen; one without a box has an empty rectangle and counts as
        // offscreen.
        s.offscreen = !canvas_->rect().intersects(QRect(canvas_->mapFromGlobal(rect().topLeft()), rect().size()));
        return s;
    }

    const ElementKey& element() const { return element_; }

private:
    // Becomes null when the widget is destroyed, which isValid() relies on.
    QPointer<CanvasWidget> canvas_;
    ElementKey element_;
};

class CanvasAccessibleImpl : public QAccessibleWidget {
public:
    explicit CanvasAccessibleImpl(CanvasWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
    // The registered children belong to QAccessible's cache, so they are released by id and not
    // with delete.
    ~CanvasAccessibleImpl() override {
        for (const auto& [element, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        refresh();
        return static_cast<int>(elements_.size());
    }
    QAccessibleInterface* child(int index) const override {
        refresh();
        if (index < 0 || index >= static_cast<int>(elements_.size())) return nullptr;
        return interface_of(elements_[static_cast<std::size_t>(index)]);
    }
    // A null or foreign interface fails the cast and gives -1. Elements are compared by key, so
    // the answer doesn't depend on which interface object is passed.
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* e = dynamic_cast<const ElementAccessible*>(child);
        if (!e) return -1;
        refresh();
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i] == e->element()) return static_cast<int>(i);
        return -1;
    }
    // Null while the canvas lacks the focus, even if an element is selected.
    // CanvasWidget::tell_accessibility takes null as the sign to report a removed selection.
    QAccessibleInterface* focusChild() const override {
        const auto* canvas = static_cast<const CanvasWidget*>(widget());
        if (!canvas->hasFocus()) return nullptr;
        const std::optional<ElementKey> selected = keyboard_element(canvas->tool());
        return selected ? interface_of(*selected) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Zeichenfläche");
        return QAccessibleWidget::text(t);
    }

    // The interface of an element, made once and kept while the element lives.
    ElementAccessible* interface_of(const ElementKey& element) const {
        auto it = ids_.find(element);
        // An id that no longer resolves falls through, and a new interface replaces it in the map.
        // The cast holds because only ElementAccessible objects are entered in ids_.
        if (it != ids_.end())
            if (auto* known = static_cast<ElementAccessible*>(QAccessible::accessibleInterface(it->second)))
                return known;
        auto* made = new ElementAccessible(static_cast<CanvasWidget*>(widget()), element);
        // Registering hands the new object to QAccessible; from here on it is reached and deleted
        // through its id.
        ids_[element] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

private:
    // The elements now, and the interfaces of elements gone are given up.
    void refresh() const {
        elements_ = elements_in_file_order(static_cast<const CanvasWidget*>(widget())->tool());
        // Sweeping waits until there are more than 16 surplus ids, so most queries skip building
        // the set: with 10 elements, 26 ids are left alone and 27 start a sweep. Until then,
        // interfaces of removed elements stay and report themselves as invalid.
        if (ids_.size() <= elements_.size() + 16) return;
        const std::set<ElementKey> live(elements_.begin(), elements_.end());
        for (auto it = ids_.begin(); it != ids_.end();) {
            if (live.count(it->first)) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it->second);
            it = ids_.erase(it);
        }
    }

    // Both are mutable because Qt's query methods are const, yet they refresh the list and create
    // interfaces on demand.
    mutable std::vector<ElementKey> elements_;
    mutable std::map<ElementKey, QAccessible::Id> ids_;
};

// Null for other classes leaves them to Qt's remaining factories. The name must include the
// namespace, as the meta-object reports it.
QAccessibleInterface* canvas_factory(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("quom::CanvasWidget") && object && object->isWidgetType())
        return new CanvasAccessibleImpl(static_cast<CanvasWidget*>(object));
    return nullptr;
}

}  // namespace

void install_canvas_accessibility() {
    // The factory list is the application's: one entry however many windows.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(canvas_factory); });
}

}  // namespace quom
