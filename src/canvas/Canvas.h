#pragma once

#include <QImage>
#include <QSize>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quom {

using ItemId = int;

enum class ItemKind { Line, Rectangle, Oval, Polygon, Arc, Text, Image };

// Where the anchor point lies on a text or image item.
enum class Anchor { Center, N, NE, E, SE, S, SW, W, NW };

struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width() const { return x2 - x1; }
    double height() const { return y2 - y1; }
    bool intersects(const Rect& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    bool operator==(const Rect&) const = default;
};

// A font as the drawing uses it: family, size in points (shown at 96 dpi),
// bold. The family "Segoe UI" falls back to a fixed open font where it is not
// installed (see canvas/Fonts.h).
struct Font {
    std::string family = "Segoe UI";
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

// An image made only when it is first drawn (a symbol decodes its master
// then), whose size is known before: a map that shows 77 symbols need not
// decode and scale all of them to be opened, measured or zoomed.
struct DeferredImage {
    QSize size;
    std::function<QImage()> make;
};

// Options of an item. Colours are "#rrggbb" texts; empty means none.
// For lines `fill` is the line colour; for rectangles, ovals, polygons and
// arcs `fill` is the inside and `outline` the border.
struct ItemOptions {
    std::string fill;
    std::string outline;
    double width = 1.0;
    std::vector<int> dash;  // on/off lengths in canvas units; empty = solid
    std::string text;
    Font font;
    Anchor anchor = Anchor::Center;
    double wrap_width = 0;  // text: wrap at this width in canvas units; 0 = no wrap
    double elide_width = 0; // text: lines wider than this are shown cut with "…"; 0 = never
    QImage image;           // image items; a null image draws nothing
    std::shared_ptr<const DeferredImage> deferred_image;  // image items without `image`
    bool hidden = false;    // hidden items are neither drawn nor found by find_overlapping
    double start = 0;       // arc: start angle in degrees, counter-clockwise from 3 o'clock
    double extent = 90;     // arc: extent in degrees
};

// The image an image item shows: its own, else the one its deferred source
// makes (null when there is none).
inline QImage shown_image(const ItemOptions& o) {
    if (!o.image.isNull() || !o.deferred_image) return o.image;
    return o.deferred_image->make();
}
// Whether an image item shows an image, without making a deferred one.
inline bool has_image(const ItemOptions& o) {
    return !o.image.isNull() || (o.deferred_image && !o.deferred_image->size.isEmpty());
}

// An item's coordinates. Up to eight numbers (every shape but long
// polylines) are kept in the item itself: a zoom step sets the coordinates of
// every item, and a separate buffer per item was a cache miss each.
class Coords {
public:
    static constexpr std::size_t kInline = 8;

    void assign(std::span<const double> values) {
        size_ = values.size();
        if (size_ <= kInline) {
            std::copy(values.begin(), values.end(), inline_.begin());
            heap_.clear();
        } else {
            heap_.assign(values.begin(), values.end());
        }
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double* data() { return size_ <= kInline ? inline_.data() : heap_.data(); }
    const double* data() const { return size_ <= kInline ? inline_.data() : heap_.data(); }
    double& operator[](std::size_t i) { return data()[i]; }
    double operator[](std::size_t i) const { return data()[i]; }
    double* begin() { return data(); }
    double* end() { return data() + size_; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size_; }
    std::vector<double> to_vector() const { return {begin(), end()}; }

    bool operator==(const Coords& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
    bool operator==(const std::vector<double>& v) const { return std::equal(begin(), end(), v.begin(), v.end()); }

private:
    std::array<double, kInline> inline_{};
    std::vector<double> heap_;
    std::size_t size_ = 0;
};

// An item's tags as entries of its canvas's tag table, in the order given
// (Canvas::tags names them): numbers instead of texts, since a large map has
// hundreds of thousands of items with four or five tags each.
class TagIds {
public:
    static constexpr std::size_t kInline = 5;

    TagIds() = default;
    TagIds(const TagIds& o) { assign(std::span<const std::uint32_t>(o.begin(), o.size())); }
    TagIds& operator=(const TagIds& o) {
        if (this != &o) assign(std::span<const std::uint32_t>(o.begin(), o.size()));
        return *this;
    }
    TagIds(TagIds&& o) noexcept : size_(o.size_), inline_(o.inline_), heap_(std::move(o.heap_)) { o.size_ = 0; }
    TagIds& operator=(TagIds&& o) noexcept {
        size_ = o.size_;
        inline_ = o.inline_;
        heap_ = std::move(o.heap_);
        o.size_ = 0;
        return *this;
    }

    void assign(std::span<const std::uint32_t> ids) {
        if (ids.size() <= kInline) {
            std::copy(ids.begin(), ids.end(), inline_.begin());
            heap_.reset();
        } else {
            auto more = std::make_unique<std::uint32_t[]>(ids.size());
            std::copy(ids.begin(), ids.end(), more.get());
            heap_ = std::move(more);
        }
        size_ = static_cast<std::uint32_t>(ids.size());
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint32_t* begin() const { return heap_ ? heap_.get() : inline_.data(); }
    const std::uint32_t* end() const { return begin() + size_; }
    bool contains(std::uint32_t id) const { return std::find(begin(), end(), id) != end(); }

private:
    std::uint32_t size_ = 0;
    std::array<std::uint32_t, kInline> inline_{};
    std::unique_ptr<std::uint32_t[]> heap_;  // only beyond kInline
};

// Tag names handed to the canvas: a braced list of texts or a vector. It
// refers to them, so it lives only for the call it is passed to.
class TagNames {
public:
    TagNames() = default;
    TagNames(std::initializer_list<std::string_view> names) : views_(names), size_(names.size()) {}
    TagNames(const std::vector<std::string>& names) : strings_(names.data()), size_(names.size()) {}
    std::size_t size() const { return size_; }
    std::string_view operator[](std::size_t i) const { return strings_ ? std::string_view(strings_[i]) : views_.begin()[i]; }

private:
    std::initializer_list<std::string_view> views_;
    const std::string* strings_ = nullptr;
    std::size_t size_ = 0;
};

struct Item {
    ItemId id = 0;
    ItemKind kind = ItemKind::Line;
    Coords coords;  // x0, y0, x1, y1, ...
    TagIds tags;
    ItemOptions options;
    Rect bbox;            // cached bounding box in canvas units
    std::uint64_t z = 0;  // stacking key: larger is higher
    int rank = 0;         // position in the layering order, from the tags
    // Text items: the measured size, so that moving a text keeps its box exact,
    // and the text's hash for the layout cache (0 until measured).
    double text_width = 0, text_height = 0;
    std::size_t text_hash = 0;
};

// Evenly spaced lines beneath every item, across the whole world: vertical
// ones at x = 0, step, 2 step, ... up to `width`, each from 0 to `height`,
// then horizontal ones likewise. A large world has hundreds of thousands of
// them and a view shows a few hundred, so they are never stored as items:
// a painter asks for those of its area.
struct BackgroundGrid {
    int step = 0;  // 0: no grid
    double width = 0, height = 0;
    ItemOptions line;  // the look of each line

    bool operator==(const BackgroundGrid& o) const {
        return step == o.step && width == o.width && height == o.height && line.fill == o.line.fill &&
               line.width == o.line.width;
    }
};

// Retained-mode drawing area model: items with ids that are never reused,
// ordered tags, a stacking order, hit tests, and a scrollable view.
// It knows nothing of widgets; CanvasWidget paints it and feeds it the
// viewport size, CanvasRenderer draws any rectangle of it.
class Canvas {
public:
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // --- items -------------------------------------------------------------
    ItemId create(ItemKind kind, std::span<const double> coords, ItemOptions options, TagNames tags);
    ItemId create_line(const std::vector<double>& coords, ItemOptions options, TagNames tags);
    ItemId create_rectangle(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags);
    ItemId create_oval(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags);
    ItemId create_polygon(const std::vector<double>& coords, ItemOptions options, TagNames tags);
    ItemId create_arc(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags);
    ItemId create_text(double x, double y, ItemOptions options, TagNames tags);
    ItemId create_image(double x, double y, ItemOptions options, TagNames tags);

    bool exists(ItemId id) const;
    const Item* item(ItemId id) const;  // null when unknown
    std::size_t size() const;

    std::vector<double> coords(ItemId id) const;  // empty when unknown
    // Each reuses the item's coordinate memory: a zoom step sets them all.
    void set_coords(ItemId id, const std::vector<double>& coords);
    void set_coords(ItemId id, std::initializer_list<double> coords);
    void set_coords(ItemId id, std::span<const double> coords);
    void move(ItemId id, double dx, double dy);
    void move_tag(const std::string& tag, double dx, double dy);

    const ItemOptions* options(ItemId id) const;
    // Changes options through a callback; the bounding box is recomputed.
    void configure(ItemId id, const std::function<void(ItemOptions&)>& change);
    // A text item's place and look in one update that writes only what
    // differs (box fields are placed again at every zoom and drag step, and
    // most of their options stay as they are). Options not named here go back
    // to their defaults, as if the item were created anew.
    struct TextLook {
        std::string_view text;
        std::string_view fill;
        Anchor anchor = Anchor::Center;
        const Font& font;
        double wrap_width = 0;

        // The options of a new text item that looks like this.
        ItemOptions options() const {
            ItemOptions o;
            o.text = text;
            o.fill = fill;
            o.anchor = anchor;
            o.font = font;
            o.wrap_width = wrap_width;
            return o;
        }
    };
    void place_text(ItemId id, double x, double y, const TextLook& look);
    void configure_tag(const std::string& tag, const std::function<void(ItemOptions&)>& change);
    void set_fill(ItemId id, const std::string& color);
    void set_outline(ItemId id, const std::string& color);
    void set_text(ItemId id, const std::string& text);
    // A new font for a text item; nothing happens when it is the same one.
    void set_font(ItemId id, const Font& font);
    void set_font_size(ItemId id, int size);  // the same for the size alone
    void set_hidden(ItemId id, bool hidden);
    void set_image(ItemId id, const QImage& image);
    // Shows an image made when the item is first drawn (see DeferredImage).
    void set_deferred_image(ItemId id, std::shared_ptr<const DeferredImage> image);
    std::string text(ItemId id) const;

    std::vector<std::string> tags(ItemId id) const;  // empty when unknown
    bool has_tag(ItemId id, const std::string& tag) const;
    void add_tag(ItemId id, const std::string& tag);
    void remove_tag(ItemId id, const std::string& tag);

    void delete_item(ItemId id);
    void delete_tag(const std::string& tag);
    void clear();

    // --- queries (results in stacking order, bottom first) -------------------
    std::vector<ItemId> find_withtag(const std::string& tag) const;  // "all" gives every item
    std::vector<ItemId> find_all() const;
    // Items whose shape touches the rectangle: unfilled rectangles, ovals and
    // polygons and all arcs only along their outline; lines within half their
    // width; text and images by their bounding box. Hidden items are skipped.
    std::vector<ItemId> find_overlapping(double x1, double y1, double x2, double y2) const;
    // Outline-inclusive box; none for unknown and hidden items and for items
    // that cover no area (an empty text, an image item without image).
    std::optional<Rect> bbox(ItemId id) const;
    std::optional<Rect> bbox_tag(const std::string& tag) const;  // union over the tag's items
    // The visible items whose bounding box touches `area`, bottom first: what
    // a painter of that area has to draw.
    std::vector<const Item*> items_in_area(const Rect& area) const;

    // --- background grid -----------------------------------------------------
    // Kept by clear(); never found by hit tests or tag queries.
    void set_background_grid(BackgroundGrid grid);
    const BackgroundGrid& background_grid() const { return grid_; }
    // The grid lines whose bounding box touches `area`, as items (id 0) that
    // draw like line items, vertical ones first, each direction in order.
    std::vector<Item> grid_lines_in_area(const Rect& area) const;
    // Grid lines first, then items_in_area: everything a painter of `area`
    // draws, bottom first. The pointers into `grid` stay valid while it lives.
    struct AreaContent {
        std::vector<Item> grid;
        std::vector<const Item*> items;
    };
    AreaContent content_in_area(const Rect& area) const;

    // --- stacking ----------------------------------------------------------
    void raise(ItemId id);                  // to the top
    void raise_tag(const std::string& tag); // all to the top, keeping their order
    void lower(ItemId id);                  // to the bottom
    void lower_tag(const std::string& tag);
    // Fixes the layering order: first every item tagged bottom_tag goes to the
    // bottom, then each tag of `order` is raised in turn. Computed per item as
    // a rank, so applying it is one stable sort when the stack is next read.
    // An item with several tags of `order` ends where the raise of its last
    // such tag put it, among equals as the earlier raises left them.
    void set_layering_order(std::vector<std::string> order, std::string bottom_tag);
    void apply_layering();

    // --- view ----------------------------------------------------------------
    void set_scroll_region(const Rect& region);
    const Rect& scroll_region() const { return scroll_region_; }
    void set_viewport_size(double width, double height);
    double viewport_width() const { return viewport_w_; }
    double viewport_height() const { return viewport_h_; }
    double view_x() const { return view_x_; }  // canvas x at the window's left edge
    double view_y() const { return view_y_; }
    double canvasx(double window_x) const { return view_x_ + window_x; }
    double canvasy(double window_y) const { return view_y_ + window_y; }
    std::pair<double, double> xview() const;  // visible fractions of the scroll region
    std::pair<double, double> yview() const;
    void xview_moveto(double fraction);
    void yview_moveto(double fraction);
    void xview_scroll(int n, bool pages = false);  // a unit is a tenth of the visible width
    void yview_scroll(int n, bool pages = false);
    void scan_mark(double window_x, double window_y);
    void scan_dragto(double window_x, double window_y, double gain = 10);

    // --- drawing brought up to date on demand ---------------------------------
    // An owner that leaves parts of the drawing out of date (a zoom step draws
    // the view at once and the rest later) sets `bring_up_to_date` and marks
    // the canvas out of date. Every read of geometry then calls it first, with
    // the area the read looks at (null: anything), so no read sees an old
    // place. Reads made while it runs, or under a `Quiet`, do not call it.
    std::function<void(const Rect* area)> bring_up_to_date;
    void set_out_of_date(bool out_of_date) { out_of_date_ = out_of_date; }
    bool out_of_date() const { return out_of_date_; }
    void bring_area_up_to_date(const Rect& area) const { pull(&area); }
    void bring_all_up_to_date() const { pull(nullptr); }
    // Files moved items in the spatial index and restores the stacking now,
    // work a read would otherwise do: after a large change made between
    // inputs, so that the next input does not pay for it.
    void settle() const;
    // For code that is itself bringing items up to date and reads only what
    // it has just drawn.
    class Quiet {
    public:
        explicit Quiet(const Canvas& c) : c_(c), was_(c.pulling_) { c_.pulling_ = true; }
        ~Quiet() { c_.pulling_ = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        const Canvas& c_;
        bool was_;
    };

    // Called after anything visible changed (items or view), for repainting.
    std::function<void()> on_changed;
    // Called after the view or the scroll region changed, for the scrollbars.
    std::function<void()> on_view_changed;
    // Counts every change; a painter can compare it to skip work.
    std::uint64_t revision() const { return revision_; }

private:
    // implementation state; see Canvas.cpp
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Rect scroll_region_;
    BackgroundGrid grid_;
    double viewport_w_ = 1, viewport_h_ = 1;
    double view_x_ = 0, view_y_ = 0;
    std::uint64_t revision_ = 0;
    bool out_of_date_ = false;
    mutable bool pulling_ = false;

    void pull(const Rect* area) const;

    Item* find_item(ItemId id);
    void refresh_geometry(Item& item, bool relayout_text);
    void item_changed();
    void set_view(double x, double y, bool force_notify = false);
};

}  // namespace quom
