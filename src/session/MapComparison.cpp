/*
 * Compares the open map with a second one read from a file and turns the differences into German
 * list entries, outline marks and compared figures. start loads the other document and its metrics
 * once; refresh then sets it against the current state of the open map and rebuilds all results,
 * so it has to run again after an edit. The file is the "before" side and the open map the "after"
 * side throughout. show_entry takes an index into the entries of the latest refresh, and end drops
 * everything held. The helpers at the top only build texts.
 */
#include "session/MapComparison.h"

#include "document/DocumentParts.h"
#include "view/BoxTypes.h"
#include "fields/FieldMerge.h"
#include "session/Keyboard.h"
#include "session/Palette.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace quom {

namespace {

using Text = std::optional<std::string>;

// A missing value becomes a bare dash, while an empty text keeps its quotes, so the two can be
// told apart in the list.
std::string in_quotes(const Text& t) { return t ? "„" + *t + "“" : "—"; }

// The pointer leads into d and is good only while d lives and its box list is unchanged; null when
// the id is not there.
const BoxData* find_box(const Document& d, int id) {
    for (const BoxData& b : d.boxes)
        if (b.id == id) return &b;
    return nullptr;
}

const ConnectorData* find_connector(const Document& d, int id) {
    for (const ConnectorData& c : d.connectors)
        if (c.id == id) return &c;
    return nullptr;
}

// The palette's name of a type without its explanation in brackets.
std::string palette_text(const std::string& type) {
    // Where the name has no bracket, find gives npos and substr then returns the whole text. A
    // type the palette doesn't know is shown as it stands.
    for (const PaletteButtonDef& b : palette_buttons())
        if (b.element_type == type) return b.text.substr(0, b.text.find(" ("));
    return type;
}

// Gives an empty string when d doesn't hold the element, which element_head takes as "no label".
std::string label_of(const Document& d, ElementRef ref) {
    switch (ref.kind) {
    case ElementKind::Box:
        if (const BoxData* b = find_box(d, ref.id)) return element_label(*b);
        break;
    case ElementKind::Rhomb:
        if (const RhombData* r = d.find_rhomb(ref.id)) return element_label(*r);
        break;
    case ElementKind::Connection:
        if (const ConnectorData* c = find_connector(d, ref.id)) return element_label(*c);
        break;
    case ElementKind::Frame:
        if (const FrameData* f = d.find_frame(FrameId{ref.id})) return element_label(*f);
        break;
    case ElementKind::Swimlane:
        if (const SwimlaneData* s = d.find_swimlane(SwimlaneId{ref.id})) return element_label(*s);
        break;
    case ElementKind::Meander:
        if (const MeanderData* m = d.find_meander(ref.id)) return element_label(*m);
        break;
    case ElementKind::MeanderSum:
        if (const MeanderSumData* m = d.find_meander_sum(ref.id)) return element_label(*m);
        break;
    }
    return {};
}

// "Produktion 7 „Montage“"; the label left out where there is none.
std::string element_head(const Document& d, ElementRef ref) {
    // Kind and label both come from d, so d has to be the document that holds the element: the
    // open map for new and changed ones, the other map for removed ones.
    std::string s = element_kind_text(d, ref) + " " + std::to_string(ref.id);
    const std::string label = label_of(d, ref);
    if (!label.empty() && label != "???") s += " " + in_quotes(label);
    return s;
}

// The engine's port and fixation texts ("box 3 port 1", "free") in the window's words.
std::string place_text(std::string s) {
    if (s == "free") return "frei";
    const std::pair<const char*, const char*> words[] = {
        {"meander_sum ", "DLZ-Summen-Box "}, {"connection ", "Verbinder "}, {"rhomb ", "Raute "},
        {"box ", "Kästchen "},               {" port ", " Anschluss "},    {"none", "—"}};
    // Each word is replaced throughout, one after the other: "box 3 port 1" becomes "Kästchen 3
    // port 1" and then "Kästchen 3 Anschluss 1". The search goes on behind the inserted text, so a
    // replacement is not searched again for the same word. The match is case-sensitive, which
    // keeps "box " from hitting the "Box " of "DLZ-Summen-Box ".
    for (auto [from, to] : words)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::string(to).size()))
            s.replace(at, std::string(from).size(), to);
    return s;
}

// Translates the member names the comparison reports. A name without an entry is shown unchanged,
// so a new member still appears in the list, just untranslated. The table is built on the first
// call and then kept.
std::string member_text(const std::string& member) {
    static const std::unordered_map<std::string, std::string> names = {
        {"title", "Titel"},
        {"top_text", "Text oben"},
        {"fifo_text", "FIFO-Text"},
        {"menge_text", "Mengen-Text"},
        {"häufigkeit_text", "Häufigkeit"},
        {"dict_rhomb_label_text", "Beschriftung"},
        {"dict_swimlane_text", "Text"},
        {"dict_meander_text", "Text"},
        {"manual_top_value", "Wert oben (von Hand)"},
        {"manual_bottom_value", "Wert unten (von Hand)"},
        {"auto_top_value", "Wert oben (automatisch)"},
        {"auto_bottom_value", "Wert unten (automatisch)"},
        {"display_top_mode", "Anzeige oben"},
        {"display_bottom_mode", "Anzeige unten"},
        {"auto_top_meander_ids", "Meanderbögen oben"},
        {"auto_bottom_meander_ids", "Meanderbögen unten"},
        {"start", "Anfang"},
        {"end", "Ende"},
        {"start_box_id", "Anfang"},
        {"end_box_id", "Ende"},
    };
    const auto it = names.find(member);
    return it == names.end() ? member : it->second;
}

// The name of a box field by its id, as the box type defines it now.
std::string field_name(const ValueStreamTool& tool, const std::string& box_type, const std::string& field_id) {
    for (const MergedFieldDefinition& def : get_box_field_definitions(tool.fields, box_type))
        if (def.field_id == field_id) return def.field_name;
    // A field the box type no longer defines is shown by its id.
    return field_id;
}

// Only values above zero get a plus here; the sign of a negative one is left to number_text, and
// zero has none.
std::string shift_text(std::pair<double, double> s) {
    auto one = [](double v) { return (v > 0 ? "+" : "") + number_text(v); };
    return "(" + one(s.first) + ", " + one(s.second) + ")";
}

// Words one changed part as "before → after". The switch goes by the part first and then by the
// member, since one part can cover several members.
std::string detail_text(const ValueStreamTool& tool, const Document& after, const ElementDifference& d,
                        const PartChange& c) {
    switch (c.part) {
    case ElementPart::Position:
        // A known shift says more than two positions, so it is preferred; otherwise both positions
        // are given.
        if (d.shift) return "verschoben um " + shift_text(*d.shift);
        return "Lage " + c.before.value_or("") + " → " + c.after.value_or("");
    case ElementPart::Size:
        // Ends and radii are named for themselves; the remaining size members fall through to
        // "Größe".
        if (c.member == "start" || c.member == "end")
            return member_text(c.member) + " " + c.before.value_or("") + " → " + c.after.value_or("");
        if (c.member == "log_radius_circlebox") return "Radius " + c.before.value_or("") + " → " + c.after.value_or("");
        if (c.member == "circle_radius_log")
            return "Kreisradius " + c.before.value_or("") + " → " + c.after.value_or("");
        return "Größe " + c.before.value_or("") + " → " + c.after.value_or("");
    case ElementPart::Texts:
        if (c.member == "field_values") {
            // The field's name depends on the box type, which is taken from the open map. If the
            // box isn't found there, the field id stands in for the name.
            const BoxData* b = find_box(after, d.ref.id);
            return "Feld " + in_quotes(b ? field_name(tool, b->type, c.key) : c.key) + ": " + in_quotes(c.before) + " → " +
                   in_quotes(c.after);
        }
        if (c.member == "data") return "Feld " + in_quotes(c.key) + ": " + in_quotes(c.before) + " → " + in_quotes(c.after);
        if (c.member == "fields") return "Summenfeld " + in_quotes(c.key) + ": " + in_quotes(c.before) + " → " + in_quotes(c.after);
        return member_text(c.member) + ": " + in_quotes(c.before) + " → " + in_quotes(c.after);
    case ElementPart::Symbol: return "Symbol " + in_quotes(c.before) + " → " + in_quotes(c.after);
    case ElementPart::Type: {
        // The declared return type is needed: one branch returns the optional, the other a string.
        // A missing type stays missing, so in_quotes turns it into a dash instead of a quoted
        // name.
        auto type = [&](const Text& t) -> Text {
            if (!t) return t;
            return d.ref.kind == ElementKind::Box ? box_type_display_name(*t) : palette_text(*t);
        };
        return "Typ " + in_quotes(type(c.before)) + " → " + in_quotes(type(c.after));
    }
    case ElementPart::Docking:
        return "angedockt, " + member_text(c.member) + ": " + place_text(c.before.value_or("")) + " → " +
               place_text(c.after.value_or(""));
    case ElementPart::Fixation:
        return "fixiert: " + place_text(c.before.value_or("")) + " → " + place_text(c.after.value_or(""));
    case ElementPart::Links:
        return member_text(c.member) + ": " + c.before.value_or("") + " → " + c.after.value_or("");
    }
    return {};
}

// Either side may lack a basis, so setting one for the first time reads "keine → …".
std::string basis_words(const std::optional<MetricsBasis>& b) {
    if (!b) return "keine";
    return german_number(b->demand_pieces, 3) + " Stk in " + german_number(b->demand_period_days, 3) + " Tagen, " +
           german_number(b->shifts_per_day, 3) + " Schichten zu " + german_number(b->available_seconds_per_shift, 3) +
           " s";
}

ComparisonEntry field_setup_entry(const FieldSetupDifference& f) {
    using What = FieldSetupDifference::What;
    // Neither what nor element is set here; both keep the defaults of ComparisonEntry, and summary
    // counts the entry by that default.
    ComparisonEntry e;
    e.text = "Textfelder " + in_quotes(box_type_display_name(f.box_type)) + ": ";
    switch (f.what) {
    case What::Definition:
        // No value before means the field is new, no value after means it was removed; with both
        // present it was changed.
        e.text += "Feld " + in_quotes(f.field_id) + " " + (!f.before ? "neu" : !f.after ? "entfernt" : "geändert");
        break;
    case What::Order: e.text += "Reihenfolge geändert"; break;
    case What::Visibility: e.text += "Sichtbarkeit von " + in_quotes(f.field_id) + " geändert"; break;
    }
    e.details.push_back(f.before.value_or("—") + " → " + f.after.value_or("—"));
    return e;
}

}  // namespace

// For boxes, rhombs, connectors and meanders the name depends on the stored type, so the element
// is looked up in d; if it isn't there, a general word for the kind is returned. Frames, swimlanes
// and sum boxes have one fixed name and need no lookup.
std::string element_kind_text(const Document& d, ElementRef ref) {
    switch (ref.kind) {
    case ElementKind::Box:
        if (const BoxData* b = find_box(d, ref.id)) return box_type_display_name(b->type);
        return "Kästchen";
    case ElementKind::Rhomb:
        if (const RhombData* r = d.find_rhomb(ref.id)) return palette_text(r->dict_rhomb_type);
        return "Raute";
    case ElementKind::Connection:
        if (const ConnectorData* c = find_connector(d, ref.id)) return palette_text(c->type);
        return "Verbinder";
    case ElementKind::Frame: return "Rahmen";
    case ElementKind::Swimlane: return "Swimlane";
    case ElementKind::Meander:
        if (const MeanderData* m = d.find_meander(ref.id)) return palette_text(m->dict_meander_type);
        return "DLZ-Meanderbogen";
    case ElementKind::MeanderSum: return "DLZ-Summen-Box";
    }
    return {};
}

// False when the dialog gives no path or the file can't be opened; in both cases a comparison
// already running goes on unchanged.
bool MapComparison::choose_and_start(ValueStreamTool& tool) {
    FileDialogOptions o;
    o.title = "Vergleichen mit …";
    o.default_extension = ".quom";
    o.file_types = {{"QUOM-Wertstrom-Datei", "*.quom"}, {"Alle Dateien", "*.*"}};
    // Beside the open map, where its other versions usually are.
    const std::filesystem::path open(tool.shell.current_filename);
    // A map without a file name, or one given without a folder, has no parent path; the dialog
    // then gets no initial folder.
    if (open.has_parent_path()) o.initial_dir = open.parent_path().string();
    const std::string path = tool.platform.ask_open_filename(o);
    if (path.empty()) return false;
    return start(tool, path);
}

bool MapComparison::start(ValueStreamTool& tool, const std::string& path) {
    Document other;
    {
        // Read by an editor of its own, exactly as "Datei öffnen" reads it,
        // so that a file compared with itself shows no difference.
        const BusyScope busy(tool.platform);
        ValueStreamTool reader(tool.platform);
        // Leaves before any member is touched, so a failed read doesn't disturb the present
        // comparison.
        if (!reader.open_path(path)) return false;
        // Has to be taken inside the block, as the reader is gone once it ends.
        other = reader.document();
    }
    other_ = std::move(other);
    // Computed once, because the other document stays the same until the next start or end;
    // refresh only computes the open map's figures.
    other_metrics_ = compute_metrics(other_);
    other_path_ = path;
    // Must be set before refresh, which does nothing while the comparison is inactive.
    active_ = true;
    refresh(tool);
    return true;
}

// Besides switching off, this empties the results, so that marks, entries and figures of an ended
// comparison can't be shown or counted any more.
void MapComparison::end() {
    active_ = false;
    other_path_.clear();
    other_ = Document{};
    other_metrics_ = Metrics{};
    comparison_ = Comparison{};
    marks_.clear();
    entries_.clear();
    figures_.clear();
}

// Safe to call after any edit in that it returns at once when no comparison runs. It works on one
// snapshot of the open document, so differences, marks and figures all describe the same state.
void MapComparison::refresh(const ValueStreamTool& tool) {
    if (!active_) return;
    const Document open = tool.document();
    // Kept as a member because show_entry later needs the same width to outline a removed element.
    world_width_ = tool.world.canvas_width_log;
    // The order of the arguments sets the direction: what only the open map has counts as added,
    // what only the other map has as removed.
    comparison_ = compare(other_, open);
    marks_ = comparison_marks(comparison_, other_, open, world_width_);
    figures_ = compare_figures(other_metrics_, compute_metrics(open));

    entries_.clear();
    for (const ElementEntry& e : comparison_.added)
        entries_.push_back({ComparisonEntry::What::Added, e.ref, "Neu: " + element_head(open, e.ref), {}});
    for (const ElementDifference& d : comparison_.changed) {
        ComparisonEntry entry;
        entry.element = d.ref;
        // A pure move has its shift in the headline and gets no details. An element with further
        // changes is listed as changed, with one detail line for each changed part.
        if (d.is_pure_move()) {
            entry.what = ComparisonEntry::What::Moved;
            entry.text = "Verschoben: " + element_head(open, d.ref) + " um " + shift_text(*d.shift);
        } else {
            entry.what = ComparisonEntry::What::Changed;
            entry.text = "Geändert: " + element_head(open, d.ref);
            for (const PartChange& c : d.changes) entry.details.push_back(detail_text(tool, open, d, c));
        }
        entries_.push_back(std::move(entry));
    }
    // The head is read from other_, since the open map no longer has the element to take a type or
    // label from.
    for (const ElementEntry& e : comparison_.removed)
        entries_.push_back({ComparisonEntry::What::Removed, e.ref, "Entfernt: " + element_head(other_, e.ref), {}});
    for (const FieldSetupDifference& f : comparison_.field_setup) entries_.push_back(field_setup_entry(f));
    if (comparison_.metrics_basis)
        entries_.push_back({ComparisonEntry::What::Other,
                            std::nullopt,
                            "Kennzahlen-Grundlagen geändert",
                            {basis_words(comparison_.metrics_basis->first) + " → " +
                             basis_words(comparison_.metrics_basis->second)}});
}

// Counts the entries by their kind and names the kinds that occur, in a fixed order: two new
// elements and one changed setting give "2 neu, 1 Einstellung". Only the settings need a plural
// form of their own.
std::string MapComparison::summary() const {
    std::size_t added = 0, removed = 0, changed = 0, moved = 0, other = 0;
    for (const ComparisonEntry& e : entries_) switch (e.what) {
        case ComparisonEntry::What::Added: ++added; break;
        case ComparisonEntry::What::Removed: ++removed; break;
        case ComparisonEntry::What::Changed: ++changed; break;
        case ComparisonEntry::What::Moved: ++moved; break;
        case ComparisonEntry::What::Other: ++other; break;
        }
    if (entries_.empty()) return "Keine Unterschiede";
    std::vector<std::string> parts;
    if (added) parts.push_back(std::to_string(added) + " neu");
    if (removed) parts.push_back(std::to_string(removed) + " entfernt");
    if (changed) parts.push_back(std::to_string(changed) + " geändert");
    if (moved) parts.push_back(std::to_string(moved) + " verschoben");
    if (other) parts.push_back(std::to_string(other) + (other == 1 ? " Einstellung" : " Einstellungen"));
    std::string s;
    // The separator goes before each part but the first, so none is left over at the end.
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
    return s;
}

void MapComparison::show_entry(ValueStreamTool& tool, std::size_t index) const {
    // Entries about settings belong to no element and leave selection and view as they are, as
    // does an index past the end of the list.
    if (index >= entries_.size() || !entries_[index].element) return;
    const ComparisonEntry& e = entries_[index];
    const ElementKey element{e.element->kind, e.element->id};
    if (e.what != ComparisonEntry::What::Removed) {
        select_element(tool, element);
        scroll_element_into_view(tool, element);
        return;
    }
    // Gone from the open map: nothing to select, its place is shown.
    tool.connector_reset_state();
    // The old selection goes even if no outline is found below, so that it isn't taken for the
    // removed element.
    tool.clear_selection();
    const std::optional<ComparisonMark> m = element_outline(other_, *e.element, world_width_);
    if (!m) return;
    Canvas& c = tool.canvas;
    const double z = tool.world.zoom_level;
    // The outline is in logical units; times the zoom it can be compared with the view, which is
    // in canvas units.
    const double x1 = m->x1 * z, x2 = m->x2 * z, y1 = m->y1 * z, y2 = m->y2 * z;
    const double vw = c.viewport_width(), vh = c.viewport_height();
    const Rect& region = c.scroll_region();
    // min and max are needed because the outline's corners may come in either order.
    const bool fits_x = std::min(x1, x2) >= c.view_x() && std::max(x1, x2) <= c.view_x() + vw;
    const bool fits_y = std::min(y1, y2) >= c.view_y() && std::max(y1, y2) <= c.view_y() + vh;
    // Puts the middle of the outline in the middle of the view, even when it is larger than the
    // view. At zoom 2 an outline from 100 to 200 lies at 200 to 400 with its middle at 300; a view
    // 500 wide then starts at 50, and in a region from -50 to 950 that is 100 / 1000 = 0.1.
    if (!fits_x && region.width() > 0)
        tool.on_canvas_xscroll_moveto(((x1 + x2) / 2 - vw / 2 - region.x1) / region.width());
    if (!fits_y && region.height() > 0) c.yview_moveto(((y1 + y2) / 2 - vh / 2 - region.y1) / region.height());
}

}  // namespace quom
