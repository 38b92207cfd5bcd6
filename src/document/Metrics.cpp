/*
 * Turns a value-stream diagram into its key figures: takt, cycle times, reach, critical path, lead
 * time, bottleneck and a German sentence that explains the path. Boxes and rhombs become vertices
 * numbered in document order, and material flows become edges between them. A topological order
 * comes first, because the longest-path pass over it reads results its predecessors have already
 * stored. Back pointers then give the path, the stock before a process and the rivals at a branch.
 * Figures that lack an input stay empty instead of falling back to a guess, and texts that could
 * not be read are collected as unclear.
 */
#include "document/Metrics.h"

#include "document/Quantities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <queue>
#include <set>
#include <string_view>
#include <string>
#include <tuple>
#include <unordered_map>

namespace quom {

namespace {



// The id is looked up first and the name is the fallback key. The name also labels the field in
// the results, so changing it changes both the lookup and what is reported.
struct FieldRef {
    std::string_view id;
    const char* name;
};
constexpr FieldRef MEAN_CYCLE{"mittlere_zykluszeit", "mittlere Zykluszeit"};
constexpr FieldRef MAX_CYCLE{"max_zykluszeit", "max. Zykluszeit"};
constexpr FieldRef OEE{"auslastung_oee", "Auslastung/OEE"};
constexpr FieldRef OPERATORS{"mitarbeiteranzahl", "Mitarbeiteranzahl"};
constexpr FieldRef STOCK{"material_bestand", "Material-Bestand"};
constexpr FieldRef REACH{"reichweite_liegezeit", "Reichweite/Liegezeit"};
constexpr FieldRef TIME_UNIT{"einheit_aller_zeitangaben", "Einheit aller Zeitangaben"};
constexpr FieldRef PRODUCTION_NAME{"prozessname_produktion", "Prozessname Produktion"};
constexpr FieldRef LOGISTICS_NAME{"prozessname_logistik", "Prozessname Logistik"};
constexpr FieldRef COMPANY_NAME{"unternehmensname", "Unternehmensname"};
constexpr const char* RHOMB_LABEL_FIELD = "Name/Menge";

// Gives the lookups something to refer to when a box lacks a field, so they can return references
// without copying. References handed out point either here or into the box, and so must not
// outlive the box.
const std::string NO_TEXT;

// A field's text: by field id, else (older files) by field name.
const std::string& text_of(const BoxData& box, FieldRef f) {
    if (const std::string* v = box.field_values.get(std::string(f.id))) return *v;
    const std::string* v = box.data.get(f.name);
    return v ? *v : NO_TEXT;
}

// The texts of a process box the figures read, found in one pass over its
// values (a map has thousands of boxes, each with a score of fields).
enum ProcessField { MEAN_CYCLE_TEXT, MAX_CYCLE_TEXT, OEE_TEXT, OPERATORS_TEXT, STOCK_TEXT, REACH_TEXT, NAME_TEXT, FIELD_COUNT };

// Holds pointers into the box's own strings, valid while the document stays unchanged. A null
// entry reads as empty text.
struct ProcessTexts {
    std::array<const std::string*, FIELD_COUNT> text{};
    const std::string& operator[](ProcessField f) const { return text[f] ? *text[f] : NO_TEXT; }
};

// A box's persistent id to its place, straight through a table where the
// ids are dense, as the editor hands them out.
class IdIndex {
public:
    // A table is used while the ids lie between 0 and 4 * count + 64, so 10 elements may have ids
    // up to 104. One id outside that range switches to the hash map and keeps a huge id from
    // allocating a huge table. With no elements the table is empty and a lookup gives -1.
    template <class Ids>
    IdIndex(std::size_t count, Ids id_at) {
        int max_id = -1;
        bool dense = true;
        for (std::size_t i = 0; i < count && dense; ++i) {
            const int id = id_at(i);
            dense = id >= 0 && static_cast<std::size_t>(id) <= 4 * count + 64;
            max_id = std::max(max_id, id);
        }
        if (dense) {
            table_.assign(static_cast<std::size_t>(max_id + 1), -1);
            for (std::size_t i = 0; i < count; ++i) table_[static_cast<std::size_t>(id_at(i))] = static_cast<int>(i);
        } else {
            map_.reserve(count);
            for (std::size_t i = 0; i < count; ++i) map_.emplace(id_at(i), static_cast<int>(i));
        }
    }
    int find(int id) const {
        // The map is filled only when the ids are not dense, which takes at least one element, so
        // an empty map means that the table is in use.
        if (map_.empty()) return id >= 0 && static_cast<std::size_t>(id) < table_.size() ? table_[static_cast<std::size_t>(id)] : -1;
        auto it = map_.find(id);
        return it == map_.end() ? -1 : it->second;
    }

private:
    std::vector<int> table_;
    std::unordered_map<int, int> map_;
};

// The order of refs must match the enumerators of ProcessField, because the same number indexes
// both. The last entry depends on the kind of box, as production and logistics boxes keep their
// name in different fields.
ProcessTexts gather_texts(const BoxData& b, bool logistics) {
    const FieldRef refs[FIELD_COUNT] = {MEAN_CYCLE, MAX_CYCLE, OEE, OPERATORS, STOCK, REACH,
                                        logistics ? LOGISTICS_NAME : PRODUCTION_NAME};
    ProcessTexts t;
    for (const auto& [id, text] : b.field_values)
        for (int f = 0; f < FIELD_COUNT; ++f)
            if (!t.text[f] && id.size() == refs[f].id.size() && id == refs[f].id) {
                t.text[f] = &text;
                break;
            }
    // Runs after the pass over the ids so that a value stored by id wins over one stored by name.
    for (int f = 0; f < FIELD_COUNT; ++f)
        if (!t.text[f]) t.text[f] = b.data.get(refs[f].name);
    return t;
}

// What the basis turns into: absent parts make the figures that need them
// unknown.
struct Conversions {
    // The demand and the day length are set together or not at all, and both are above zero when
    // present, so the divisions by them need no check of their own.
    std::optional<double> daily_demand;
    std::optional<double> seconds_per_day;
    std::optional<Quantity> bare_time_unit;  // the information box's unit of times written without one
};

// A time in seconds; `status` Unclear when the text is no time.
struct TimeValue {
    ReadStatus status = ReadStatus::Empty;
    std::optional<double> seconds;  // nothing when unclear, or days without a basis
};

// A number without a unit is multiplied by the information box's unit: with a unit of 60 seconds,
// 1.5 becomes 90 s. Without such a unit it is unclear, as is a negative value. Working days need
// the day length; without it the text still counts as read, but the seconds stay empty.
TimeValue read_time(const std::string& text, const Conversions& conv) {
    const QuantityReading r = read_quantity(text);
    if (r.status != ReadStatus::Read) return {r.status, std::nullopt};
    Quantity q = r.quantity;
    if (q.unit == QuantityUnit::None && conv.bare_time_unit) q = {q.value * conv.bare_time_unit->value, conv.bare_time_unit->unit};
    if (q.value < 0) return {ReadStatus::Unclear, std::nullopt};
    if (q.unit == QuantityUnit::Seconds) return {ReadStatus::Read, q.value};
    if (q.unit == QuantityUnit::WorkingDays)
        return {ReadStatus::Read, conv.seconds_per_day ? std::optional<double>(q.value * *conv.seconds_per_day) : std::nullopt};
    return {ReadStatus::Unclear, std::nullopt};
}

// Stock as a reach in working days.
struct StockValue {
    bool given = false;    // the text holds a quantity (or something meant as one)
    bool unclear = false;
    std::optional<double> days;
};

// Pieces are summed and divided by the daily demand: 300 and 200 pieces at 500 a day reach 1 day.
// One time in the text takes precedence over the pieces beside it, and two times are unclear. The
// result separates an unclear text from a clear one whose days are unknown because the basis is
// absent.
StockValue read_stock(const std::string& text, const Conversions& conv) {
    const QuantityList list = read_quantities(text);
    if (list.status == ReadStatus::Empty) return {};
    StockValue unclear{true, true, std::nullopt};
    if (list.status == ReadStatus::Unclear) return unclear;
    int times = 0;
    Quantity time;
    double pieces = 0;
    bool with_unit = false, without_unit = false;
    for (const Quantity& q : list.quantities) {
        switch (q.unit) {
        case QuantityUnit::Seconds:
        case QuantityUnit::WorkingDays:
            ++times;
            time = q;
            break;
        case QuantityUnit::Pieces:
        case QuantityUnit::Label:
            with_unit = true;
            pieces += q.value;
            break;
        case QuantityUnit::None:
            without_unit = true;
            pieces += q.value;
            break;
        default:
            return unclear;  // a share or a measure of its own is no stock
        }
        // Checked per quantity, so a negative amount cannot be hidden by a larger positive one in
        // the sum.
        if (q.value < 0) return unclear;
    }
    if (times > 1) return unclear;
    if (times == 1) {
        if (time.unit == QuantityUnit::WorkingDays) return {true, false, time.value};
        if (!conv.seconds_per_day) return {true, false, std::nullopt};
        return {true, false, time.value / *conv.seconds_per_day};
    }
    // "Lager 2: 300 Stk": a number without a unit beside counted pieces is a name.
    if (with_unit && without_unit) return unclear;
    if (!conv.daily_demand) return {true, false, std::nullopt};
    return {true, false, pieces / *conv.daily_demand};
}

// Waiting days and processing seconds of a path; without a basis they are
// compared days first, as no day length joins them.
struct Weight {
    double days = 0, seconds = 0;
    Weight operator+(const Weight& o) const { return {days + o.days, seconds + o.seconds}; }
};

// With a day length both parts are added: at 50000 s a day, 1 day and 25000 s make 1.5 days and
// beat 1.4 days. Without one the days decide first, so 1.4 days wins, and the seconds only break a
// tie. The total then leaves the seconds out.
struct Compare {
    std::optional<double> seconds_per_day;
    double total(const Weight& w) const { return w.days + (seconds_per_day ? w.seconds / *seconds_per_day : 0.0); }
    bool less(const Weight& a, const Weight& b) const {
        if (seconds_per_day) return total(a) < total(b);
        return a.days < b.days || (a.days == b.days && a.seconds < b.seconds);
    }
};

// A path's best arrival at a vertex: without stock read since the last
// process (0), or with the stock symbols passed since then (1).
struct State {
    bool valid = false;
    Weight weight;
    // The pair of vertex and state forms the back pointer. A value of -1 means that the way starts
    // here.
    int pred = -1;
    std::uint8_t pred_state = 0;
    // Already contained in the weight. It is kept apart so that the next process can report its
    // reach without walking back to add it up.
    double pending_days = 0;       // stock passed since the last process
    // Set when a symbol on the way has stock that could not be turned into days. Such stock adds 0
    // to the weight, so this flag is what keeps the reach from looking complete.
    bool pending_unknown = false;
    int last_process = -1;         // vertex of the last process on the way here
};

// One way into a vertex as the branch comparison sees it, with the last process passed so that the
// explanation can name it.
struct Candidate {
    Weight weight;
    int pred = -1;
    std::uint8_t pred_state = 0;
    int last_process = -1;
};

// Rounds to two decimals and drops trailing zeros: 1.50 becomes "1,5" and 2.00 becomes "2". The
// fixed format always writes a decimal point, which stops the stripping before the zeros of a
// whole number such as 10.
std::string german_number(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    std::string s(buffer, r.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

// Gives null for a box without figures, which includes processes that no material flow touches.
// The pointer leads into the vector and lasts until that vector changes.
const ProcessFigures* Metrics::process(int box_id) const {
    for (const ProcessFigures& p : processes)
        if (p.box_id == box_id) return &p;
    return nullptr;
}

Metrics compute_metrics(const Document& document) { return compute_metrics(document, document.metrics_basis); }

// The basis passed in is used in place of the document's own, so figures can be computed for
// another demand without changing the document. Without a usable basis the cycle times and the
// path are still worked out, but takt and lead time stay empty.
Metrics compute_metrics(const Document& d, const std::optional<MetricsBasis>& basis) {
    Metrics m;
    m.basis = basis;
    Conversions conv;
    // One value that is zero or negative disables the whole basis, which rules out division by
    // zero further down. For example, 10000 pieces in 20 days are 500 a day; 2 shifts of 27000 s
    // give 54000 s a day, so the takt is 108 s.
    if (basis && basis->demand_period_days > 0 && basis->demand_pieces > 0 && basis->shifts_per_day > 0 &&
        basis->available_seconds_per_shift > 0) {
        m.daily_demand = basis->demand_pieces / basis->demand_period_days;
        m.available_seconds_per_day = basis->shifts_per_day * basis->available_seconds_per_shift;
        m.takt_s = *m.available_seconds_per_day / *m.daily_demand;
        conv.daily_demand = m.daily_demand;
        conv.seconds_per_day = m.available_seconds_per_day;
    }
    for (const BoxData& b : d.boxes)
        if (box_kind(b.type) == BoxKind::Information) {
            // The first information box in document order decides; the loop stops there even if
            // its unit cannot be read.
            conv.bare_time_unit = time_unit_of(text_of(b, TIME_UNIT));
            break;
        }

    // Vertices: boxes, then rhombs, by their place in the document.
    const int box_count = static_cast<int>(d.boxes.size());
    // A vertex below box_count is a box, and the others are rhombs at v - box_count. The code
    // below relies on this split wherever it goes from a vertex back to its element.
    const int vertex_count = box_count + static_cast<int>(d.rhombs.size());
    const IdIndex box_index(d.boxes.size(), [&](std::size_t i) { return d.boxes[i].id; });
    const IdIndex rhomb_index(d.rhombs.size(), [&](std::size_t i) { return d.rhombs[i].dict_rhomb_id; });
    // The index over the connectors is needed only to follow flows docked on other flows, so it
    // stays empty when the diagram has none.
    bool flow_on_flow = false;
    for (const ConnectorData& c : d.connectors)
        for (const ConnectorEnd* e : {&c.start, &c.end})
            flow_on_flow = flow_on_flow || (e->port && e->port->owner.kind == ElementKind::Connection);
    const IdIndex connector_index(flow_on_flow ? d.connectors.size() : 0, [&](std::size_t i) { return d.connectors[i].id; });
    // 1 production, 2 logistics, 0 any other box.
    std::vector<std::uint8_t> process_kind(box_count, 0);
    for (int i = 0; i < box_count; ++i) {
        const BoxKind k = box_kind(d.boxes[i].type);
        process_kind[i] = k == BoxKind::Production ? 1 : k == BoxKind::Logistics ? 2 : 0;
    }

    // The element an end of a flow reaches. An end docked on another flow's
    // port joins that flow: its start side for a start, its end side for an end.
    auto resolve = [&](const ConnectorData& first, bool at_end) {
        const ConnectorData* c = &first;
        // The hop limit ends the search when flows are docked on each other in a circle, which
        // would otherwise loop forever. Such an end resolves to -1, like a free end, and its flow
        // is left out.
        for (int hops = 0; hops < 64; ++hops) {
            const ConnectorEnd& end = at_end ? c->end : c->start;
            if (!end.port) return -1;
            const ElementRef& owner = end.port->owner;
            if (owner.kind == ElementKind::Box) return box_index.find(owner.id);
            if (owner.kind == ElementKind::Rhomb) {
                const int r = rhomb_index.find(owner.id);
                return r < 0 ? -1 : box_count + r;
            }
            if (owner.kind != ElementKind::Connection) return -1;
            const int next = connector_index.find(owner.id);
            if (next < 0 || &d.connectors[next] == c) return -1;
            c = &d.connectors[next];
        }
        return -1;  // flows docked on each other in a ring
    };

    std::vector<std::pair<int, int>> edges;
    for (const ConnectorData& c : d.connectors) {
        if (!is_material_flow(connector_kind(c.type))) continue;
        const int from = resolve(c, false), to = resolve(c, true);
        // Flows with an unresolved end are dropped, and so are flows from an element to itself,
        // which could never be put in order.
        if (from >= 0 && to >= 0 && from != to) edges.emplace_back(from, to);
    }
    std::sort(edges.begin(), edges.end());
    // Parallel flows between the same two elements count once, otherwise they would be counted
    // twice among the ignored flows of a ring. The sort above is needed for this, and it also
    // makes the neighbour lists ascend by vertex, so ties are decided the same way on each run.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // Adjacency in both directions, as offsets into flat lists.
    std::vector<int> out_start(vertex_count + 1, 0), in_start(vertex_count + 1, 0);
    // Counts are stored one place to the right so that the running sum turns them into start
    // offsets. For the edges 0 to 2 and 1 to 2, in_start ends as 0, 0, 0, 2 and out_start as 0, 1,
    // 2, 2; the neighbours of v lie from start[v] up to start[v + 1].
    for (auto [a, b] : edges) {
        ++out_start[a + 1];
        ++in_start[b + 1];
    }
    for (int v = 0; v < vertex_count; ++v) {
        out_start[v + 1] += out_start[v];
        in_start[v + 1] += in_start[v];
    }
    std::vector<int> out_list(edges.size()), in_list(edges.size());
    {
        // Copies of the offsets serve as write positions, because the offsets themselves must stay
        // intact for the lookups below.
        std::vector<int> o(out_start.begin(), out_start.end() - 1), i(in_start.begin(), in_start.end() - 1);
        for (auto [a, b] : edges) {
            out_list[o[a]++] = b;
            in_list[i[b]++] = a;
        }
    }
    auto on_stream = [&](int v) { return out_start[v + 1] > out_start[v] || in_start[v + 1] > in_start[v]; };
    // A rhomb is never a process; the range check must come first, as process_kind covers boxes
    // only.
    auto is_process = [&](int v) { return v < box_count && process_kind[v] != 0; };

    // Processes without a material flow are listed by id and get no figures, so they cannot
    // influence the bottleneck or the totals.
    for (int v = 0; v < box_count; ++v)
        if (is_process(v) && !on_stream(v)) m.off_stream_box_ids.push_back(d.boxes[v].id);

    // Value-stream order: each element after those that flow into it; among
    // the free ones the leftmost, then the topmost, first. A ring is opened at
    // its leftmost element, and the flow closing it counts no further.
    auto position = [&](int v) {
        if (v < box_count) return std::pair(d.boxes[v].log_x, d.boxes[v].log_y);
        const RhombData& r = d.rhombs[v - box_count];
        return std::pair(r.dict_rhomb_log_x, r.dict_rhomb_log_y);
    };
    using Key = std::tuple<double, double, int>;
    auto key = [&](int v) {
        auto [x, y] = position(v);
        // The vertex number breaks ties between elements at the same place and leads back from the
        // key to the element.
        return Key{x, y, v};
    };
    // A rank of -1 means not yet placed. The remaining count is the number of incoming flows whose
    // source has not been placed.
    std::vector<int> remaining(vertex_count, 0), rank(vertex_count, -1), order;
    std::priority_queue<Key, std::vector<Key>, std::greater<Key>> ready;
    int stream_size = 0;
    for (int v = 0; v < vertex_count; ++v) {
        if (!on_stream(v)) continue;
        ++stream_size;
        remaining[v] = in_start[v + 1] - in_start[v];
        if (remaining[v] == 0) ready.push(key(v));
    }
    // Rings are rare: the elements by place are sorted only when one is met.
    std::vector<Key> by_place;
    std::size_t next_by_place = 0;
    int ignored_flows = 0;
    order.reserve(stream_size);
    while (static_cast<int>(order.size()) < stream_size) {
        // Nothing is free although elements are left, so each of them waits for a ring, directly
        // or through others. The leftmost unplaced one is released by force.
        if (ready.empty()) {
            if (by_place.empty()) {
                for (int v = 0; v < vertex_count; ++v)
                    if (on_stream(v)) by_place.push_back(key(v));
                std::sort(by_place.begin(), by_place.end());
            }
            while (rank[std::get<2>(by_place[next_by_place])] >= 0) ++next_by_place;
            const int v = std::get<2>(by_place[next_by_place]);
            // The flows still awaited are the ones given up. For A to B and back to A with A on
            // the left, A is released with one flow ignored, B follows, and the flow back to A is
            // skipped because A has its rank.
            ignored_flows += remaining[v];
            remaining[v] = 0;
            ready.push(by_place[next_by_place]);
        }
        const int v = std::get<2>(ready.top());
        ready.pop();
        if (rank[v] >= 0) continue;
        rank[v] = static_cast<int>(order.size());
        order.push_back(v);
        for (int k = out_start[v]; k < out_start[v + 1]; ++k) {
            const int w = out_list[k];
            // Skips elements already placed and those whose count has reached zero, which are
            // waiting in the queue or were released from a ring. Without this the count would drop
            // below zero.
            if (rank[w] >= 0 || remaining[w] == 0) continue;
            if (--remaining[w] == 0) ready.push(key(w));
        }
    }

    // The values of each process and stock symbol on the stream.
    struct ProcessInput {
        // An index instead of a pointer, because m.processes still grows while the inputs are
        // collected and may move its elements.
        int figures = -1;  // index into m.processes
        std::optional<double> cycle_s;
        bool cycle_known = true;  // logistics boxes have none and need none
        StockValue own_stock;
        const char* own_stock_field = nullptr;
        // Points into the document or at the shared empty text, not into the temporary
        // ProcessTexts, so it is still valid when the unclear inputs are reported.
        const std::string* own_stock_text = nullptr;
        std::vector<UnclearInput> unclear;  // of its own fields (not the stock)
    };
    std::vector<ProcessInput> inputs;
    std::vector<int> input_of(vertex_count, -1);
    std::vector<StockValue> rhomb_stock(vertex_count - box_count);
    // Going through the elements in stream order puts m.processes in that order too, which later
    // decides between equally slow processes.
    for (int v : order) {
        if (v >= box_count) {
            const RhombData& r = d.rhombs[v - box_count];
            // Rhombs of other kinds keep the default value with nothing given, so a path passes
            // through them as if they held no stock.
            if (rhomb_kind(r.dict_rhomb_type) == RhombKind::Material) rhomb_stock[v - box_count] = read_stock(r.dict_rhomb_label_text, conv);
            continue;
        }
        if (!is_process(v)) continue;
        const BoxData& b = d.boxes[v];
        ProcessInput in;
        ProcessFigures f;
        f.box_id = b.id;
        f.logistics = process_kind[v] == 2;
        const ProcessTexts texts = gather_texts(b, f.logistics);
        const std::string& name = texts[NAME_TEXT];
        if (!is_unfilled(name)) f.name = name;
        auto unclear = [&](FieldRef field, const std::string& text) {
            in.unclear.push_back({element_ref(BoxId{b.id}), field.name, text});
        };
        if (!f.logistics) {
            // The maximum stands in only when the mean is not filled in. A mean that is filled in
            // but unreadable is reported as unclear and not replaced.
            const bool from_max = is_unfilled(texts[MEAN_CYCLE_TEXT]) && !is_unfilled(texts[MAX_CYCLE_TEXT]);
            const FieldRef source = from_max ? MAX_CYCLE : MEAN_CYCLE;
            const std::string& cycle_text = texts[from_max ? MAX_CYCLE_TEXT : MEAN_CYCLE_TEXT];
            f.cycle_time_field = source.name;
            const TimeValue t = read_time(cycle_text, conv);
            // An empty cycle time is reported as well, unlike an empty OEE or operator field,
            // since the processing time cannot be known without it.
            if (t.status != ReadStatus::Read) unclear(source, cycle_text);
            in.cycle_s = f.cycle_time_s = t.seconds;
            in.cycle_known = t.seconds.has_value();

            const std::string& oee_text = texts[OEE_TEXT];
            const QuantityReading o = read_quantity(oee_text);
            std::optional<double> oee;
            bool oee_clear = o.status == ReadStatus::Empty;
            if (o.status == ReadStatus::Read) {
                double v = o.quantity.value;
                // A bare number above 1 and up to 100 is taken as a percentage, so 85 becomes
                // 0.85, while a bare 1 stays 1. Values that are not above 0 and at most 1 after
                // this step are unclear, which also keeps the division below from meeting zero.
                if (o.quantity.unit == QuantityUnit::None && v > 1 && v <= 100) v /= 100;  // "85" as in 85 %
                if ((o.quantity.unit == QuantityUnit::Percent || o.quantity.unit == QuantityUnit::None) && v > 0 && v <= 1) {
                    oee = v;
                    oee_clear = true;
                }
            }
            if (!oee_clear) unclear(OEE, oee_text);
            f.oee = oee;
            // An empty OEE counts as 1, but an unclear one leaves the effective time unknown. A
            // cycle of 60 s at 0.5 gives 120 s, which against a takt of 108 s is a share of about
            // 1.11 and over takt.
            if (f.cycle_time_s && oee_clear) f.effective_cycle_time_s = *f.cycle_time_s / oee.value_or(1.0);
            if (f.effective_cycle_time_s && m.takt_s) {
                f.share_of_takt = *f.effective_cycle_time_s / *m.takt_s;
                f.over_takt = *f.effective_cycle_time_s > *m.takt_s;
            }
        }
        const std::string& ops_text = texts[OPERATORS_TEXT];
        const QuantityReading ops = read_quantity(ops_text);
        // Persons or a bare number are accepted, zero included. A text that holds something else
        // is unclear and later makes the total unknown if the process is on the path, while an
        // empty field simply adds nobody.
        if (ops.status == ReadStatus::Read &&
            (ops.quantity.unit == QuantityUnit::None || ops.quantity.unit == QuantityUnit::Persons) && ops.quantity.value >= 0)
            f.operators = ops.quantity.value;
        else if (ops.status != ReadStatus::Empty)
            unclear(OPERATORS, ops_text);

        // A logistics box prefers its reach field and falls back to the stock field; a production
        // box uses the stock field. The chosen name and text are kept so that an unclear entry is
        // reported against the right field.
        const bool from_reach = f.logistics && !is_unfilled(texts[REACH_TEXT]);
        in.own_stock_field = (from_reach ? REACH : STOCK).name;
        in.own_stock_text = &texts[from_reach ? REACH_TEXT : STOCK_TEXT];
        in.own_stock = read_stock(*in.own_stock_text, conv);

        in.figures = static_cast<int>(m.processes.size());
        m.processes.push_back(std::move(f));
        input_of[v] = static_cast<int>(inputs.size());
        inputs.push_back(std::move(in));
    }

    // Longest lead time into every element, in value-stream order.
    const Compare cmp{m.available_seconds_per_day};
    std::vector<std::array<State, 2>> states(vertex_count);
    // The two best ways into a vertex, or into the end of the stream. A second predecessor of -1
    // means that there was no choice to explain.
    struct Runner {
        bool valid = false;
        Candidate best, second;  // from two different elements
    };
    std::vector<Runner> runners(vertex_count);
    auto offer = [&](Runner& r, const Candidate& c) {
        if (!r.valid) {
            r.valid = true;
            r.best = c;
            r.second.pred = -1;
            return;
        }
        // Two ways through the same predecessor are no branch, so a better one replaces the best
        // without pushing it down to second.
        if (c.pred == r.best.pred) {
            if (cmp.less(r.best.weight, c.weight)) r.best = c;
            return;
        }
        if (cmp.less(r.best.weight, c.weight)) {
            r.second = r.best;
            r.best = c;
        } else if (r.second.pred < 0 || cmp.less(r.second.weight, c.weight)) {
            r.second = c;
        }
    };
    // The comparison is strict, so on a tie the way met first stays. The offers above follow the
    // same rule.
    auto better = [&](const State& s, const Weight& w) { return !s.valid || cmp.less(s.weight, w); };

    for (int v : order) {
        Runner& runner = runners[v];
        bool has_pred = false;
        if (input_of[v] >= 0) {
            const ProcessInput& in = inputs[input_of[v]];
            const Weight cycle{0, in.cycle_s.value_or(0)};
            const Weight own{in.own_stock.days.value_or(0), 0};
            State& s = states[v][0];
            // Records a way twice: in the runner for the branch explanation and in the state for
            // the longest path. A start has no predecessor and so no last process either.
            auto take = [&](const Weight& w, int pred, std::uint8_t pred_state) {
                offer(runner, {w, pred, pred_state, pred >= 0 ? states[pred][pred_state].last_process : -1});
                if (better(s, w)) {
                    s.valid = true;
                    s.weight = w;
                    s.pred = pred;
                    s.pred_state = pred_state;
                }
            };
            for (int k = in_start[v]; k < in_start[v + 1]; ++k) {
                const int u = in_list[k];
                // A predecessor with a higher rank would belong to a flow that closes a ring.
                // Skipping it guarantees that the states read below are final.
                if (rank[u] >= rank[v]) continue;
                has_pred = true;
                // Stock symbols passed since the last process replace the process's own stock
                // field, so the same stock is not counted twice. With 4 days arriving through
                // symbols, and 3 days without any plus 1.5 days of own stock, the second way wins
                // with 4.5 days; the cycle time is added to both.
                if (states[u][1].valid) take(states[u][1].weight + cycle, u, 1);
                if (states[u][0].valid) take(states[u][0].weight + own + cycle, u, 0);
            }
            if (!has_pred) take(own + cycle, -1, 0);
            // Only state 0 is filled for a process and its pending stock stays zero, so the
            // collection of stock starts afresh behind it.
            s.last_process = v;
            continue;
        }
        // For elements that are no process, the best way without stock and the best way with stock
        // are kept apart, because the next process adds its own stock to the former only.
        State none, info;
        for (int k = in_start[v]; k < in_start[v + 1]; ++k) {
            const int u = in_list[k];
            if (rank[u] >= rank[v]) continue;
            has_pred = true;
            for (std::uint8_t st = 0; st < 2; ++st) {
                const State& from = states[u][st];
                if (!from.valid) continue;
                offer(runner, {from.weight, u, st, from.last_process});
                State& into = st == 0 ? none : info;
                if (better(into, from.weight)) {
                    // Copies the pending stock and the last process along with the weight; only
                    // the back pointer is set anew.
                    into = from;
                    into.pred = u;
                    into.pred_state = st;
                }
            }
        }
        if (!has_pred) {
            // A stream may begin with something other than a process, such as a supplier box. It
            // starts with zero weight and no last process.
            none.valid = true;
            runner = {};
        }
        const StockValue* stock = v >= box_count ? &rhomb_stock[v - box_count] : nullptr;
        if (stock && stock->given) {
            // A stock symbol: every way through it now carries stock.
            const Weight add{stock->days.value_or(0), 0};
            State result;
            for (const State* from : {&none, &info}) {
                if (!from->valid || !better(result, from->weight + add)) continue;
                const bool carried = from == &info;
                result = *from;
                result.weight = from->weight + add;
                // Symbols in a row add up: 2 days carried and 1.5 days here make 3.5 pending days.
                // A way that arrives without stock starts at this symbol's value.
                result.pending_days = (carried ? from->pending_days : 0) + stock->days.value_or(0);
                result.pending_unknown = (carried && from->pending_unknown) || !stock->days;
            }
            // State 0 is made invalid since no way leaves a stock symbol without stock. The next
            // process therefore ignores its own field on the ways through here.
            states[v][0] = {};
            states[v][1] = result;
        } else {
            states[v][0] = none;
            states[v][1] = info;
        }
    }

    // The stock symbols read for a process: back along its way to the
    // previous process.
    std::set<int> unclear_rhombs;
    // Expects an empty list, as the whole of it is reversed at the end to bring the symbols into
    // flow direction. The walk stops at a process, at the start of the stream, or once the way no
    // longer carries stock.
    auto rhombs_before = [&](int pred, std::uint8_t st, std::vector<int>& ids) {
        while (pred >= 0 && st == 1 && !is_process(pred)) {
            if (pred >= box_count && rhomb_stock[pred - box_count].given) ids.push_back(d.rhombs[pred - box_count].dict_rhomb_id);
            const State& s = states[pred][st];
            pred = s.pred;
            st = s.pred_state;
        }
        std::reverse(ids.begin(), ids.end());
    };
    auto rhomb_unclear = [&](int rhomb_id, std::vector<UnclearInput>& out) {
        // The id comes from rhombs_before and thus from the document, so the lookup is used
        // without a check. The set keeps a symbol that lies before several processes from being
        // reported more than once.
        const int r = rhomb_index.find(rhomb_id);
        if (rhomb_stock[r].unclear && unclear_rhombs.insert(rhomb_id).second)
            out.push_back({{ElementKind::Rhomb, rhomb_id}, RHOMB_LABEL_FIELD, d.rhombs[r].dict_rhomb_label_text});
    };

    // Each process's reach as its longest way into it has it.
    for (int v : order) {
        if (input_of[v] < 0) continue;
        ProcessInput& in = inputs[input_of[v]];
        ProcessFigures& f = m.processes[in.figures];
        const State& s = states[v][0];
        m.unclear.insert(m.unclear.end(), in.unclear.begin(), in.unclear.end());
        // The same choice the path search made decides where the reach comes from, so the reported
        // days agree with the weight of the way. An own stock field that lost to the symbols is
        // not reported even if it is unclear.
        if (s.pred >= 0 && s.pred_state == 1) {
            const State& from = states[s.pred][1];
            f.reach_source = StockSource::Rhombs;
            rhombs_before(s.pred, 1, f.reach_rhomb_ids);
            if (!from.pending_unknown) f.reach_before_days = from.pending_days;
            for (int id : f.reach_rhomb_ids) rhomb_unclear(id, m.unclear);
        } else if (in.own_stock.given) {
            f.reach_source = StockSource::OwnField;
            f.reach_field = in.own_stock_field;
            f.reach_before_days = in.own_stock.days;
            if (in.own_stock.unclear)
                m.unclear.push_back({element_ref(BoxId{f.box_id}), in.own_stock_field, *in.own_stock_text});
        } else {
            // No recorded stock counts as a known zero and not as unknown, so it does not block
            // the waiting time.
            f.reach_before_days = 0.0;  // nothing recorded before it
        }
    }

    // The critical path: the longest way to where the stream ends.
    int end = -1;
    std::uint8_t end_state = 0;
    Runner ends;
    for (int v : order) {
        bool sink = true;
        // An element also counts as an end when its outgoing flows just close rings, otherwise a
        // stream that is one ring would have no end.
        for (int k = out_start[v]; k < out_start[v + 1]; ++k) sink = sink && rank[out_list[k]] <= rank[v];
        if (!sink) continue;
        for (std::uint8_t st = 0; st < 2; ++st) {
            const State& s = states[v][st];
            if (!s.valid) continue;
            // The end itself takes the place of the predecessor here, so best and second belong to
            // two different ends and not to two states of one.
            offer(ends, {s.weight, v, st, s.last_process});
            if (end < 0 || cmp.less(states[end][end_state].weight, s.weight)) {
                end = v;
                end_state = st;
            }
        }
    }
    std::vector<int> path;
    // Follows vertex and state together, since the two states of a vertex may have come by
    // different ways. Ranks fall with each step, so the walk ends.
    for (int v = end, st = end_state; v >= 0;) {
        path.push_back(v);
        const State& s = states[v][st];
        v = s.pred;
        st = s.pred_state;
    }
    std::reverse(path.begin(), path.end());

    auto days_of = [&](const Weight& w) { return cmp.total(w); };
    // The choice between two ends has an empty element reference, whose id 0 the text below turns
    // into the words for the end. In the process ids, 0 stands for no process before.
    if (ends.valid && ends.second.pred >= 0)
        m.branch_choices.push_back({{}, ends.best.last_process >= 0 ? d.boxes[ends.best.last_process].id : 0,
                                    ends.second.last_process >= 0 ? d.boxes[ends.second.last_process].id : 0,
                                    days_of(ends.best.weight), days_of(ends.second.weight)});
    std::vector<BranchChoice> along;
    for (int v : path) {
        const Runner& r = runners[v];
        if (!r.valid || r.second.pred < 0) continue;
        const ElementRef at = v < box_count ? element_ref(BoxId{d.boxes[v].id})
                                            : ElementRef{ElementKind::Rhomb, d.rhombs[v - box_count].dict_rhomb_id};
        along.push_back({at, r.best.last_process >= 0 ? d.boxes[r.best.last_process].id : 0,
                         r.second.last_process >= 0 ? d.boxes[r.second.last_process].id : 0, days_of(r.best.weight),
                         days_of(r.second.weight)});
    }
    // Puts the choices along the path before the one between the ends, so the explanation reads in
    // flow direction.
    m.branch_choices.insert(m.branch_choices.begin(), along.begin(), along.end());
    m.branched = !m.branch_choices.empty();

    // Totals along it.
    bool processing_known = true, waiting_known = true, operators_known = true;
    double processing = 0, waiting = 0, operators = 0;
    for (int v : path) {
        if (input_of[v] < 0) continue;
        const ProcessInput& in = inputs[input_of[v]];
        ProcessFigures& f = m.processes[in.figures];
        f.on_critical_path = true;
        m.critical_path.push_back(f.box_id);
        if (!f.logistics) {
            if (f.cycle_time_s) processing += *f.cycle_time_s;
            else processing_known = false;
        }
        if (f.reach_before_days) waiting += *f.reach_before_days;
        else waiting_known = false;
        operators += f.operators.value_or(0);
        for (const UnclearInput& u : in.unclear)
            if (u.field == OPERATORS.name) operators_known = false;
    }
    // Stock behind the last process belongs to no process, so it is added to the waiting time
    // separately. If it is unknown, the whole waiting time is.
    if (end >= 0) {
        const State& s = states[end][end_state];
        if (end_state == 1) {
            std::vector<int> ids;
            rhombs_before(end, 1, ids);
            for (int id : ids) rhomb_unclear(id, m.unclear);
            if (s.pending_unknown) waiting_known = false;
            else m.reach_after_last_days = s.pending_days;
        } else {
            m.reach_after_last_days = 0.0;
        }
        if (m.reach_after_last_days) waiting += *m.reach_after_last_days;
    }
    if (!path.empty()) {
        if (processing_known) m.processing_time_s = processing;
        if (waiting_known) m.waiting_time_days = waiting;
        if (operators_known) m.operators_total = operators;
    }
    if (m.processing_time_s && m.waiting_time_days && m.available_seconds_per_day) {
        // With 5 days of waiting, 216 s of processing and 54000 s a day, the lead time is 5.004
        // days and the value-added share 216 / 270216, about 0.08 %. A lead time of zero leaves
        // the share empty.
        m.lead_time_days = *m.waiting_time_days + *m.processing_time_s / *m.available_seconds_per_day;
        if (*m.lead_time_days > 0)
            m.value_added_share = *m.processing_time_s / (*m.lead_time_days * *m.available_seconds_per_day);
    }
    // The processing time divided by the takt: 216 s at 108 s are 2 operators. It is not rounded.
    if (m.processing_time_s && m.takt_s) m.operators_needed = *m.processing_time_s / *m.takt_s;

    // The bottleneck, among every process of the stream: unknown while one
    // of them has no effective cycle time.
    bool all_known = true;
    const ProcessFigures* slowest = nullptr;
    for (const ProcessFigures& f : m.processes) {
        if (f.logistics) continue;
        if (!f.effective_cycle_time_s) {
            all_known = false;
            continue;
        }
        // Strictly greater, so among equally slow processes the first in stream order is kept. The
        // pointer is usable because m.processes no longer grows at this point.
        if (!slowest || *f.effective_cycle_time_s > *slowest->effective_cycle_time_s) slowest = &f;
    }
    if (all_known && slowest) {
        m.bottleneck_box_id = slowest->box_id;
        for (ProcessFigures& f : m.processes) f.bottleneck = f.box_id == slowest->box_id;
    }

    // Why this way, in the panel's words.
    auto name_of = [&](int box_id) -> std::string {
        // The id 0 means that the way passed no process, so the text names the beginning instead
        // of a box.
        if (box_id == 0) return "dem Anfang";
        const ProcessFigures* f = m.process(box_id);
        if (f && !f->name.empty()) return "„" + f->name + "“";
        return "Kästchen " + std::to_string(box_id);
    };
    auto place_of = [&](const ElementRef& at) -> std::string {
        if (at.kind == ElementKind::Rhomb) return "Raute " + std::to_string(at.id);
        if (const int i = box_index.find(at.id); i >= 0) {
            const BoxData& b = d.boxes[i];
            if (quom::is_process(box_kind(b.type))) return name_of(b.id);
            const std::string& n = text_of(b, COMPANY_NAME);
            if (!is_unfilled(n)) return "„" + n + "“";
        }
        return "Kästchen " + std::to_string(at.id);
    };
    // Without a day length only the waiting days are compared.
    const std::string waiting_only = m.available_seconds_per_day ? "" : " Wartezeit";
    auto days_text = [&](double v) {
        const std::string n = german_number(v);
        // The singular is chosen from the rounded text and not from the value, so 1.004 also reads
        // "1 Tag".
        return n + (n == "1" ? " Tag" : " Tage") + waiting_only;
    };
    if (m.branched) {
        std::string text = "Der Materialfluss verzweigt sich; der kritische Pfad nimmt den Zweig mit der längsten "
                           "Durchlaufzeit: ";
        for (std::size_t i = 0; i < m.branch_choices.size(); ++i) {
            const BranchChoice& c = m.branch_choices[i];
            if (i > 0) text += "; ";
            text += c.at.id == 0 ? std::string("bis zum Ende") : "vor " + place_of(c.at);
            text += " nach " + name_of(c.taken_after) + " (" + days_text(c.taken_days) + ") statt nach " +
                    name_of(c.other_after) + " (" + days_text(c.other_days) + ")";
        }
        m.critical_path_reason = text + ".";
    }
    // Added even when there is no branch, so the reason can consist of this sentence alone.
    if (ignored_flows > 0) {
        if (!m.critical_path_reason.empty()) m.critical_path_reason += " ";
        m.critical_path_reason += ignored_flows == 1 ? "Ein Rückfluss im Kreis zählt nicht mit."
                                                     : std::to_string(ignored_flows) + " Rückflüsse im Kreis zählen nicht mit.";
    }
    return m;
}

}  // namespace quom
