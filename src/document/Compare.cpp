/*
 * Works out what differs between two diagram documents and turns the result, or a single document,
 * into lines of text. compare() pairs the elements of one kind by id and hands a pair that is not
 * equal to that kind's diff function, which records its findings through a Differ; the field setup
 * and the metrics basis are compared separately. Before and after values become text during the
 * comparison, so the line writers need no access to the documents. comparison_lines() prints such
 * a result, while document_lines() prints one document with the same small text helpers, which
 * keeps the wording of both outputs alike. The functions work on their arguments alone and keep no
 * state between calls.
 */
#include "document/Compare.h"

#include "document/DocumentParts.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace quom {

namespace {

using Text = std::optional<std::string>;

// An absent value prints as a bare none, so it stays distinct from a text that reads "none", which
// gets quotation marks, and from an empty text, which prints as "".
std::string quoted(const Text& t) { return t ? "\"" + *t + "\"" : "none"; }

std::string point_text(double x, double y) { return "(" + number_text(x) + ", " + number_text(y) + ")"; }

// A negative number brings its own minus and zero stays unsigned: 5 gives "+5", -3 gives "-3", 0
// gives "0". The plus marks the value as an offset rather than a coordinate.
std::string offset_text(double v) { return v > 0 ? "+" + number_text(v) : number_text(v); }

std::string shift_text(std::pair<double, double> s) {
    return "(" + offset_text(s.first) + ", " + offset_text(s.second) + ")";
}

// Keeps the stored order, so two lists with the same ids in another order give different texts.
// Ids 3 and 7 give "[3, 7]", an empty list gives "[]".
std::string ids_text(const std::vector<int>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? ", " : "") + std::to_string(ids[i]);
    return s + "]";
}

// An end without a port reads "free"; a docked one names its owner by kind and id, as in "box 4
// port 2", because an id alone is not unique across kinds.
std::string port_text(const std::optional<PortRef>& p) {
    if (!p) return "free";
    return std::string(kind_name(p->owner.kind)) + " " + std::to_string(p->owner.id) + " port " +
           std::to_string(p->index);
}

std::string optional_int_text(const std::optional<int>& v) { return v ? std::to_string(*v) : "none"; }

// Collects the changes of one element.
class Differ {
public:
    explicit Differ(ElementRef ref) { d_.ref = ref; }

    // All the recording methods end here. The part's bit and the change entry are set together,
    // which is why empty() can look at the bits alone. The order of the calls becomes the order of
    // the changes in the output.
    void add(ElementPart part, std::string member, std::string key, Text before, Text after) {
        d_.parts |= static_cast<unsigned>(part);
        d_.changes.push_back({part, std::move(member), std::move(key), std::move(before), std::move(after)});
    }
    // Both sides are passed as present values, so a text that was cleared shows as "" and not as
    // none.
    void text(const char* member, const std::string& a, const std::string& b) {
        if (a != b) add(ElementPart::Texts, member, {}, a, b);
    }
    void symbol(const std::string& a, const std::string& b) {
        if (a != b) add(ElementPart::Symbol, "symbol", {}, a, b);
    }
    void type(const std::string& a, const std::string& b) {
        if (a != b) add(ElementPart::Type, "type", {}, a, b);
    }
    // The top-left corner or centre of an element that stands at one point.
    void position(double ax, double ay, double bx, double by) {
        // Coordinates are compared exactly, without a tolerance.
        if (ax == bx && ay == by) return;
        // The shift runs from the old place to the new: (10, 20) to (15, 20) gives (5, 0). It is
        // kept as numbers beside the two points because the output prefers the offset.
        d_.shift = {bx - ax, by - ay};
        add(ElementPart::Position, "position", {}, point_text(ax, ay), point_text(bx, by));
    }
    void size(const char* member, const std::string& a, const std::string& b) {
        if (a != b) add(ElementPart::Size, member, {}, a, b);
    }
    // A line between two points: both shifted alike is a move, anything else
    // changes its extent.
    void ends(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2) {
        const bool start = ax1 != bx1 || ay1 != by1, end = ax2 != bx2 || ay2 != by2;
        if (!start && !end) return;
        // Example: a line (0, 0)–(10, 0) that becomes (5, 5)–(15, 5) has the shift (5, 5) at both
        // ends and yields one position change, given by its start point. If just the far end goes
        // to (12, 0), the shifts are (0, 0) and (2, 0), so a size change "end" is recorded and no
        // shift is set.
        if (bx1 - ax1 == bx2 - ax2 && by1 - ay1 == by2 - ay2) {
            d_.shift = {bx1 - ax1, by1 - ay1};
            add(ElementPart::Position, "position", {}, point_text(ax1, ay1), point_text(bx1, by1));
            return;
        }
        // When both ends moved by different amounts, both lines apply and the element gets two
        // size changes.
        if (start) add(ElementPart::Size, "start", {}, point_text(ax1, ay1), point_text(bx1, by1));
        if (end) add(ElementPart::Size, "end", {}, point_text(ax2, ay2), point_text(bx2, by2));
    }
    // Every key of two text maps, in the order of `a`, then the new ones of `b`.
    void map(const char* member, const FieldTextMap& a, const FieldTextMap& b) {
        // The loops below look values up by key, so entries that merely stand in another order add
        // no change.
        if (a == b) return;
        for (const auto& [key, value] : a) {
            const std::string* other = b.get(key);
            // A key that `b` lacks gets an absent after value, which prints as none; a key whose
            // text was emptied keeps a present, empty one.
            if (!other || *other != value) add(ElementPart::Texts, member, key, value, other ? Text(*other) : Text());
        }
        for (const auto& [key, value] : b)
            if (!a.contains(key)) add(ElementPart::Texts, member, key, Text(), value);
    }

    // Also true for two elements that compare unequal but differ in nothing the diff function
    // looks at; compare_kind drops those.
    bool empty() const { return d_.parts == 0; }
    // Moves the collected difference out, so it has to be the last call on a Differ; ask empty()
    // before it.
    ElementDifference take() {
        // A shift stands for the element's move only when nothing else moved.
        if (d_.shift && d_.changes.size() > 1 &&
            std::count_if(d_.changes.begin(), d_.changes.end(),
                          [](const PartChange& c) { return c.part == ElementPart::Position; }) != 1)
            d_.shift.reset();
        return std::move(d_);
    }

private:
    // The shift in here is set by position() and by the parallel case of ends(), both of which add
    // a Position change along with it. comparison_lines relies on that pairing when it prints the
    // offset in place of the two points.
    ElementDifference d_;
};

// The fixation as one text, compared and printed as a whole: type, id and fixpoint key, with "?"
// for a piece that is missing. A marker that is not fixated reads "free" whatever its target
// members still hold, so leftovers in them do not count as a change.
std::string fixation_text(const BoxData& b) {
    if (!b.is_marker_fixated) return "free";
    const std::string type = b.fixated_target_type.value_or("?");
    // A flow is named by its persistent id; the number beside it is a
    // drawing item id of the session that wrote the file.
    std::string id = "?";
    // A flow without a persistent id keeps the "?" and does not fall back to fixated_target_id,
    // since a number that changes from session to session would show up as a difference.
    if (fixation_target(b.fixated_target_type) == FixationTarget::Connection) {
        if (b.fixated_target_persistent_id) id = std::to_string(*b.fixated_target_persistent_id);
    } else if (b.fixated_target_id) {
        id = std::to_string(*b.fixated_target_id);
    }
    return type + " " + id + " " + b.fixpoint_key.value_or("?");
}

void diff_box(const BoxData& a, const BoxData& b, Differ& d) {
    d.type(a.type, b.type);
    d.position(a.log_x, a.log_y, b.log_x, b.log_y);
    // The new type decides which measure is compared. A box that turned into a circlebox is
    // compared by radius, one that turned from it by width and height.
    if (is_circlebox_type_key(b.type)) {
        // An absent radius counts as 20, so a file that leaves it out equals one that writes 20.
        // document_lines uses the same default, and the two must stay in step.
        const double ra = a.log_radius_circlebox.value_or(20), rb = b.log_radius_circlebox.value_or(20);
        if (ra != rb) d.size("log_radius_circlebox", number_text(ra), number_text(rb));
    } else if (a.log_width != b.log_width || a.log_height != b.log_height) {
        // Width and height form one change, such as "100 × 50" to "120 × 50", even if just one of
        // them differs.
        d.size("size", number_text(a.log_width) + " × " + number_text(a.log_height),
               number_text(b.log_width) + " × " + number_text(b.log_height));
    }
    d.map("field_values", a.field_values, b.field_values);
    // The by-name values mirror those by id; they count on their own only
    // where a box has no values by id (circleboxes).
    if (a.field_values.empty() && b.field_values.empty()) d.map("data", a.data, b.data);
    // Comparing the finished texts rather than the members means that precisely what fixation_text
    // shows can count as a difference.
    const std::string fa = fixation_text(a), fb = fixation_text(b);
    if (fa != fb) d.add(ElementPart::Fixation, "fixation", {}, fa, fb);
}

void diff_rhomb(const RhombData& a, const RhombData& b, Differ& d) {
    d.type(a.dict_rhomb_type, b.dict_rhomb_type);
    d.position(a.dict_rhomb_log_x, a.dict_rhomb_log_y, b.dict_rhomb_log_x, b.dict_rhomb_log_y);
    if (a.dict_rhomb_log_size != b.dict_rhomb_log_size)
        d.size("dict_rhomb_log_size", number_text(a.dict_rhomb_log_size), number_text(b.dict_rhomb_log_size));
    d.symbol(a.dict_rhomb_symbol_key, b.dict_rhomb_symbol_key);
    d.text("dict_rhomb_label_text", a.dict_rhomb_label_text, b.dict_rhomb_label_text);
}

void diff_end_docking(const char* end, const ConnectorEnd& a, const ConnectorEnd& b, std::optional<int> abox,
                      std::optional<int> aindex, std::optional<int> bbox, std::optional<int> bindex, Differ& d) {
    // A changed port is reported alone: the box link is looked at just when the ports are equal,
    // so one redocking does not appear twice.
    if (a.port != b.port) {
        d.add(ElementPart::Docking, end, {}, port_text(a.port), port_text(b.port));
        return;
    }
    // The box link a file keeps beside a free end (it names no box) is written
    // back as read; a change of it alone still changes the file.
    if (abox != bbox || aindex != bindex)
        d.add(ElementPart::Docking, std::string(end) + "_box_id", {},
              optional_int_text(abox) + " port " + optional_int_text(aindex),
              optional_int_text(bbox) + " port " + optional_int_text(bindex));
}

void diff_connector(const ConnectorData& a, const ConnectorData& b, Differ& d) {
    d.type(a.type, b.type);
    // Both ends go in together so that moving the whole connector can be told from stretching it;
    // docking is compared separately below, because an end can change its port without changing
    // its coordinates.
    d.ends(a.start.log_x, a.start.log_y, a.end.log_x, a.end.log_y, b.start.log_x, b.start.log_y, b.end.log_x,
           b.end.log_y);
    if (a.circle_radius_log != b.circle_radius_log)
        d.size("circle_radius_log", number_text(a.circle_radius_log), number_text(b.circle_radius_log));
    d.symbol(a.symbol_key, b.symbol_key);
    d.text("top_text", a.top_text, b.top_text);
    d.text("fifo_text", a.fifo_text, b.fifo_text);
    d.text("menge_text", a.menge_text, b.menge_text);
    // The reported name has the umlaut, unlike the C++ member. document_lines spells it the same
    // way, so a reader finds one name in both outputs.
    d.text("häufigkeit_text", a.haeufigkeit_text, b.haeufigkeit_text);
    diff_end_docking("start", a.start, b.start, a.start_box_id, a.start_port_index, b.start_box_id,
                     b.start_port_index, d);
    diff_end_docking("end", a.end, b.end, a.end_box_id, a.end_port_index, b.end_box_id, b.end_port_index, d);
}

// Position and size are independent here. A left edge pulled from x = 10 to x = 0 on a box 100
// wide records a shift of (-10, 0) and also a size change from 100 to 110.
void diff_rect(double ax, double ay, double aw, double ah, double bx, double by, double bw, double bh, Differ& d) {
    d.position(ax, ay, bx, by);
    if (aw != bw || ah != bh)
        d.size("size", number_text(aw) + " × " + number_text(ah), number_text(bw) + " × " + number_text(bh));
}

void diff_frame(const FrameData& a, const FrameData& b, Differ& d) {
    diff_rect(a.log_x, a.log_y, a.log_width, a.log_height, b.log_x, b.log_y, b.log_width, b.log_height, d);
    d.text("title", a.title, b.title);
}

void diff_swimlane(const SwimlaneData& a, const SwimlaneData& b, Differ& d) {
    diff_rect(a.dict_swimlane_log_x, a.dict_swimlane_log_y, a.dict_swimlane_log_width, a.dict_swimlane_log_height,
              b.dict_swimlane_log_x, b.dict_swimlane_log_y, b.dict_swimlane_log_width, b.dict_swimlane_log_height, d);
    d.text("dict_swimlane_text", a.dict_swimlane_text, b.dict_swimlane_text);
}

void diff_meander(const MeanderData& a, const MeanderData& b, Differ& d) {
    d.type(a.dict_meander_type, b.dict_meander_type);
    d.ends(a.dict_meander_log_x1, a.dict_meander_log_y1, a.dict_meander_log_x2, a.dict_meander_log_y2,
           b.dict_meander_log_x1, b.dict_meander_log_y1, b.dict_meander_log_x2, b.dict_meander_log_y2);
    d.text("dict_meander_text", a.dict_meander_text, b.dict_meander_text);
}

void diff_meander_sum(const MeanderSumData& a, const MeanderSumData& b, Differ& d) {
    diff_rect(a.log_x, a.log_y, a.log_width, a.log_height, b.log_x, b.log_y, b.log_width, b.log_height, d);
    d.text("title", a.title, b.title);
    // The fields are compared by the text sum_field_text gives for them. The field name goes in as
    // the key, which change_text prints as "fields." followed by the name.
    for (const char* name : MEANDER_SUM_FIELD_NAMES) {
        const std::string fa = sum_field_text(a, name), fb = sum_field_text(b, name);
        if (fa != fb) d.add(ElementPart::Texts, "fields", name, fa, fb);
    }
    d.text("manual_top_value", a.manual_top_value, b.manual_top_value);
    d.text("manual_bottom_value", a.manual_bottom_value, b.manual_bottom_value);
    d.text("auto_top_value", a.auto_top_value, b.auto_top_value);
    d.text("auto_bottom_value", a.auto_bottom_value, b.auto_bottom_value);
    d.text("display_top_mode", a.display_top_mode, b.display_top_mode);
    d.text("display_bottom_mode", a.display_bottom_mode, b.display_bottom_mode);
    // The lists are compared in order, so the same ids in another sequence are reported too.
    if (a.auto_top_meander_ids != b.auto_top_meander_ids)
        d.add(ElementPart::Links, "auto_top_meander_ids", {}, ids_text(a.auto_top_meander_ids),
              ids_text(b.auto_top_meander_ids));
    if (a.auto_bottom_meander_ids != b.auto_bottom_meander_ids)
        d.add(ElementPart::Links, "auto_bottom_meander_ids", {}, ids_text(a.auto_bottom_meander_ids),
              ids_text(b.auto_bottom_meander_ids));
}

// Matches one kind's lists by id and collects what differs.
template <class T, class Diff>
void compare_kind(ElementKind kind, const std::vector<T>& a, const std::vector<T>& b, const Diff& diff,
                  Comparison& out) {
    // Maps an id to its index in `b`. emplace keeps the first entry, so if an id occurs twice in
    // `b`, the later element is never found here and ends up among the added ones.
    std::unordered_map<int, std::size_t> in_b;
    in_b.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) in_b.emplace(element_id(b[i]), i);
    std::vector<bool> matched(b.size(), false);
    for (const T& x : a) {
        const ElementRef ref{kind, element_id(x)};
        const auto it = in_b.find(ref.id);
        // An element of `b` is paired once at most. With id 5 twice in `a` and once in `b`, the
        // first is compared and the second counts as removed.
        if (it == in_b.end() || matched[it->second]) {
            out.removed.push_back({ref, element_label(x)});
            continue;
        }
        matched[it->second] = true;
        const T& y = b[it->second];
        // Equal elements leave before a Differ is built, which keeps the usual case of mostly
        // unchanged documents cheap.
        if (x == y) continue;
        Differ d(ref);
        diff(x, y, d);
        if (!d.empty()) out.changed.push_back(d.take());
    }
    // What no element of `a` claimed is new. This has to follow the loop above, when the flags are
    // complete.
    for (std::size_t i = 0; i < b.size(); ++i)
        if (!matched[i]) out.added.push_back({{kind, element_id(b[i])}, element_label(b[i])});
}

// Shows the name and, if there is one, the order index, as in "Name" (3). Whether two definitions
// differ is decided by their own comparison, not by this text.
std::string definition_text(const FieldDefinition& f) {
    std::string s = "\"" + f.field_name + "\"";
    if (f.order_index) s += " (" + std::to_string(*f.order_index) + ")";
    return s;
}

// Appends definitions, then field orders, then visibility rules. The result is not sorted
// afterwards, so the order of appending is the order in which comparison_lines prints them.
void compare_field_setup(const Document& a, const Document& b, std::vector<FieldSetupDifference>& out) {
    using What = FieldSetupDifference::What;
    // The box types of both maps without repeats: those of `a` in its order, then the ones just
    // `b` has.
    auto types_of = [](const auto& ma, const auto& mb) {
        std::vector<std::string> types = ma.keys();
        for (const auto& [t, v] : mb)
            if (!ma.contains(t)) types.push_back(t);
        return types;
    };
    if (!(a.state_box_field_definitions == b.state_box_field_definitions)) {
        // Stands in for a type that one side lacks. It is static and an lvalue, so the references
        // below bind to it without a copy. A missing list and an empty one are therefore the same
        // here.
        static const FieldDefinitionList none;
        for (const std::string& type : types_of(a.state_box_field_definitions, b.state_box_field_definitions)) {
            const FieldDefinitionList* la = a.state_box_field_definitions.get(type);
            const FieldDefinitionList* lb = b.state_box_field_definitions.get(type);
            const FieldDefinitionList& xa = la ? *la : none;
            const FieldDefinitionList& xb = lb ? *lb : none;
            if (xa == xb) continue;
            auto find = [](const FieldDefinitionList& l, const std::string& id) -> const FieldDefinition* {
                for (const FieldDefinition& f : l)
                    if (f.field_id == id) return &f;
                return nullptr;
            };
            for (const FieldDefinition& f : xa) {
                // Fields are matched by id, so a renamed field is one change with both texts and
                // not a removal plus an addition.
                const FieldDefinition* g = find(xb, f.field_id);
                if (!g) out.push_back({What::Definition, type, f.field_id, definition_text(f), std::nullopt});
                else if (!(*g == f))
                    out.push_back({What::Definition, type, f.field_id, definition_text(f), definition_text(*g)});
            }
            for (const FieldDefinition& g : xb)
                if (!find(xa, g.field_id)) out.push_back({What::Definition, type, g.field_id, std::nullopt, definition_text(g)});
        }
    }
    // An order is reported as a whole list, as moving one field shifts the places of others.
    // Unlike with the definitions, a missing list (none) and an empty one ("[]") differ.
    if (!(a.box_field_order_by_type == b.box_field_order_by_type)) {
        auto list_text = [](const std::vector<std::string>* l) -> Text {
            if (!l) return std::nullopt;
            std::string s = "[";
            for (std::size_t i = 0; i < l->size(); ++i) s += (i ? ", " : "") + (*l)[i];
            return s + "]";
        };
        for (const std::string& type : types_of(a.box_field_order_by_type, b.box_field_order_by_type)) {
            const auto* la = a.box_field_order_by_type.get(type);
            const auto* lb = b.box_field_order_by_type.get(type);
            // At least one of the two pointers is set, because the type came from one of the maps;
            // a type present on one side is thus always reported.
            if (la && lb && *la == *lb) continue;
            // The field id stays empty since the change concerns the whole type; the JSON output
            // of the diff command writes it as null.
            out.push_back({What::Order, type, {}, list_text(la), list_text(lb)});
        }
    }
    // Matched like the definitions, by type and then by field id, with an empty map for a type
    // that one side lacks.
    if (!(a.field_visibility_rules == b.field_visibility_rules)) {
        static const FieldTextMap none;
        for (const std::string& type : types_of(a.field_visibility_rules, b.field_visibility_rules)) {
            const FieldTextMap* ra = a.field_visibility_rules.get(type);
            const FieldTextMap* rb = b.field_visibility_rules.get(type);
            const FieldTextMap& xa = ra ? *ra : none;
            const FieldTextMap& xb = rb ? *rb : none;
            for (const auto& [id, rule] : xa) {
                const std::string* other = xb.get(id);
                if (!other || *other != rule)
                    out.push_back({What::Visibility, type, id, rule, other ? Text(*other) : Text()});
            }
            for (const auto& [id, rule] : xb)
                if (!xa.contains(id)) out.push_back({What::Visibility, type, id, std::nullopt, rule});
        }
    }
}

// The wording of one change after the element's name. Size, docking, fixation and link changes are
// dereferenced unchecked, so both values must be present. Differ guarantees this: just map()
// leaves a side absent, and its changes are texts, which go through quoted().
std::string change_text(const PartChange& c) {
    switch (c.part) {
    case ElementPart::Position:
        return "moved " + c.before.value_or("") + " → " + c.after.value_or("");
    case ElementPart::Size:
        // The ends of a line and the common "size" have wording of their own; other measures are
        // named by their member, as in "resized circle_radius_log 5 → 8".
        if (c.member == "start" || c.member == "end") return c.member + " " + *c.before + " → " + *c.after;
        if (c.member == "size") return "resized " + *c.before + " → " + *c.after;
        return "resized " + c.member + " " + *c.before + " → " + *c.after;
    case ElementPart::Texts:
        if (c.member == "field_values") return "field \"" + c.key + "\" " + quoted(c.before) + " → " + quoted(c.after);
        if (c.key.empty()) return "text \"" + c.member + "\" " + quoted(c.before) + " → " + quoted(c.after);
        // Map entries other than field values are named member, dot, key, such as "data.x".
        // document_lines builds its names by the same pattern.
        return "text \"" + c.member + "." + c.key + "\" " + quoted(c.before) + " → " + quoted(c.after);
    case ElementPart::Symbol:
    case ElementPart::Type:
        return c.member + " " + quoted(c.before) + " → " + quoted(c.after);
    case ElementPart::Docking:
        return "dock " + c.member + " " + *c.before + " → " + *c.after;
    case ElementPart::Fixation:
        return "fixed " + *c.before + " → " + *c.after;
    case ElementPart::Links:
        return c.member + " " + *c.before + " → " + *c.after;
    }
    return {};
}

std::string entry_text(char sign, const ElementEntry& e) {
    std::string s = std::string(1, sign) + " " + kind_name(e.ref.kind) + " " + std::to_string(e.ref.id);
    if (!e.label.empty()) s += " \"" + e.label + "\"";
    return s;
}

}  // namespace

std::string basis_text(const std::optional<MetricsBasis>& b) {
    if (!b) return "none";
    return "{demand_pieces " + number_text(b->demand_pieces) + ", demand_period_days " + number_text(b->demand_period_days) +
           ", shifts_per_day " + number_text(b->shifts_per_day) + ", available_seconds_per_shift " +
           number_text(b->available_seconds_per_shift) + "}";
}

// to_chars without a precision writes the shortest text that reads back as the same double,
// independent of the locale: 3.0 gives "3", 12.5 gives "12.5". Different values therefore never
// print alike. That form takes at most 24 characters, so the buffer is large enough.
std::string number_text(double v) {
    if (v == 0) return "0";  // also -0
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// These words appear in the text lines and in the command line's JSON, so changing one changes
// output that others may parse. The same goes for part_name().
const char* kind_name(ElementKind kind) {
    switch (kind) {
    case ElementKind::Box: return "box";
    case ElementKind::Rhomb: return "rhomb";
    case ElementKind::Connection: return "connection";
    case ElementKind::Frame: return "frame";
    case ElementKind::Swimlane: return "swimlane";
    case ElementKind::MeanderSum: return "meander_sum";
    case ElementKind::Meander: return "meander";
    }
    return "?";
}

const char* part_name(ElementPart part) {
    switch (part) {
    case ElementPart::Position: return "position";
    case ElementPart::Size: return "size";
    case ElementPart::Texts: return "texts";
    case ElementPart::Symbol: return "symbol";
    case ElementPart::Docking: return "docking";
    case ElementPart::Fixation: return "fixation";
    case ElementPart::Type: return "type";
    case ElementPart::Links: return "links";
    }
    return "?";
}

// `a` is the state before, `b` the one after; swapping them turns additions into removals. Each
// kind is matched on its own, so a box 3 and a frame 3 never meet.
Comparison compare(const Document& a, const Document& b, const CompareWorlds& worlds) {
    Comparison out;
    compare_kind(ElementKind::Box, a.boxes, b.boxes, diff_box, out);
    compare_kind(ElementKind::Rhomb, a.rhombs, b.rhombs, diff_rhomb, out);
    compare_kind(ElementKind::Connection, a.connectors, b.connectors, diff_connector, out);
    compare_kind(ElementKind::Frame, a.frames, b.frames, diff_frame, out);
    compare_kind(ElementKind::Swimlane, a.swimlanes, b.swimlanes, diff_swimlane, out);
    compare_kind(ElementKind::Meander, a.meanders, b.meanders, diff_meander, out);
    compare_kind(ElementKind::MeanderSum, a.meander_sums, b.meander_sums, diff_meander_sum, out);
    // Kinds in the order files list them, then ids.
    auto key = [](ElementRef r) { return std::pair(file_order(r.kind), r.id); };
    auto by_ref = [&](const auto& x, const auto& y) { return key(x.ref) < key(y.ref); };
    // Until here the lists follow the positions of the elements in their documents. Sorting makes
    // the result depend on kind and id instead, so elements stored in another order do not change
    // the output as long as ids are unique within a kind.
    std::sort(out.added.begin(), out.added.end(), by_ref);
    std::sort(out.removed.begin(), out.removed.end(), by_ref);
    std::sort(out.changed.begin(), out.changed.end(), by_ref);
    compare_field_setup(a, b, out.field_setup);
    // The worlds are optional input: unless the caller passes both, no difference is recorded for
    // them.
    if (worlds.a && worlds.b && !(*worlds.a == *worlds.b)) out.world = std::pair(*worlds.a, *worlds.b);
    // The pair keeps both optionals, so a basis that was added or dropped shows none on one side.
    if (a.metrics_basis != b.metrics_basis) out.metrics_basis = std::pair(a.metrics_basis, b.metrics_basis);
    return out;
}

// Equal documents give an empty list. The leading sign tells the sort of line: "-" removed, "+"
// added, ">" merely moved, "~" changed.
std::vector<std::string> comparison_lines(const Comparison& c) {
    std::vector<std::string> lines;
    lines.reserve(c.added.size() + c.removed.size() + c.changed.size() + c.field_setup.size() + 1);
    for (const ElementEntry& e : c.removed) lines.push_back(entry_text('-', e));
    for (const ElementEntry& e : c.added) lines.push_back(entry_text('+', e));
    for (const ElementDifference& d : c.changed) {
        const std::string head = std::string(kind_name(d.ref.kind)) + " " + std::to_string(d.ref.id);
        // An element that was just moved gets a short line such as "> box 4 moved (+10, 0)". The
        // shift is dereferenced unchecked, so is_pure_move() must not hold without one.
        if (d.is_pure_move()) {
            lines.push_back("> " + head + " moved " + shift_text(*d.shift));
            continue;
        }
        std::string line = "~ " + head + ":";
        for (std::size_t i = 0; i < d.changes.size(); ++i) {
            const PartChange& ch = d.changes[i];
            line += i ? "; " : " ";
            // With a shift the move is given as an offset; without one change_text writes the two
            // points.
            line += ch.part == ElementPart::Position && d.shift ? "moved " + shift_text(*d.shift) : change_text(ch);
        }
        lines.push_back(std::move(line));
    }
    for (const FieldSetupDifference& f : c.field_setup) {
        using What = FieldSetupDifference::What;
        std::string line = "~ fields " + f.box_type;
        if (f.what == What::Order) line += ": order " + f.before.value_or("none") + " → " + f.after.value_or("none");
        else if (f.what == What::Definition)
            line += " \"" + f.field_id + "\": definition " + f.before.value_or("none") + " → " + f.after.value_or("none");
        else line += " \"" + f.field_id + "\": visibility " + quoted(f.before) + " → " + quoted(f.after);
        lines.push_back(std::move(line));
    }
    if (c.metrics_basis)
        lines.push_back("~ metrics_basis " + basis_text(c.metrics_basis->first) + " → " + basis_text(c.metrics_basis->second));
    if (c.world)
        lines.push_back("~ world " + number_text(c.world->first.width) + " × " + number_text(c.world->first.height) +
                        " → " + number_text(c.world->second.width) + " × " + number_text(c.world->second.height));
    return lines;
}

// Elements come in the order the document holds them, not sorted. A header line carries the
// geometry and indented lines below it carry one value apiece, so a line-based diff points at the
// single value that changed.
std::vector<std::string> document_lines(const Document& d) {
    std::vector<std::string> out;
    auto head = [&](const char* kind, int id, const std::string& rest) {
        out.push_back(std::string(kind) + " " + std::to_string(id) + " " + rest);
    };
    auto sub = [&](const std::string& line) { out.push_back("  " + line); };
    auto text = [&](const char* member, const std::string& value) { sub("text \"" + std::string(member) + "\" " + quoted(value)); };
    // The port takes precedence, and the stored box link is printed just for an end without one.
    // An end that has neither gets no line at all.
    auto docked = [&](const char* end, const ConnectorEnd& e, std::optional<int> box, std::optional<int> index) {
        if (e.port) sub(std::string("dock ") + end + " " + port_text(e.port));
        else if (box || index) sub(std::string("dock ") + end + "_box_id " + optional_int_text(box) + " port " + optional_int_text(index));
    };
    for (const BoxData& b : d.boxes) {
        const bool circle = is_circlebox_type_key(b.type);
        head("box", b.id, b.type + " " + point_text(b.log_x, b.log_y) + " " +
                              (circle ? "r " + number_text(b.log_radius_circlebox.value_or(20))
                                      : number_text(b.log_width) + " × " + number_text(b.log_height)));
        for (const auto& [id, value] : b.field_values) sub("field \"" + id + "\" " + quoted(value));
        // The by-name values stand in when there are none by id, since printing both would show
        // the same content twice.
        if (b.field_values.empty())
            for (const auto& [name, value] : b.data) sub("text \"data." + name + "\" " + quoted(value));
        if (b.is_marker_fixated) sub("fixed " + fixation_text(b));
    }
    for (const RhombData& r : d.rhombs) {
        head("rhomb", r.dict_rhomb_id, r.dict_rhomb_type + " " + point_text(r.dict_rhomb_log_x, r.dict_rhomb_log_y) +
                                           " size " + number_text(r.dict_rhomb_log_size) + " symbol " +
                                           quoted(r.dict_rhomb_symbol_key));
        // Labels, titles and other fixed texts are written even when empty, so filling one in
        // later changes a line instead of adding one.
        text("dict_rhomb_label_text", r.dict_rhomb_label_text);
    }
    for (const ConnectorData& c : d.connectors) {
        head("connection", c.id, c.type + " " + point_text(c.start.log_x, c.start.log_y) + " → " +
                                     point_text(c.end.log_x, c.end.log_y) + " r " + number_text(c.circle_radius_log) +
                                     " symbol " + quoted(c.symbol_key));
        docked("start", c.start, c.start_box_id, c.start_port_index);
        docked("end", c.end, c.end_box_id, c.end_port_index);
        text("top_text", c.top_text);
        text("fifo_text", c.fifo_text);
        text("menge_text", c.menge_text);
        text("häufigkeit_text", c.haeufigkeit_text);
    }
    for (const FrameData& f : d.frames) {
        head("frame", f.id, point_text(f.log_x, f.log_y) + " " + number_text(f.log_width) + " × " + number_text(f.log_height));
        text("title", f.title);
    }
    for (const SwimlaneData& s : d.swimlanes) {
        head("swimlane", s.dict_swimlane_id, point_text(s.dict_swimlane_log_x, s.dict_swimlane_log_y) + " " +
                                                 number_text(s.dict_swimlane_log_width) + " × " +
                                                 number_text(s.dict_swimlane_log_height));
        text("dict_swimlane_text", s.dict_swimlane_text);
    }
    for (const MeanderData& m : d.meanders) {
        head("meander", m.dict_meander_id, m.dict_meander_type + " " + point_text(m.dict_meander_log_x1, m.dict_meander_log_y1) +
                                               " → " + point_text(m.dict_meander_log_x2, m.dict_meander_log_y2));
        text("dict_meander_text", m.dict_meander_text);
    }
    for (const MeanderSumData& m : d.meander_sums) {
        head("meander_sum", m.id, point_text(m.log_x, m.log_y) + " " + number_text(m.log_width) + " × " + number_text(m.log_height));
        text("title", m.title);
        // The name takes the form "fields.x", the same that change_text makes from member and key.
        for (const char* name : MEANDER_SUM_FIELD_NAMES) sub("text \"fields." + std::string(name) + "\" " + quoted(sum_field_text(m, name)));
        text("manual_top_value", m.manual_top_value);
        text("manual_bottom_value", m.manual_bottom_value);
        text("auto_top_value", m.auto_top_value);
        text("auto_bottom_value", m.auto_bottom_value);
        text("display_top_mode", m.display_top_mode);
        text("display_bottom_mode", m.display_bottom_mode);
        sub("auto_top_meander_ids " + ids_text(m.auto_top_meander_ids));
        sub("auto_bottom_meander_ids " + ids_text(m.auto_bottom_meander_ids));
    }
    // From here on the lines belong to the document and not to an element, so they are added
    // without an indent.
    if (d.metrics_basis) out.push_back("metrics_basis " + basis_text(d.metrics_basis));
    for (const auto& [type, list] : d.state_box_field_definitions)
        for (const FieldDefinition& f : list) out.push_back("fields " + type + " \"" + f.field_id + "\": definition " + definition_text(f));
    // The whole order stands on one line, in the bracketed form compare_field_setup uses; a type
    // with an empty order still gets its line with "[]".
    for (const auto& [type, order] : d.box_field_order_by_type) {
        std::string line = "fields " + type + ": order [";
        for (std::size_t i = 0; i < order.size(); ++i) line += (i ? ", " : "") + order[i];
        out.push_back(line + "]");
    }
    for (const auto& [type, rules] : d.field_visibility_rules)
        for (const auto& [id, rule] : rules) out.push_back("fields " + type + " \"" + id + "\": visibility " + quoted(rule));
    return out;
}

}  // namespace quom
