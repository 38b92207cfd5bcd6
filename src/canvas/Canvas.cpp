#include "canvas/Canvas.h"

#include "canvas/Fonts.h"
#include "canvas/IdSet.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quom {

namespace {

// Side of the finest cell of the spatial index in canvas units. A rebuild
// may use coarser cells (this times a power of two) so that its dense grid
// stays in proportion to the number of items.
constexpr double kCellSize = 256.0;
// Coarsest cells a rebuild chooses: 256 << 8 = 65536 canvas units.
constexpr int kMaxCellShift = 8;
// Items that would cover more cells than this (huge frames, very long lines at
// high zoom) are kept in one list that every query checks instead.
constexpr long long kMaxCellsPerItem = 1024;
// Between rebuilds, an item placed over more cells than this goes to that list
// too: a zoom step re-places the swimlanes' lines, which span the world, and
// filing each into hundreds of sparse cells cost more than the rest of the step.
constexpr long long kMaxOverlayCellsPerItem = 16;
// Past this many items added to that list since the rebuild, every query
// checking them costs more than a rebuild.
constexpr std::size_t kMaxBigGrowth = 1024;
// Stacking keys start in the middle of the range so that lowering can count
// down as freely as raising counts up.
constexpr std::uint64_t kZBase = std::uint64_t(1) << 62;
// Per-id data lives in pages, so that the storage of long-deleted ids is
// given back although ids are never reused. Pages are small (32 KB) because
// a long session leaves a few live items scattered over the ids it made,
// and each one keeps its whole page.
constexpr int kPageBits = 9;
constexpr ItemId kPageSize = ItemId(1) << kPageBits;
// Layering keys are bit masks; the lowest bit tells "not bottom".
constexpr std::size_t kMaxLayerTags = 63;

struct CellRange {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool operator==(const CellRange&) const = default;
    long long count() const {
        if (x2 < x1 || y2 < y1) return 0;
        return (static_cast<long long>(x2) - x1 + 1) * (static_cast<long long>(y2) - y1 + 1);
    }
};

// Cells at the finest size. Only monotony matters (a box that touches
// another never gets cells that miss the other's), so instead of a floor the
// value is offset into the positive range and truncated. Coarser cells follow
// by an arithmetic shift, which floors like the division it stands for.
constexpr double kCellLimit = 1e9;
constexpr double kCellOffset = 1073741824.0;  // 2^30: keeps clamped cells positive
constexpr int kCellOffsetInt = 1 << 30;

inline int cell_of(double v) {
    // max(limit, NaN) is the limit, as with the vector instructions below.
    const double c = std::min(kCellLimit, std::max(-kCellLimit, v * (1.0 / kCellSize)));
    return static_cast<int>(c + kCellOffset) - kCellOffsetInt;
}

// Runs for every item whose box changes, so all four at once where possible.
inline CellRange cells_of(const Rect& r) {
#if defined(__SSE2__)
    static_assert(sizeof(Rect) == 4 * sizeof(double) && sizeof(CellRange) == 4 * sizeof(int));
    const __m128d scale = _mm_set1_pd(1.0 / kCellSize), low = _mm_set1_pd(-kCellLimit),
                  high = _mm_set1_pd(kCellLimit), offset = _mm_set1_pd(kCellOffset);
    auto cells = [&](__m128d v) {
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_min_pd(_mm_max_pd(_mm_mul_pd(v, scale), low), high), offset));
    };
    const __m128i both = _mm_unpacklo_epi64(cells(_mm_loadu_pd(&r.x1)), cells(_mm_loadu_pd(&r.x2)));
    CellRange out;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_sub_epi32(both, _mm_set1_epi32(kCellOffsetInt)));
    return out;
#else
    return CellRange{cell_of(r.x1), cell_of(r.y1), cell_of(r.x2), cell_of(r.y2)};
#endif
}

CellRange coarser(const CellRange& c, int shift) {
    return CellRange{c.x1 >> shift, c.y1 >> shift, c.x2 >> shift, c.y2 >> shift};
}

CellRange cells_of(const Rect& r, int shift) { return coarser(cells_of(r), shift); }

std::uint64_t cell_key(int cx, int cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
}

Rect normalized(double x1, double y1, double x2, double y2) {
    return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Rect expanded(const Rect& r, double d) { return Rect{r.x1 - d, r.y1 - d, r.x2 + d, r.y2 + d}; }

bool degenerate(const Rect& r) { return !(r.x1 < r.x2) || !(r.y1 < r.y2); }

Rect coords_rect(const Coords& c) {
    if (c.size() < 4) return c.size() >= 2 ? Rect{c[0], c[1], c[0], c[1]} : Rect{};
    return normalized(c[0], c[1], c[2], c[3]);
}

Rect anchored(double x, double y, double w, double h, Anchor a) {
    double left = x - w / 2, top = y - h / 2;
    switch (a) {
    case Anchor::Center: break;
    case Anchor::N: top = y; break;
    case Anchor::NE: left = x - w; top = y; break;
    case Anchor::E: left = x - w; break;
    case Anchor::SE: left = x - w; top = y - h; break;
    case Anchor::S: top = y - h; break;
    case Anchor::SW: left = x; top = y - h; break;
    case Anchor::W: left = x; break;
    case Anchor::NW: left = x; top = y; break;
    }
    return Rect{left, top, left + w, top + h};
}

// Half the width of the band that counts as an outline or a line: never
// thinner than a pixel, so that a hairline can still be hit.
double half_width(double width) { return std::max(width / 2, 0.5); }

// Half outline width of closed shapes; a shape without outline colour has none.
double outline_half(const ItemOptions& o) { return o.outline.empty() ? 0.0 : half_width(o.width); }

// A closed shape without fill is hit only on its border, unless it has no
// outline either: then the area is all there is to hit.
bool area_hit(const ItemOptions& o) { return !o.fill.empty() || o.outline.empty(); }

double point_rect_dist(double px, double py, const Rect& r) {
    double dx = std::max({r.x1 - px, 0.0, px - r.x2});
    double dy = std::max({r.y1 - py, 0.0, py - r.y2});
    return std::hypot(dx, dy);
}

double point_segment_dist(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay;
    double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// Liang-Barsky clipping: does the segment touch the closed rectangle?
bool segment_touches_rect(double ax, double ay, double bx, double by, const Rect& r) {
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const std::array<double, 4> p{-dx, dx, -dy, dy};
    const std::array<double, 4> q{ax - r.x1, r.x2 - ax, ay - r.y1, r.y2 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            double t = q[i] / p[i];
            if (p[i] < 0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
        }
    }
    return true;
}

double segment_rect_dist(double ax, double ay, double bx, double by, const Rect& r) {
    if (segment_touches_rect(ax, ay, bx, by, r)) return 0;
    return std::min({point_rect_dist(ax, ay, r), point_rect_dist(bx, by, r),
                     point_segment_dist(r.x1, r.y1, ax, ay, bx, by), point_segment_dist(r.x2, r.y1, ax, ay, bx, by),
                     point_segment_dist(r.x1, r.y2, ax, ay, bx, by), point_segment_dist(r.x2, r.y2, ax, ay, bx, by)});
}

// Distance from the polyline through pts (x, y pairs) to the rectangle.
double polyline_rect_dist(const double* pts, std::size_t n, bool closed, const Rect& r) {
    if (n < 2) return std::numeric_limits<double>::infinity();
    if (n < 4) return point_rect_dist(pts[0], pts[1], r);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 3 < n; i += 2) {
        best = std::min(best, segment_rect_dist(pts[i], pts[i + 1], pts[i + 2], pts[i + 3], r));
        if (best == 0) return 0;
    }
    if (closed && n >= 6) best = std::min(best, segment_rect_dist(pts[n - 2], pts[n - 1], pts[0], pts[1], r));
    return best;
}

bool point_in_polygon(const Coords& c, double px, double py) {
    bool inside = false;
    const std::size_t n = c.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Does the rectangle touch the axis-parallel ellipse? Scaling each axis by its
// radius turns the ellipse into the unit circle and keeps the rectangle a
// rectangle, so the nearest point is found by clamping.
bool rect_touches_ellipse(double cx, double cy, double a, double b, const Rect& r) {
    a = std::max(a, 1e-9);
    b = std::max(b, 1e-9);
    double nx = (std::clamp(cx, r.x1, r.x2) - cx) / a;
    double ny = (std::clamp(cy, r.y1, r.y2) - cy) / b;
    return nx * nx + ny * ny <= 1.0;
}

bool point_strictly_in_ellipse(double px, double py, double cx, double cy, double a, double b) {
    double nx = (px - cx) / a, ny = (py - cy) / b;
    return nx * nx + ny * ny < 1.0;
}

// The arc's outline as a polyline. Angles are the visible angles from the
// centre, counter-clockwise from 3 o'clock, as the painter draws them.
void arc_points(const Item& it, std::vector<double>& out) {
    out.clear();
    Rect r = coords_rect(it.coords);
    double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
    double a = r.width() / 2, b = r.height() / 2;
    double extent = std::clamp(it.options.extent, -360.0, 360.0);
    int steps = std::max(4, static_cast<int>(std::ceil(std::abs(extent) / 3.0)));
    for (int i = 0; i <= steps; ++i) {
        double deg = it.options.start + extent * i / steps;
        double th = deg * std::numbers::pi / 180.0;
        double t = std::atan2(a * std::sin(th), b * std::cos(th));
        out.push_back(cx + a * std::cos(t));
        out.push_back(cy - b * std::sin(t));
    }
}

Rect arc_bbox(const Item& it) {
    Rect r = coords_rect(it.coords);
    double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
    double a = r.width() / 2, b = r.height() / 2;
    double start = it.options.start;
    double extent = std::clamp(it.options.extent, -360.0, 360.0);
    double lo = std::min(start, start + extent), hi = std::max(start, start + extent);
    auto point = [&](double deg) {
        // The axis points exactly, so that a quarter arc's box has whole edges.
        double q = std::fmod(deg, 360.0);
        if (q < 0) q += 360.0;
        if (q == 0) return std::pair<double, double>{cx + a, cy};
        if (q == 90) return std::pair<double, double>{cx, cy - b};
        if (q == 180) return std::pair<double, double>{cx - a, cy};
        if (q == 270) return std::pair<double, double>{cx, cy + b};
        double th = deg * std::numbers::pi / 180.0;
        double t = std::atan2(a * std::sin(th), b * std::cos(th));
        return std::pair<double, double>{cx + a * std::cos(t), cy - b * std::sin(t)};
    };
    auto [x0, y0] = point(lo);
    Rect box{x0, y0, x0, y0};
    auto include = [&box](std::pair<double, double> p) {
        box.x1 = std::min(box.x1, p.first);
        box.x2 = std::max(box.x2, p.first);
        box.y1 = std::min(box.y1, p.second);
        box.y2 = std::max(box.y2, p.second);
    };
    include(point(hi));
    // The axis extremes the sweep passes.
    for (double q = std::ceil(lo / 90.0) * 90.0; q < hi; q += 90.0) include(point(q));
    return box;
}

Rect image_box(const Item& it) {
    const QImage& img = it.options.image;
    double x = it.coords.size() >= 2 ? it.coords[0] : 0, y = it.coords.size() >= 2 ? it.coords[1] : 0;
    if (img.isNull() && it.options.deferred_image) {
        const QSize size = it.options.deferred_image->size;
        if (size.isEmpty()) return Rect{x, y, x, y};
        return anchored(x, y, size.width(), size.height(), it.options.anchor);
    }
    if (img.isNull()) return Rect{x, y, x, y};
    double dpr = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1.0;
    return anchored(x, y, img.width() / dpr, img.height() / dpr, it.options.anchor);
}

// Exact shape test of one visible item against a query rectangle whose
// bounding-box overlap is already known.
bool shape_touches(const Item& it, const Rect& q, std::vector<double>& scratch) {
    const ItemOptions& o = it.options;
    switch (it.kind) {
    case ItemKind::Line:
        return polyline_rect_dist(it.coords.data(), it.coords.size(), false, q) <= half_width(o.width);
    case ItemKind::Rectangle: {
        Rect r = coords_rect(it.coords);
        double hw = outline_half(o);
        if (!expanded(r, hw).intersects(q)) return false;
        if (area_hit(o)) return true;
        Rect in = expanded(r, -hw);
        bool inside_hole = in.x1 < q.x1 && q.x2 < in.x2 && in.y1 < q.y1 && q.y2 < in.y2;
        return !inside_hole;
    }
    case ItemKind::Oval: {
        Rect r = coords_rect(it.coords);
        double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
        double a = r.width() / 2, b = r.height() / 2;
        double hw = outline_half(o);
        if (!rect_touches_ellipse(cx, cy, a + hw, b + hw, q)) return false;
        if (area_hit(o)) return true;
        double ia = a - hw, ib = b - hw;
        if (ia <= 0 || ib <= 0) return true;
        bool inside_hole = point_strictly_in_ellipse(q.x1, q.y1, cx, cy, ia, ib) &&
                           point_strictly_in_ellipse(q.x2, q.y1, cx, cy, ia, ib) &&
                           point_strictly_in_ellipse(q.x1, q.y2, cx, cy, ia, ib) &&
                           point_strictly_in_ellipse(q.x2, q.y2, cx, cy, ia, ib);
        return !inside_hole;
    }
    case ItemKind::Polygon: {
        const auto& c = it.coords;
        double border = polyline_rect_dist(c.data(), c.size(), true, q);
        if (border <= outline_half(o)) return true;
        // The query does not cross the border here, so it lies either wholly
        // inside or wholly outside: one of its corners tells which.
        return area_hit(o) && c.size() >= 6 && point_in_polygon(c, q.x1, q.y1);
    }
    case ItemKind::Arc:
        arc_points(it, scratch);
        return polyline_rect_dist(scratch.data(), scratch.size(), false, q) <= half_width(o.width);
    case ItemKind::Text:
    case ItemKind::Image:
        return !degenerate(it.bbox);
    }
    return false;
}

// Which part of the spatial index holds an item's current place: the cells,
// row lists or column lists of the dense grid, the overlay or the big list.
// Entries of the dense grid are never removed one by one: one whose item is
// no longer filed there is skipped by the queries until the next rebuild.
enum class Filed : std::uint8_t { None, Cells, Rows, Columns, Overlay, Big };

struct alignas(64) Slot {  // one cache line each
    Item* item = nullptr;
    // Stacking key. Kept here rather than in the item, so that reordering
    // touches only this dense array; Item::z is brought up to date when an
    // item is handed out.
    std::uint64_t z = 0;
    std::uint64_t key = 1;  // layering key, see layer_key()
    CellRange fine;   // cells of the current bounding box at the finest size
    CellRange cells;  // where it is filed, in the index's current cells
    std::uint32_t stamp = 0;
    Filed filed = Filed::None;
    bool queued = false;  // waits in grid_queue for its place in the index
};

struct Page {
    std::array<Slot, kPageSize> entries;
    int live = 0;
};

// The items themselves, in blocks filled in creation order; a deleted item's
// place is taken by the next new one. A zoom step updates every item in
// creation order, which then reads memory forward instead of jumping between
// heap nodes scattered among the items' own strings and vectors.
class ItemPool {
public:
    Item* acquire() {
        ++live_;
        if (!free_.empty()) {
            Item* it = free_.back();
            free_.pop_back();
            return it;
        }
        if (used_ == block_size_) {
            // Blocks grow with the drawing: a large one is advised to the
            // kernel as huge pages, which halves the time a map of a hundred
            // thousand items spends on first touching its memory. Items are
            // made as they are handed out, so that memory is written once.
            block_size_ = blocks_.empty() ? kFirstBlock : std::min(block_size_ * 2, kLargestBlock);
            blocks_.emplace_back(new_block(block_size_), BlockDeleter{});
            used_ = 0;
        }
        Item* it = new (blocks_.back().get() + used_) Item{};
        blocks_.back().get_deleter().made = ++used_;
        return it;
    }
    void release(Item* it) {
        *it = Item{};  // gives back the item's memory now
        free_.push_back(it);
        --live_;
    }
    void clear() {
        blocks_.clear();
        free_.clear();
        block_size_ = used_ = 0;
        live_ = 0;
    }
    std::size_t live() const { return live_; }

private:
    static constexpr std::size_t kFirstBlock = 1024;
    static constexpr std::size_t kLargestBlock = 16384;
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;

    struct BlockDeleter {
        std::size_t made = 0;  // items made so far, from the start
        void operator()(Item* items) const {
            std::destroy_n(items, made);
            std::free(items);
        }
    };
    static Item* new_block(std::size_t count) {
        const bool huge = count * sizeof(Item) >= kHugePage;
        const std::size_t align = huge ? kHugePage : 64;
        const std::size_t bytes = (count * sizeof(Item) + align - 1) / align * align;
        void* memory = std::aligned_alloc(align, bytes);
        if (!memory) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        if (huge) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<Item*>(memory);
    }

    std::vector<std::unique_ptr<Item, BlockDeleter>> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0;
    std::vector<Item*> free_;
    std::size_t live_ = 0;
};

// The items of one tag. Most tags name one element (a few dozen items,
// created and deleted together) and live in a short array; a tag that grows
// large moves to a hash set. Members come in no particular order.
// What one tag says about the layering of its items: its place in the
// layering order (-1: none) and whether it is the bottom tag.
struct TagLayer {
    int layer = -1;
    bool bottom = false;
};

class TagMembers {
public:
    TagLayer layering;  // kept here, so that tagging an item looks a tag up once

    void insert(ItemId id) {
        if (big_.empty() && small_.size() < kSmall) {
            if (small_.empty()) small_.reserve(8);  // an element's tag gets a dozen items or more, one after the other
            if (std::find(small_.begin(), small_.end(), id) == small_.end()) small_.push_back(id);
            return;
        }
        if (big_.empty()) {
            for (ItemId s : small_) big_.insert(s);
            small_ = {};
        }
        big_.insert(id);
    }
    void erase(ItemId id) {
        if (!big_.empty()) {
            big_.erase(id);
            return;
        }
        const auto it = std::find(small_.begin(), small_.end(), id);
        if (it == small_.end()) return;
        *it = small_.back();
        small_.pop_back();
    }
    bool empty() const { return small_.empty() && big_.empty(); }
    template <class F>
    void for_each(F&& f) const {
        for (ItemId id : small_) f(id);
        big_.for_each(f);
    }
    std::vector<ItemId> ids() const {
        std::vector<ItemId> out(small_.begin(), small_.end());
        big_.for_each([&](ItemId id) { out.push_back(id); });
        return out;
    }

private:
    static constexpr std::size_t kSmall = 32;
    std::vector<ItemId> small_;
    FlatIdSet big_;
};

// One tag of the table: its name and its items. An entry whose last item
// leaves is given to the next new tag.
struct TagEntry {
    std::string name;
    TagMembers members;
};

// Looks tags up by any text without building a string.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

}  // namespace

struct Canvas::Impl {
    std::vector<std::unique_ptr<Page>> pages;
    ItemId next_id = 1;

    // Tags by number (items keep the numbers) and by name.
    std::vector<TagEntry> tag_table;
    std::vector<std::uint32_t> free_tags;
    NameMap<std::uint32_t> tag_ids;
    // Spatial index. A rebuild files every item into a dense grid over the
    // rectangle `dense_area` of cells, stored as compressed rows: the ids in
    // cell i (row by row) are dense_ids[dense_start[i] .. dense_start[i + 1]).
    // Long thin items (background grid lines, swimlanes) would fill a whole
    // row or column of cells each; they are listed once per row in
    // row_ids / row_start (or per column in col_ids / col_start) instead.
    // Items placed after the rebuild (drags, creations) go to the sparse
    // `overlay`; what they left in the dense grid stays there and is skipped.
    // Items too large for cells are kept in `big`.
    int cell_shift = 0;  // cells are kCellSize << cell_shift wide
    CellRange dense_area;
    std::size_t dense_w = 0, dense_h = 0;
    int long_w = 0, long_h = 0;  // an item at least this long goes to a row (column) list
    // 32 bits: an overflow would need an id array of more than 16 GB.
    std::vector<std::uint32_t> dense_start, row_start, col_start;
    std::vector<ItemId> dense_ids, row_ids, col_ids;
    std::unordered_map<std::uint64_t, std::vector<ItemId>> overlay;
    std::vector<ItemId> big;
    std::size_t big_base = 0;  // big.size() after the last rebuild
    std::uint32_t stamp = 0;
    // The index is brought up to date at the next spatial query: a zoom or an
    // open moves nearly every item, and re-filing them all at once is far
    // cheaper than moving each between its cells.
    std::vector<ItemId> grid_queue;
    // Entries the queries skip: those of deleted items, and those moved items
    // left in the dense grid. Past a share of the items a rebuild pays off,
    // as it does once the overlay holds many more items than the rebuild put
    // there (items outside the dense area).
    std::size_t grid_stale = 0;
    std::size_t overlay_items = 0, overlay_base = 0;
    // The overlay cell filed last; map values stay put until erased.
    std::vector<ItemId>* last_cell = nullptr;
    std::uint64_t last_cell_key = 0;
    ItemPool items;

    // Stacking: `order` lists the ids bottom first; deleted ids stay in it
    // until the next compaction. Every item's z agrees with `order`.
    std::vector<ItemId> order;
    std::size_t dead = 0;
    std::uint64_t top = kZBase, bottom = kZBase;

    // Layering: a pending restoration covers the items whose z is at most
    // `mark`; everything created later stays above them in creation order.
    std::vector<std::string> layer_tags;
    NameMap<int> layer_index;
    std::string bottom_tag;
    bool stack_dirty = false;
    bool pending = false;
    std::uint64_t mark = 0;

    // Items raised since the stack was last read, in raise order. Their z is
    // already the final one; moving them in `order` waits for the next read,
    // so a run of raises costs one pass instead of one each.
    std::vector<ItemId> raised;

    // Reused buffers of the hot paths.
    std::vector<ItemId> scratch_ids;
    std::vector<ItemId> scratch_raised;
    std::vector<std::uint64_t> scratch_keys;
    std::vector<std::uint64_t> scratch_pos_keys;
    std::vector<std::uint32_t> scratch_buckets;
    std::vector<std::size_t> scratch_counts;
    std::vector<double> scratch_points;
    std::vector<int> scratch_cells;
    std::vector<std::uint32_t> scratch_tags;

    double scan_x = 0, scan_y = 0, scan_view_x = 0, scan_view_y = 0;

    Slot* slot(ItemId id) {
        if (id <= 0) return nullptr;
        std::size_t p = static_cast<std::size_t>(id >> kPageBits);
        if (p >= pages.size() || !pages[p]) return nullptr;
        Slot& s = pages[p]->entries[static_cast<std::size_t>(id & (kPageSize - 1))];
        return s.item ? &s : nullptr;
    }
    // For ids known to be alive.
    Slot& at(ItemId id) {
        return pages[static_cast<std::size_t>(id >> kPageBits)]->entries[static_cast<std::size_t>(id & (kPageSize - 1))];
    }
    Item* get(ItemId id) {
        Slot* s = slot(id);
        return s ? s->item : nullptr;
    }

    Slot& new_slot(ItemId id, Item* item) {
        std::size_t p = static_cast<std::size_t>(id >> kPageBits);
        if (p >= pages.size()) pages.resize(p + 1);
        if (!pages[p]) pages[p] = std::make_unique<Page>();
        ++pages[p]->live;
        Slot& s = pages[p]->entries[static_cast<std::size_t>(id & (kPageSize - 1))];
        s = Slot{};
        s.item = item;
        return s;
    }

    void free_slot(ItemId id) {
        std::size_t p = static_cast<std::size_t>(id >> kPageBits);
        Page& page = *pages[p];
        page.entries[static_cast<std::size_t>(id & (kPageSize - 1))].item = nullptr;
        // A page whose ids are all handed out and all deleted is never used again.
        if (--page.live == 0 && (static_cast<ItemId>(p + 1) << kPageBits) <= next_id) pages[p].reset();
    }

    std::uint32_t next_stamp() {
        if (++stamp == 0) {
            for (auto& page : pages)
                if (page)
                    for (Slot& s : page->entries) s.stamp = 0;
            stamp = 1;
        }
        return stamp;
    }

    // --- spatial index ---------------------------------------------------------
    static void drop_id(std::vector<ItemId>& v, ItemId id) {
        // Searched from the back: items are created at their first place and
        // usually moved right away, so the id is near the end of a crowded cell.
        auto it = std::find(v.rbegin(), v.rend(), id);
        if (it != v.rend()) {
            *it = v.back();
            v.pop_back();
        }
    }

    void grid_remove(ItemId id, Slot& s) {
        const Filed was = s.filed;
        s.filed = Filed::None;
        switch (was) {
        case Filed::None:
            return;
        case Filed::Cells:
        case Filed::Rows:
        case Filed::Columns:
            ++grid_stale;
            return;
        case Filed::Big:
            drop_id(big, id);
            return;
        case Filed::Overlay:
            break;
        }
        --overlay_items;
        for (int cx = s.cells.x1; cx <= s.cells.x2; ++cx)
            for (int cy = s.cells.y1; cy <= s.cells.y2; ++cy) {
                auto it = overlay.find(cell_key(cx, cy));
                if (it != overlay.end()) drop_id(it->second, id);
            }
    }

    // The item's box changed. Its cells are taken now, while the item is
    // in the cache: a rebuild then reads the dense slots only.
    void grid_update(ItemId id, Slot& s) {
        s.fine = cells_of(s.item->bbox);
        if (s.queued) return;
        s.queued = true;
        grid_queue.push_back(id);
    }

    // A deleted item: its id stays where it was filed until the next rebuild.
    void grid_forget(Slot& s) {
        if (s.filed == Filed::None) return;
        if (s.filed == Filed::Overlay) --overlay_items;
        s.filed = Filed::None;
        ++grid_stale;
    }

    // Files the item in the overlay at s.cells.
    void overlay_add(ItemId id, Slot& s) {
        s.filed = Filed::Overlay;
        ++overlay_items;
        const CellRange& range = s.cells;
        if (range.x1 == range.x2 && range.y1 == range.y2) {
            // Most items fit one cell, and the items of one element follow
            // each other: the last cell filed is the likely one.
            const std::uint64_t key = cell_key(range.x1, range.y1);
            if (!last_cell || last_cell_key != key) {
                last_cell = &overlay[key];
                last_cell_key = key;
            }
            last_cell->push_back(id);
            return;
        }
        for (int cx = range.x1; cx <= range.x2; ++cx)
            for (int cy = range.y1; cy <= range.y2; ++cy) overlay[cell_key(cx, cy)].push_back(id);
    }

    // Files one changed item between rebuilds.
    void grid_file(ItemId id, Slot& s) {
        const CellRange range = coarser(s.fine, cell_shift);
        const bool is_big = range.count() > kMaxOverlayCellsPerItem;
        if (is_big ? s.filed == Filed::Big : s.filed != Filed::None && s.filed != Filed::Big && range == s.cells)
            return;
        grid_remove(id, s);
        s.cells = range;
        if (is_big) {
            s.filed = Filed::Big;
            big.push_back(id);
            return;
        }
        overlay_add(id, s);
    }

    void grid_flush() {
        const std::size_t live = items.live();
        const bool worn = grid_stale > live + 1024 || overlay_items > overlay_base + live / 4 + 1024 ||
                          big.size() > big_base + kMaxBigGrowth;
        if (grid_queue.empty() && !worn) return;
        if (worn || grid_queue.size() * 4 > live) {
            grid_rebuild();
            return;
        }
        for (ItemId id : grid_queue) {
            Slot* s = slot(id);
            if (!s) continue;
            s->queued = false;
            grid_file(id, *s);
        }
        grid_queue.clear();
    }

    // Calls f(id, slot) for every live slot, in id order.
    template <typename F>
    void for_slots(F&& f) {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (!pages[p]) continue;
            auto& entries = pages[p]->entries;
            const ItemId base = static_cast<ItemId>(p << kPageBits);
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].item) f(base + static_cast<ItemId>(i), entries[i]);
        }
    }

    // The cells of the dense grid, and their size: at most a few cells per
    // item, coarsening while the items' range is too wide for that (high
    // zoom). A few items far from the rest would coarsen it to uselessness;
    // then the grid covers the bulk of them and the overlay takes the rest.
    void choose_dense_area(CellRange bounds, std::size_t live) {
        const long long cap = 4 * static_cast<long long>(live) + 1024;
        auto coarsest_needed = [&](const CellRange& b) {
            int shift = 0;
            while (shift < kMaxCellShift && coarser(b, shift).count() > cap) ++shift;
            return shift;
        };
        cell_shift = coarsest_needed(bounds);
        CellRange area = coarser(bounds, cell_shift);
        if (area.count() > cap) {
            auto& v = scratch_cells;
            auto quantile = [&](int CellRange::*side, bool high) {
                v.clear();
                for_slots([&](ItemId, Slot& s) {
                    if (s.fine.count() <= kMaxCellsPerItem) v.push_back(s.fine.*side);
                });
                const std::size_t k = high ? v.size() - 1 - v.size() / 100 : v.size() / 100;
                std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
                return v[k];
            };
            bounds = CellRange{quantile(&CellRange::x1, false), quantile(&CellRange::y1, false),
                               quantile(&CellRange::x2, true), quantile(&CellRange::y2, true)};
            cell_shift = coarsest_needed(bounds);
            area = coarser(bounds, cell_shift);
            long long w = static_cast<long long>(area.x2) - area.x1 + 1;
            long long h = static_cast<long long>(area.y2) - area.y1 + 1;
            if (w * h > cap) {
                const auto side = static_cast<long long>(std::sqrt(static_cast<double>(cap)));
                if (h <= side)
                    w = cap / h;
                else if (w <= side)
                    h = cap / w;
                else
                    w = h = side;
                const long long mx = area.x1 + (static_cast<long long>(area.x2) - area.x1) / 2;
                const long long my = area.y1 + (static_cast<long long>(area.y2) - area.y1) / 2;
                area.x1 = static_cast<int>(mx - w / 2);
                area.x2 = static_cast<int>(mx - w / 2 + w - 1);
                area.y1 = static_cast<int>(my - h / 2);
                area.y2 = static_cast<int>(my - h / 2 + h - 1);
            }
        }
        dense_area = area;
        const bool empty = area.count() == 0;
        dense_w = empty ? 0 : static_cast<std::size_t>(area.x2 - area.x1 + 1);
        dense_h = empty ? 0 : static_cast<std::size_t>(area.y2 - area.y1 + 1);
        // Long: a quarter of the grid's width, where its row list costs a
        // query at most four times what the cells would.
        long_w = static_cast<int>(std::max<std::size_t>(8, dense_w / 4));
        long_h = static_cast<int>(std::max<std::size_t>(8, dense_h / 4));
    }

    // Where in the dense grid an item inside it goes.
    Filed dense_part(const CellRange& c) const {
        const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        if (h <= 2 && w >= long_w) return Filed::Rows;
        if (w <= 2 && h >= long_h) return Filed::Columns;
        return Filed::Cells;
    }

    // Turns counts at [i + 2] into starts at [i + 1] (see grid_rebuild) and
    // sizes the id array.
    static void prefix_sum(std::vector<std::uint32_t>& start, std::vector<ItemId>& ids) {
        const std::size_t n = start.size() - 2;
        std::uint32_t* p = start.data();
        for (std::size_t i = 2; i < n + 2; ++i) p[i] += p[i - 1];
        const std::size_t total = p[n + 1];
        if (ids.capacity() > 4 * total + 4096) std::vector<ItemId>().swap(ids);
        ids.resize(total);
    }

    static void reset_counts(std::vector<std::uint32_t>& start, std::size_t n) {
        if (start.capacity() > 4 * (n + 2) + 4096) std::vector<std::uint32_t>().swap(start);
        start.assign(n + 2, 0);
    }

    // Files every live item afresh by a counting sort: three passes over the
    // slots in id order (so each list holds its ids ascending), none of them
    // touching the items themselves.
    void grid_rebuild() {
        grid_queue.clear();
        grid_stale = 0;
        big.clear();
        overlay.clear();
        last_cell = nullptr;
        overlay_items = 0;

        CellRange bounds{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                         std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
        std::size_t live = 0;
        for_slots([&](ItemId, Slot& s) {
            ++live;
            s.queued = false;
            if (s.fine.count() > kMaxCellsPerItem) return;
            bounds.x1 = std::min(bounds.x1, s.fine.x1);
            bounds.y1 = std::min(bounds.y1, s.fine.y1);
            bounds.x2 = std::max(bounds.x2, s.fine.x2);
            bounds.y2 = std::max(bounds.y2, s.fine.y2);
        });
        choose_dense_area(bounds, live);

        // Counted at [i + 2], so that after the prefix sum [i + 1] is the
        // start of list i, which the filling advances to its end: the start
        // of list i + 1.
        const CellRange a = dense_area;
        reset_counts(dense_start, static_cast<std::size_t>(a.count()));
        reset_counts(row_start, dense_h);
        reset_counts(col_start, dense_w);
        std::uint32_t* const cells_n = dense_start.data() + 2;
        std::uint32_t* const rows_n = row_start.data() + 2;
        std::uint32_t* const cols_n = col_start.data() + 2;
        const std::size_t w = dense_w, h = dense_h;
        const int shift = cell_shift;
        // Most items fit one cell: that case first, with one unsigned
        // comparison per axis for "inside".
        auto single = [&](const CellRange& c, std::size_t& index) {
            const auto x = static_cast<std::size_t>(static_cast<unsigned>(c.x1 - a.x1));
            const auto y = static_cast<std::size_t>(static_cast<unsigned>(c.y1 - a.y1));
            index = y * w + x;
            return c.x1 == c.x2 && c.y1 == c.y2 && x < w && y < h;
        };
        for_slots([&](ItemId id, Slot& s) {
            const CellRange c = coarser(s.fine, shift);
            s.cells = c;
            std::size_t index;
            if (single(c, index)) {
                s.filed = Filed::Cells;
                ++cells_n[index];
                return;
            }
            if (c.count() > kMaxCellsPerItem) {
                s.filed = Filed::Big;
                big.push_back(id);
                return;
            }
            if (c.x1 < a.x1 || c.y1 < a.y1 || c.x2 > a.x2 || c.y2 > a.y2) {
                overlay_add(id, s);
                return;
            }
            s.filed = dense_part(c);
            switch (s.filed) {
            case Filed::Rows:
                for (int cy = c.y1; cy <= c.y2; ++cy) ++rows_n[cy - a.y1];
                return;
            case Filed::Columns:
                for (int cx = c.x1; cx <= c.x2; ++cx) ++cols_n[cx - a.x1];
                return;
            default:
                break;
            }
            const int x1 = c.x1 - a.x1, x2 = c.x2 - a.x1;
            for (int cy = c.y1; cy <= c.y2; ++cy) {
                std::uint32_t* row = cells_n + static_cast<std::size_t>(cy - a.y1) * w;
                for (int cx = x1; cx <= x2; ++cx) ++row[cx];
            }
        });
        overlay_base = overlay_items;
        big_base = big.size();
        prefix_sum(dense_start, dense_ids);
        prefix_sum(row_start, row_ids);
        prefix_sum(col_start, col_ids);
        std::uint32_t* const cells_at = dense_start.data() + 1;
        std::uint32_t* const rows_at = row_start.data() + 1;
        std::uint32_t* const cols_at = col_start.data() + 1;
        ItemId* const cell_list = dense_ids.data();
        ItemId* const row_list = row_ids.data();
        ItemId* const col_list = col_ids.data();
        for_slots([&](ItemId id, Slot& s) {
            const CellRange& c = s.cells;
            switch (s.filed) {
            case Filed::Cells:
                break;
            case Filed::Rows:
                for (int cy = c.y1; cy <= c.y2; ++cy) row_list[rows_at[cy - a.y1]++] = id;
                return;
            case Filed::Columns:
                for (int cx = c.x1; cx <= c.x2; ++cx) col_list[cols_at[cx - a.x1]++] = id;
                return;
            default:
                return;
            }
            std::size_t index;
            if (single(c, index)) {
                cell_list[cells_at[index]++] = id;
                return;
            }
            const int x1 = c.x1 - a.x1, x2 = c.x2 - a.x1;
            for (int cy = c.y1; cy <= c.y2; ++cy) {
                std::uint32_t* row = cells_at + static_cast<std::size_t>(cy - a.y1) * w;
                for (int cx = x1; cx <= x2; ++cx) cell_list[row[cx]++] = id;
            }
        });
    }

    // Calls f(id, slot) once for every item whose cells could touch r.
    template <typename F>
    void for_candidates(const Rect& r, F&& f) {
        grid_flush();
        const std::uint32_t st = next_stamp();
        const CellRange range = cells_of(r, cell_shift);
        auto visit = [&](ItemId id, Filed where) {
            Slot* s = slot(id);
            if (!s || s->filed != where || s->stamp == st) return;
            s->stamp = st;
            f(id, *s);
        };
        // Row and column lists hold items of any extent along them.
        auto visit_long = [&](ItemId id, Filed where) {
            Slot* s = slot(id);
            if (!s || s->filed != where || s->stamp == st) return;
            const CellRange& c = s->cells;
            if (c.x2 < range.x1 || c.x1 > range.x2 || c.y2 < range.y1 || c.y1 > range.y2) return;
            s->stamp = st;
            f(id, *s);
        };
        const long long populated = dense_area.count() + static_cast<long long>(overlay.size());
        if (range.count() > populated + 16) {
            // Wider than the populated cells: looking at every item is cheaper.
            for (ItemId id : order) {
                Slot* s = slot(id);
                if (!s || s->stamp == st) continue;
                s->stamp = st;
                f(id, *s);
            }
            return;
        }
        const CellRange& a = dense_area;
        const CellRange d{std::max(range.x1, a.x1), std::max(range.y1, a.y1), std::min(range.x2, a.x2),
                          std::min(range.y2, a.y2)};
        if (d.count() > 0) {
            const auto x1 = static_cast<std::size_t>(d.x1 - a.x1), x2 = static_cast<std::size_t>(d.x2 - a.x1);
            for (int cy = d.y1; cy <= d.y2; ++cy) {
                // A row's cells are adjacent: one run of ids per row.
                const std::size_t row = static_cast<std::size_t>(cy - a.y1) * dense_w;
                const std::uint32_t end = dense_start[row + x2 + 1];
                for (std::uint32_t i = dense_start[row + x1]; i < end; ++i) visit(dense_ids[i], Filed::Cells);
                const auto y = static_cast<std::size_t>(cy - a.y1);
                for (std::uint32_t i = row_start[y], e = row_start[y + 1]; i < e; ++i) visit_long(row_ids[i], Filed::Rows);
            }
            for (std::uint32_t i = col_start[x1], e = col_start[x2 + 1]; i < e; ++i) visit_long(col_ids[i], Filed::Columns);
        }
        if (!overlay.empty()) {
            if (range.count() <= static_cast<long long>(overlay.size())) {
                for (int cx = range.x1; cx <= range.x2; ++cx)
                    for (int cy = range.y1; cy <= range.y2; ++cy) {
                        auto it = overlay.find(cell_key(cx, cy));
                        if (it == overlay.end()) continue;
                        for (ItemId id : it->second) visit(id, Filed::Overlay);
                    }
            } else {
                for (const auto& [key, ids] : overlay) {
                    const int cx = static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
                    const int cy = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
                    if (cx < range.x1 || cx > range.x2 || cy < range.y1 || cy > range.y2) continue;
                    for (ItemId id : ids) visit(id, Filed::Overlay);
                }
            }
        }
        for (ItemId id : big) visit(id, Filed::Big);
    }

    // --- stacking ---------------------------------------------------------------
    void compact() {
        if (dead == 0) return;
        std::erase_if(order, [this](ItemId id) { return slot(id) == nullptr; });
        dead = 0;
    }

    void sort_by_z(std::vector<ItemId>& ids) {
        std::sort(ids.begin(), ids.end(), [this](ItemId a, ItemId b) { return at(a).z < at(b).z; });
    }

    std::uint64_t layer_key(const Item& it, int* rank_out) const { return layer_key(it.tags, rank_out); }

    const TagMembers* members(std::string_view name) const {
        const auto f = tag_ids.find(name);
        return f == tag_ids.end() ? nullptr : &tag_table[f->second].members;
    }

    // The tag's number, a new entry when no item has it yet.
    std::uint32_t intern(std::string_view name) {
        const auto f = tag_ids.find(name);
        if (f != tag_ids.end()) return f->second;
        std::uint32_t t = 0;
        if (!free_tags.empty()) {
            t = free_tags.back();
            free_tags.pop_back();
        } else {
            t = static_cast<std::uint32_t>(tag_table.size());
            tag_table.emplace_back();
        }
        TagEntry& e = tag_table[t];
        e.name.assign(name);
        e.members.layering = tag_layer(name);
        tag_ids.emplace(e.name, t);
        return t;
    }

    void leave_tag(std::uint32_t t, ItemId id) {
        TagEntry& e = tag_table[t];
        e.members.erase(id);
        if (!e.members.empty()) return;
        tag_ids.erase(e.name);
        e = TagEntry{};
        free_tags.push_back(t);
    }

    // Sets the item's tags and keeps the tag table and the layering key in
    // step. New members join before old ones leave, so a tag the item keeps
    // keeps its entry.
    void set_tags(Item& it, std::span<const std::uint32_t> ids) {
        LayerKey layering;
        for (std::uint32_t t : ids) {
            TagMembers& m = tag_table[t].members;
            m.insert(it.id);
            layering.add(m.layering);
        }
        for (std::uint32_t t : it.tags)
            if (std::find(ids.begin(), ids.end(), t) == ids.end()) leave_tag(t, it.id);
        it.tags.assign(ids);
        Slot& s = at(it.id);
        const std::uint64_t key = key_of(layering, &it.rank);
        if (key != s.key) {
            s.key = key;
            stack_dirty = true;
        }
    }

    TagLayer tag_layer(std::string_view tag) const {
        const auto f = layer_index.find(tag);
        return TagLayer{f == layer_index.end() ? -1 : f->second, !bottom_tag.empty() && tag == bottom_tag};
    }

    // An item's layering key gathered from its tags' layers.
    struct LayerKey {
        std::uint64_t mask = 0;
        int highest = -1;
        bool is_bottom = false;

        void add(const TagLayer& t) {
            is_bottom = is_bottom || t.bottom;
            if (t.layer < 0) return;
            mask |= std::uint64_t(1) << t.layer;
            highest = std::max(highest, t.layer);
        }
    };

    std::uint64_t key_of(const LayerKey& k, int* rank_out) const {
        if (layer_tags.empty() && bottom_tag.empty()) {
            *rank_out = 0;
            return 1;
        }
        *rank_out = k.highest >= 0 ? k.highest + 1 : (k.is_bottom ? -1 : 0);
        return (k.mask << 1) | (k.is_bottom ? 0 : 1);
    }

    std::uint64_t layer_key(std::span<const std::uint32_t> tags, int* rank_out) const {
        LayerKey k;
        for (std::uint32_t t : tags) k.add(tag_table[t].members.layering);
        return key_of(k, rank_out);
    }
    std::uint64_t layer_key(const TagIds& tags, int* rank_out) const {
        return layer_key(std::span<const std::uint32_t>(tags.begin(), tags.size()), rank_out);
    }

    // Runs a pending layering restoration: one stable bucket sort of the items
    // it covers by their layering key. The stack is mostly in order already,
    // so runs of equal keys are long and a sorted stack is left as it is.
    // Moves the raised items to the places their z gives them (and drops
    // deleted ids on the way).
    void settle_raises() {
        if (raised.empty()) return;
        const std::uint32_t st = next_stamp();
        auto& moved = scratch_raised;
        moved.clear();
        for (ItemId id : raised) {
            Slot* s = slot(id);
            if (s && s->stamp != st) {
                s->stamp = st;
                moved.push_back(id);
            }
        }
        raised.clear();
        std::size_t w = 0;
        for (ItemId id : order) {
            Slot* s = slot(id);
            if (s && s->stamp != st) order[w++] = id;
        }
        order.resize(w);
        dead = 0;
        auto by_z = [this](ItemId a, ItemId b) { return at(a).z < at(b).z; };
        std::sort(moved.begin(), moved.end(), by_z);
        const auto middle = static_cast<std::ptrdiff_t>(order.size());
        order.insert(order.end(), moved.begin(), moved.end());
        std::inplace_merge(order.begin(), order.begin() + middle, order.end(), by_z);
    }

    void flush() {
        settle_raises();
        if (!pending) return;
        // stack_dirty stays as it is: it tells of changes after the mark.
        pending = false;
        compact();
        const std::size_t n = order.size();
        std::size_t covered = n;
        while (covered > 0 && at(order[covered - 1]).z > mark) --covered;

        auto& pos_keys = scratch_pos_keys;
        pos_keys.resize(covered);
        bool sorted = true;
        for (std::size_t i = 0; i < covered; ++i) {
            pos_keys[i] = at(order[i]).key;
            if (i > 0 && pos_keys[i] < pos_keys[i - 1]) sorted = false;
        }
        if (!sorted) {
            auto& keys = scratch_keys;
            keys.clear();
            for (std::size_t i = 0; i < covered; ++i) {
                if (i > 0 && pos_keys[i] == pos_keys[i - 1]) continue;
                auto pos = std::lower_bound(keys.begin(), keys.end(), pos_keys[i]);
                if (pos == keys.end() || *pos != pos_keys[i]) keys.insert(pos, pos_keys[i]);
            }
            auto& buckets = scratch_buckets;
            auto& counts = scratch_counts;
            buckets.resize(covered);
            counts.assign(keys.size() + 1, 0);
            std::uint32_t b = 0;
            for (std::size_t i = 0; i < covered; ++i) {
                if (i == 0 || pos_keys[i] != pos_keys[i - 1])
                    b = static_cast<std::uint32_t>(std::lower_bound(keys.begin(), keys.end(), pos_keys[i]) -
                                                   keys.begin());
                buckets[i] = b;
                ++counts[b + 1];
            }
            for (std::size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
            scratch_ids.resize(covered);
            for (std::size_t i = 0; i < covered; ++i) scratch_ids[counts[buckets[i]]++] = order[i];
            std::copy(scratch_ids.begin(), scratch_ids.end(), order.begin());
        }
        renumber();
    }

    // A waiting restoration must see the layering key as it was. Only a key
    // change can alter its outcome, and the queued raises do not depend on
    // tags, so a tag that leaves the key as it is needs no pass over the stack
    // (a run of tag changes would otherwise cost one pass each).
    void flush_before_retag(ItemId id, std::span<const std::uint32_t> new_tags) {
        if (!pending) return;
        int rank = 0;
        if (layer_key(new_tags, &rank) != at(id).key) flush();
    }

    void renumber() {
        for (std::size_t i = 0; i < order.size(); ++i) at(order[i]).z = kZBase + i;
        top = kZBase + (order.empty() ? 0 : order.size() - 1);
        bottom = kZBase;
    }

    // Moves the ids marked with stamp `st` to the top (or bottom), keeping the
    // order among them and among the rest.
    void move_marked(std::uint32_t st, bool to_top) {
        compact();
        auto& moved = scratch_ids;
        moved.clear();
        std::size_t w = 0;
        for (ItemId id : order) {
            if (slot(id)->stamp == st)
                moved.push_back(id);
            else
                order[w++] = id;
        }
        if (moved.empty()) return;
        order.resize(w);
        if (to_top) {
            for (ItemId id : moved) slot(id)->z = ++top;
            order.insert(order.end(), moved.begin(), moved.end());
        } else {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) slot(*it)->z = --bottom;
            order.insert(order.begin(), moved.begin(), moved.end());
        }
        stack_dirty = true;
    }
};

// ============================================================================

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {}
Canvas::~Canvas() = default;

Item* Canvas::find_item(ItemId id) { return impl_->get(id); }

std::size_t Canvas::size() const { return impl_->items.live(); }

void Canvas::item_changed() {
    ++revision_;
    if (on_changed) on_changed();
}

void Canvas::refresh_geometry(Item& it, bool relayout_text) {
    const ItemOptions& o = it.options;
    const auto& c = it.coords;
    Rect box;
    switch (it.kind) {
    case ItemKind::Line:
    case ItemKind::Polygon: {
        if (c.size() < 2) break;
        box = Rect{c[0], c[1], c[0], c[1]};
        for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
            box.x1 = std::min(box.x1, c[i]);
            box.x2 = std::max(box.x2, c[i]);
            box.y1 = std::min(box.y1, c[i + 1]);
            box.y2 = std::max(box.y2, c[i + 1]);
        }
        box = expanded(box, it.kind == ItemKind::Line ? half_width(o.width) : outline_half(o));
        break;
    }
    case ItemKind::Rectangle:
    case ItemKind::Oval:
        box = expanded(coords_rect(c), outline_half(o));
        break;
    case ItemKind::Arc:
        box = expanded(arc_bbox(it), half_width(o.width));
        break;
    case ItemKind::Text: {
        if (relayout_text) {
            if (it.text_hash == 0) it.text_hash = text_hash(o.text);
            const TextLayout& layout = o.elide_width > 0
                                           ? layout_text(shown_text(o), o.font, o.wrap_width)
                                           : layout_text(o.text, it.text_hash, o.font, o.wrap_width);
            it.text_width = layout.width;
            it.text_height = layout.height;
        }
        double x = c.size() >= 2 ? c[0] : 0, y = c.size() >= 2 ? c[1] : 0;
        box = anchored(x, y, it.text_width, it.text_height, o.anchor);
        break;
    }
    case ItemKind::Image:
        box = image_box(it);
        break;
    }
    it.bbox = box;
    impl_->grid_update(it.id, *impl_->slot(it.id));
}

// --- items -------------------------------------------------------------------

ItemId Canvas::create(ItemKind kind, std::span<const double> coords, ItemOptions options, TagNames tags) {
    Impl& d = *impl_;
    const ItemId id = d.next_id++;
    Item& it = *d.items.acquire();
    it.id = id;
    it.kind = kind;
    it.coords.assign(coords);
    it.options = std::move(options);
    it.z = ++d.top;
    d.new_slot(id, &it).z = it.z;
    d.order.push_back(id);
    d.stack_dirty = true;
    // "all" and repeats dropped, the order kept.
    auto& ids = d.scratch_tags;
    ids.clear();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] == "all") continue;
        const std::uint32_t t = d.intern(tags[i]);
        if (std::find(ids.begin(), ids.end(), t) == ids.end()) ids.push_back(t);
    }
    d.set_tags(it, ids);
    refresh_geometry(it, true);
    item_changed();
    return id;
}

ItemId Canvas::create_line(const std::vector<double>& coords, ItemOptions options, TagNames tags) {
    return create(ItemKind::Line, coords, std::move(options), tags);
}
ItemId Canvas::create_rectangle(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags) {
    const std::array<double, 4> coords{x1, y1, x2, y2};
    return create(ItemKind::Rectangle, coords, std::move(options), tags);
}
ItemId Canvas::create_oval(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags) {
    const std::array<double, 4> coords{x1, y1, x2, y2};
    return create(ItemKind::Oval, coords, std::move(options), tags);
}
ItemId Canvas::create_polygon(const std::vector<double>& coords, ItemOptions options, TagNames tags) {
    return create(ItemKind::Polygon, coords, std::move(options), tags);
}
ItemId Canvas::create_arc(double x1, double y1, double x2, double y2, ItemOptions options, TagNames tags) {
    const std::array<double, 4> coords{x1, y1, x2, y2};
    return create(ItemKind::Arc, coords, std::move(options), tags);
}
ItemId Canvas::create_text(double x, double y, ItemOptions options, TagNames tags) {
    const std::array<double, 2> coords{x, y};
    return create(ItemKind::Text, coords, std::move(options), tags);
}
ItemId Canvas::create_image(double x, double y, ItemOptions options, TagNames tags) {
    const std::array<double, 2> coords{x, y};
    return create(ItemKind::Image, coords, std::move(options), tags);
}

bool Canvas::exists(ItemId id) const { return impl_->slot(id) != nullptr; }

void Canvas::settle() const {
    impl_->flush();
    impl_->grid_flush();
}

void Canvas::pull(const Rect* area) const {
    if (!out_of_date_ || pulling_ || !bring_up_to_date) return;
    Quiet quiet(*this);
    bring_up_to_date(area);
}

const Item* Canvas::item(ItemId id) const {
    pull(nullptr);
    impl_->flush();
    Slot* s = impl_->slot(id);
    if (!s) return nullptr;
    s->item->z = s->z;
    return s->item;
}

std::vector<double> Canvas::coords(ItemId id) const {
    pull(nullptr);
    const Item* it = impl_->get(id);
    return it ? it->coords.to_vector() : std::vector<double>{};
}

void Canvas::set_coords(ItemId id, const std::vector<double>& coords) {
    set_coords(id, std::span<const double>(coords));
}

void Canvas::set_coords(ItemId id, std::initializer_list<double> coords) {
    set_coords(id, std::span<const double>(coords.begin(), coords.size()));
}

void Canvas::set_coords(ItemId id, std::span<const double> coords) {
    Item* it = find_item(id);
    if (!it) return;
    it->coords.assign(coords);
    refresh_geometry(*it, false);
    item_changed();
}

void Canvas::move(ItemId id, double dx, double dy) {
    Item* it = find_item(id);
    if (!it) return;
    for (std::size_t i = 0; i + 1 < it->coords.size(); i += 2) {
        it->coords[i] += dx;
        it->coords[i + 1] += dy;
    }
    it->bbox = Rect{it->bbox.x1 + dx, it->bbox.y1 + dy, it->bbox.x2 + dx, it->bbox.y2 + dy};
    impl_->grid_update(id, *impl_->slot(id));
    item_changed();
}

void Canvas::move_tag(const std::string& tag, double dx, double dy) {
    for (ItemId id : find_withtag(tag)) move(id, dx, dy);
}

const ItemOptions* Canvas::options(ItemId id) const {
    pull(nullptr);
    const Item* it = impl_->get(id);
    return it ? &it->options : nullptr;
}

void Canvas::configure(ItemId id, const std::function<void(ItemOptions&)>& change) {
    Item* it = find_item(id);
    if (!it) return;
    change(it->options);
    it->text_hash = 0;  // the change may have been to the text
    refresh_geometry(*it, true);
    item_changed();
}

void Canvas::place_text(ItemId id, double x, double y, const TextLook& look) {
    Item* it = find_item(id);
    if (!it) return;
    ItemOptions& o = it->options;
    // The size depends on text, font and wrap width only.
    bool measure = false;
    if (o.text != look.text) {
        o.text.assign(look.text);
        it->text_hash = 0;
        measure = true;
    }
    if (!(o.font == look.font)) {
        o.font = look.font;
        measure = true;
    }
    if (o.wrap_width != look.wrap_width) {
        o.wrap_width = look.wrap_width;
        measure = true;
    }
    if (o.fill != look.fill) o.fill.assign(look.fill);
    o.anchor = look.anchor;
    static const ItemOptions defaults;
    o.outline.clear();
    o.width = defaults.width;
    o.dash.clear();
    if (!o.image.isNull()) o.image = QImage();
    o.deferred_image.reset();
    o.hidden = defaults.hidden;
    o.start = defaults.start;
    o.extent = defaults.extent;
    const double xy[] = {x, y};
    it->coords.assign(xy);
    refresh_geometry(*it, measure);
    item_changed();
}

void Canvas::configure_tag(const std::string& tag, const std::function<void(ItemOptions&)>& change) {
    for (ItemId id : find_withtag(tag)) configure(id, change);
}

void Canvas::set_fill(ItemId id, const std::string& color) {
    Item* it = find_item(id);
    if (!it) return;
    it->options.fill = color;
    refresh_geometry(*it, false);
    item_changed();
}

void Canvas::set_outline(ItemId id, const std::string& color) {
    Item* it = find_item(id);
    if (!it) return;
    it->options.outline = color;
    refresh_geometry(*it, false);
    item_changed();
}

void Canvas::set_text(ItemId id, const std::string& text) {
    Item* it = find_item(id);
    if (!it) return;
    it->options.text = text;
    it->text_hash = 0;
    refresh_geometry(*it, true);
    item_changed();
}

void Canvas::set_font(ItemId id, const Font& font) {
    Item* it = find_item(id);
    if (!it || it->options.font == font) return;
    it->options.font = font;
    refresh_geometry(*it, true);
    item_changed();
}

void Canvas::set_font_size(ItemId id, int size) {
    Item* it = find_item(id);
    if (!it || it->options.font.size == size) return;
    it->options.font.size = size;
    refresh_geometry(*it, true);
    item_changed();
}

void Canvas::set_hidden(ItemId id, bool hidden) {
    Item* it = find_item(id);
    if (!it || it->options.hidden == hidden) return;
    it->options.hidden = hidden;
    item_changed();
}

void Canvas::set_image(ItemId id, const QImage& image) {
    Item* it = find_item(id);
    if (!it) return;
    it->options.image = image;
    it->options.deferred_image.reset();
    refresh_geometry(*it, false);
    item_changed();
}

void Canvas::set_deferred_image(ItemId id, std::shared_ptr<const DeferredImage> image) {
    Item* it = find_item(id);
    if (!it) return;
    it->options.image = QImage();
    it->options.deferred_image = std::move(image);
    refresh_geometry(*it, false);
    item_changed();
}

std::string Canvas::text(ItemId id) const {
    const Item* it = impl_->get(id);
    return it ? it->options.text : std::string{};
}

// --- tags --------------------------------------------------------------------

std::vector<std::string> Canvas::tags(ItemId id) const {
    const Item* it = impl_->get(id);
    std::vector<std::string> names;
    if (!it) return names;
    names.reserve(it->tags.size());
    for (std::uint32_t t : it->tags) names.push_back(impl_->tag_table[t].name);
    return names;
}

bool Canvas::has_tag(ItemId id, const std::string& tag) const {
    const Item* it = impl_->get(id);
    if (!it) return false;
    if (tag == "all") return true;
    const auto f = impl_->tag_ids.find(tag);
    return f != impl_->tag_ids.end() && it->tags.contains(f->second);
}

void Canvas::add_tag(ItemId id, const std::string& tag) {
    Item* it = find_item(id);
    if (!it || tag == "all") return;
    Impl& d = *impl_;
    const std::uint32_t added = d.intern(tag);  // a new entry only for a tag no item has
    if (it->tags.contains(added)) return;
    auto& t = d.scratch_tags;
    t.assign(it->tags.begin(), it->tags.end());
    t.push_back(added);
    d.flush_before_retag(id, t);
    d.set_tags(*it, t);
    item_changed();
}

void Canvas::remove_tag(ItemId id, const std::string& tag) {
    Item* it = find_item(id);
    if (!it || tag == "all") return;
    Impl& d = *impl_;
    const auto f = d.tag_ids.find(tag);
    if (f == d.tag_ids.end() || !it->tags.contains(f->second)) return;
    auto& t = d.scratch_tags;
    t.assign(it->tags.begin(), it->tags.end());
    std::erase(t, f->second);
    d.flush_before_retag(id, t);
    d.set_tags(*it, t);
    item_changed();
}

// --- deletion ------------------------------------------------------------------

void Canvas::delete_item(ItemId id) {
    Impl& d = *impl_;
    Slot* s = d.slot(id);
    if (!s) return;
    for (std::uint32_t t : s->item->tags) d.leave_tag(t, id);
    d.grid_forget(*s);
    Item* gone = s->item;
    d.free_slot(id);
    ++d.dead;
    if (d.dead > 1024 && d.dead * 2 > d.order.size()) d.compact();
    d.items.release(gone);
    item_changed();
}

void Canvas::delete_tag(const std::string& tag) {
    if (tag == "all") {
        clear();
        return;
    }
    // The order of deleting does not matter, so the stack is not brought up
    // to date first (that is a walk over every item after each change).
    Impl& d = *impl_;
    const TagMembers* m = d.members(tag);
    if (!m) return;
    for (ItemId id : m->ids()) delete_item(id);
}

void Canvas::clear() {
    Impl& d = *impl_;
    for (ItemId id : d.order)
        if (d.slot(id)) d.free_slot(id);
    d.items.clear();
    d.tag_table.clear();
    d.free_tags.clear();
    d.tag_ids.clear();
    d.overlay.clear();
    d.last_cell = nullptr;
    d.big.clear();
    d.big_base = 0;
    d.grid_queue.clear();
    d.grid_stale = 0;
    d.overlay_items = d.overlay_base = 0;
    d.dense_area = CellRange{};
    d.dense_w = d.dense_h = 0;
    for (auto* start : {&d.dense_start, &d.row_start, &d.col_start}) start->clear();
    for (auto* ids : {&d.dense_ids, &d.row_ids, &d.col_ids}) ids->clear();
    d.cell_shift = 0;
    d.order.clear();
    d.raised.clear();
    d.dead = 0;
    d.top = d.bottom = kZBase;
    d.pending = false;
    d.stack_dirty = false;
    item_changed();
}

// --- queries -------------------------------------------------------------------

std::vector<ItemId> Canvas::find_withtag(const std::string& tag) const {
    Impl& d = *impl_;
    d.flush();
    if (tag == "all") return find_all();
    std::vector<ItemId> ids;
    const TagMembers* m = d.members(tag);
    if (!m) return ids;
    ids = m->ids();
    d.sort_by_z(ids);
    return ids;
}

std::vector<ItemId> Canvas::find_all() const {
    Impl& d = *impl_;
    d.flush();
    d.compact();
    return d.order;
}

std::vector<ItemId> Canvas::find_overlapping(double x1, double y1, double x2, double y2) const {
    pull(nullptr);
    Impl& d = *impl_;
    d.flush();
    const Rect q = normalized(x1, y1, x2, y2);
    std::vector<ItemId> ids;
    d.for_candidates(q, [&](ItemId id, Slot& s) {
        const Item& it = *s.item;
        if (it.options.hidden || !it.bbox.intersects(q)) return;
        if (shape_touches(it, q, d.scratch_points)) ids.push_back(id);
    });
    d.sort_by_z(ids);
    return ids;
}

std::vector<const Item*> Canvas::items_in_area(const Rect& area) const {
    const Rect q = normalized(area.x1, area.y1, area.x2, area.y2);
    pull(&q);
    Impl& d = *impl_;
    d.flush();
    std::vector<const Item*> items;
    d.for_candidates(q, [&](ItemId, Slot& s) {
        if (s.item->options.hidden || !s.item->bbox.intersects(q)) return;
        s.item->z = s.z;
        items.push_back(s.item);
    });
    std::sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->z < b->z; });
    return items;
}

// --- background grid -------------------------------------------------------------

void Canvas::set_background_grid(BackgroundGrid grid) {
    if (grid == grid_) return;
    grid_ = std::move(grid);
    ++revision_;
    if (on_changed) on_changed();
}

std::vector<Item> Canvas::grid_lines_in_area(const Rect& area) const {
    std::vector<Item> lines;
    if (grid_.step <= 0) return lines;
    const Rect q = normalized(area.x1, area.y1, area.x2, area.y2);
    const double hw = half_width(grid_.line.width);
    const double step = grid_.step;
    // Line i lies at i * step; its box reaches hw to either side. The index
    // range is found arithmetically and then checked as an item's box would be.
    auto add_run = [&](bool vertical) {
        const double last = vertical ? grid_.width : grid_.height;
        const double from = vertical ? q.x1 : q.y1, to = vertical ? q.x2 : q.y2;
        const long long count = static_cast<long long>(last) / grid_.step + 1;
        const long long first = std::max(0LL, static_cast<long long>(std::floor((from - hw) / step)) - 1);
        const long long end = std::min(count, static_cast<long long>(std::ceil((to + hw) / step)) + 2);
        for (long long i = first; i < end; ++i) {
            const double at = static_cast<double>(i * grid_.step);
            Item it;
            it.kind = ItemKind::Line;
            if (vertical)
                it.coords.assign(std::array<double, 4>{at, 0, at, grid_.height});
            else
                it.coords.assign(std::array<double, 4>{0, at, grid_.width, at});
            it.bbox = expanded(vertical ? Rect{at, 0, at, grid_.height} : Rect{0, at, grid_.width, at}, hw);
            if (!it.bbox.intersects(q)) continue;
            it.options = grid_.line;
            lines.push_back(std::move(it));
        }
    };
    add_run(true);
    add_run(false);
    return lines;
}

Canvas::AreaContent Canvas::content_in_area(const Rect& area) const {
    AreaContent c;
    c.grid = grid_lines_in_area(area);
    std::vector<const Item*> items = items_in_area(area);
    c.items.reserve(c.grid.size() + items.size());
    for (const Item& line : c.grid) c.items.push_back(&line);
    c.items.insert(c.items.end(), items.begin(), items.end());
    return c;
}

std::optional<Rect> Canvas::bbox(ItemId id) const {
    pull(nullptr);
    const Item* it = impl_->get(id);
    if (!it || it->options.hidden || degenerate(it->bbox)) return std::nullopt;
    return it->bbox;
}

std::optional<Rect> Canvas::bbox_tag(const std::string& tag) const {
    std::optional<Rect> all;
    for (ItemId id : find_withtag(tag)) {
        std::optional<Rect> b = bbox(id);
        if (!b) continue;
        if (!all)
            all = b;
        else
            all = Rect{std::min(all->x1, b->x1), std::min(all->y1, b->y1), std::max(all->x2, b->x2),
                       std::max(all->y2, b->y2)};
    }
    return all;
}

// --- stacking ------------------------------------------------------------------

void Canvas::raise(ItemId id) {
    Impl& d = *impl_;
    Slot* s = d.slot(id);
    if (!s) return;
    // No restoration first: a waiting one covers only the items at or below
    // its mark, and the raised item goes above the mark, so it ends on top
    // over the restored rest exactly as if the restoration had run first.
    // Geometry updates raise items one by one, and a full restoration (and
    // a search through the stack) for each raise made them quadratic.
    d.stack_dirty = true;
    const bool covered = d.pending && s->z <= d.mark;
    if (s->z == d.top && !covered) return;
    s->z = ++d.top;
    d.raised.push_back(id);
    if (d.raised.size() > d.order.size()) d.settle_raises();
    item_changed();
}

void Canvas::lower(ItemId id) {
    Impl& d = *impl_;
    Slot* s = d.slot(id);
    if (!s) return;
    d.flush();
    d.stack_dirty = true;
    if (s->z == d.bottom) return;
    d.order.erase(std::find(d.order.begin(), d.order.end(), id));
    d.order.insert(d.order.begin(), id);
    s->z = --d.bottom;
    item_changed();
}

void Canvas::raise_tag(const std::string& tag) {
    Impl& d = *impl_;
    d.flush();
    if (tag == "all") return;  // everything to the top keeps the stack as it is
    const TagMembers* m = d.members(tag);
    if (!m) return;
    std::uint32_t st = d.next_stamp();
    m->for_each([&](ItemId id) { d.slot(id)->stamp = st; });
    d.move_marked(st, true);
    item_changed();
}

void Canvas::lower_tag(const std::string& tag) {
    Impl& d = *impl_;
    d.flush();
    if (tag == "all") return;
    const TagMembers* m = d.members(tag);
    if (!m) return;
    std::uint32_t st = d.next_stamp();
    m->for_each([&](ItemId id) { d.slot(id)->stamp = st; });
    d.move_marked(st, false);
    item_changed();
}

void Canvas::set_layering_order(std::vector<std::string> order, std::string bottom_tag) {
    Impl& d = *impl_;
    d.flush();
    if (order.size() > kMaxLayerTags) {
        qWarning("canvas: layering order has %zu tags, only the first %zu are used", order.size(), kMaxLayerTags);
        order.resize(kMaxLayerTags);
    }
    d.layer_tags = std::move(order);
    d.bottom_tag = std::move(bottom_tag);
    d.layer_index.clear();
    // A tag listed twice counts where it was raised last.
    for (std::size_t i = 0; i < d.layer_tags.size(); ++i) d.layer_index[d.layer_tags[i]] = static_cast<int>(i);
    for (TagEntry& e : d.tag_table)
        if (!e.members.empty()) e.members.layering = d.tag_layer(e.name);
    for (ItemId id : d.order) {
        Slot* s = d.slot(id);
        if (!s) continue;
        s->key = d.layer_key(*s->item, &s->item->rank);
    }
    d.stack_dirty = true;
}

void Canvas::apply_layering() {
    Impl& d = *impl_;
    // Nothing moved since the last restoration (or the waiting one covers
    // every change): the stack is already in order.
    if (!d.stack_dirty) return;
    d.pending = true;
    d.mark = d.top;
    d.stack_dirty = false;
    item_changed();
}

// --- view ----------------------------------------------------------------------

namespace {

double clamp_axis(double v, double r1, double r2, double visible) {
    if (visible >= r2 - r1) return r1;
    return std::clamp(v, r1, r2 - visible);
}

std::pair<double, double> fractions(double view, double r1, double r2, double visible) {
    double span = r2 - r1;
    if (span <= 0) return {0.0, 1.0};
    return {std::clamp((view - r1) / span, 0.0, 1.0), std::clamp((view + visible - r1) / span, 0.0, 1.0)};
}

}  // namespace

void Canvas::set_view(double x, double y, bool force_notify) {
    x = clamp_axis(x, scroll_region_.x1, scroll_region_.x2, viewport_w_);
    y = clamp_axis(y, scroll_region_.y1, scroll_region_.y2, viewport_h_);
    if (x == view_x_ && y == view_y_ && !force_notify) return;
    view_x_ = x;
    view_y_ = y;
    ++revision_;
    // What comes into view is drawn before anyone is told to paint it.
    const Rect shown{x, y, x + viewport_w_, y + viewport_h_};
    pull(&shown);
    if (on_view_changed) on_view_changed();
    if (on_changed) on_changed();
}

void Canvas::set_scroll_region(const Rect& region) {
    scroll_region_ = normalized(region.x1, region.y1, region.x2, region.y2);
    set_view(view_x_, view_y_, true);
}

void Canvas::set_viewport_size(double width, double height) {
    viewport_w_ = std::max(width, 1.0);
    viewport_h_ = std::max(height, 1.0);
    set_view(view_x_, view_y_, true);
}

std::pair<double, double> Canvas::xview() const {
    return fractions(view_x_, scroll_region_.x1, scroll_region_.x2, viewport_w_);
}

std::pair<double, double> Canvas::yview() const {
    return fractions(view_y_, scroll_region_.y1, scroll_region_.y2, viewport_h_);
}

void Canvas::xview_moveto(double fraction) {
    set_view(scroll_region_.x1 + fraction * scroll_region_.width(), view_y_);
}

void Canvas::yview_moveto(double fraction) {
    set_view(view_x_, scroll_region_.y1 + fraction * scroll_region_.height());
}

void Canvas::xview_scroll(int n, bool pages) {
    set_view(view_x_ + (pages ? n * viewport_w_ * 0.9 : n * viewport_w_ / 10.0), view_y_);
}

void Canvas::yview_scroll(int n, bool pages) {
    set_view(view_x_, view_y_ + (pages ? n * viewport_h_ * 0.9 : n * viewport_h_ / 10.0));
}

void Canvas::scan_mark(double window_x, double window_y) {
    impl_->scan_x = window_x;
    impl_->scan_y = window_y;
    impl_->scan_view_x = view_x_;
    impl_->scan_view_y = view_y_;
}

void Canvas::scan_dragto(double window_x, double window_y, double gain) {
    const Impl& d = *impl_;
    set_view(d.scan_view_x - gain * (window_x - d.scan_x), d.scan_view_y - gain * (window_y - d.scan_y));
}

}  // namespace quom
