/*
 * Builds tables about the boxes of a diagram and hands them to the workbook writer.
 * textfield_table_kinds names the tables, build_table_rows_for_box_type fills one with a row per
 * box of that type, and build_textfield_tables keeps those that have rows. A box row joins field
 * texts, the ids of boxes linked by connectors and the letters of markers fixed to it. The marker
 * overview is a table of its own, selected by MARKER_OVERVIEW_KEY in place of a box type.
 */
#include "session/TextfieldTables.h"

#include "export/ExcelExport.h"

#include "view/BoxTypes.h"
#include "session/ValueStreamTool.h"

#include <QString>

#include <map>
#include <set>
#include <unordered_map>

namespace quom {

namespace {

struct MarkerType {
    const char* key;
    const char* letter;
};
// Overview order and letters of the five marker stamps.
constexpr MarkerType MARKER_TYPES[] = {
    {"schrittmacher", "S"}, {"zeitspreizung", "Z"}, {"wartezeit", "W"}, {"engpass", "E"}, {"prioritaet", "P"},
};

// Null for a type missing from MARKER_TYPES. The table builder puts the result straight into a set
// of strings, so each type that is_marker_type accepts needs an entry in that list.
const char* marker_letter(const std::string& type) {
    for (const MarkerType& m : MARKER_TYPES)
        if (type == m.key) return m.letter;
    return nullptr;
}

// The callers pass std::set, so the items come out sorted and without repeats: 7, 3, 7 becomes "3,
// 7". An empty container gives an empty string.
template <typename Container>
std::string join(const Container& values) {
    std::string out;
    for (const auto& v : values) {
        if (!out.empty()) out += ", ";
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) out += v;
        else out += std::to_string(v);
    }
    return out;
}

// Box persistent id of a marker fixed to a box; none for free markers and
// markers on rhombs or connectors.
std::optional<long long> fixed_box_id(const BoxData& marker) {
    if (!is_marker_type(marker.type) || !marker.is_marker_fixated) return std::nullopt;
    if (marker.fixated_target_type != std::string("box") || !marker.fixated_target_id) return std::nullopt;
    return marker.fixated_target_id;
}

TextfieldTable marker_overview(const ValueStreamTool& tool) {
    TextfieldTable table{MARKER_OVERVIEW_KEY, {"Marker-Typ", "fixierte Kästchen-ID"}, {}};
    for (const MarkerType& m : MARKER_TYPES) {
        std::set<long long> ids;
        for (const auto& box : tool.model.boxes)
            if (box.type == m.key)
                if (auto id = fixed_box_id(box)) ids.insert(*id);
        // Written even when no marker of the type is fixed, so this table has a row for each of
        // the five types.
        table.rows.push_back({std::string(m.key), join(ids)});
    }
    return table;
}

}  // namespace

// The headings and the cells are pushed in two separate places that must keep the same order and
// number. For three fields, a note type has 2 + 3 + 1 + 1 = 7 columns and any other type 2 + 3 + 2
// + 1 = 8.
TextfieldTable build_table_rows_for_box_type(const ValueStreamTool& tool, const std::string& box_type) {
    if (box_type == MARKER_OVERVIEW_KEY) return marker_overview(tool);

    const MergedFieldDefinitionList* defs = tool.fields.box_field_definitions.get(box_type);
    // Static, so that defs can go on pointing at it; a type without definitions still gets its
    // fixed columns.
    static const MergedFieldDefinitionList no_fields;
    if (!defs) defs = &no_fields;
    const bool note_type = is_note(box_kind(box_type));

    TextfieldTable table{box_type, {"Box-ID", "Typ"}, {}};
    for (const MergedFieldDefinition& d : *defs) table.columns.push_back(d.field_name);
    if (note_type) {
        table.columns.push_back("ID verbundener Kästchen");
    } else {
        table.columns.push_back("ID verbundener Problem-Kästchen");
        table.columns.push_back("ID verbundener Hinweis/Frage-Kästchen");
    }
    table.columns.push_back("fixierte Marker");

    // Lookups built once per table, so a large diagram stays linear.
    std::unordered_map<int, const BoxData*> by_id;
    std::unordered_map<long long, std::set<std::string>> letters_by_box;
    for (const auto& box : tool.model.boxes) {
        by_id.emplace(box.id, &box);
        if (auto target = fixed_box_id(box)) letters_by_box[*target].insert(marker_letter(box.type));
    }

    for (const auto& box : tool.model.boxes) {
        if (box.type != box_type) continue;
        std::vector<TableCell> row;
        row.push_back(static_cast<long long>(box.id));
        row.push_back(box.type);
        for (const MergedFieldDefinition& d : *defs) {
            if (const std::string* v = box.field_values.get(d.field_id)) row.push_back(*v);
            else if (const std::string* n = box.data.get(d.field_name)) row.push_back(*n);
            else row.push_back(std::string());
        }

        // Sets, because two connectors between the same boxes should list the id once.
        std::set<int> any, problems, hints;
        for (ItemId port : tool.views.box(BoxId{box.id})->ports) {
            const PortLink* link = tool.docked_at(port);
            if (!link) continue;
            for (const auto& [line, end] : link->connections) {
                const ConnectorData* c = tool.model.find_connector(line);
                if (!c || c->type.find("boxconnector") == std::string::npos) continue;
                std::optional<int> other;
                // The other end depends on the side this box is on: for a connector from 4 to 9,
                // box 4 lists 9 and box 9 lists 4. An end without a box adds nothing.
                if (c->start_box_id == box.id) other = c->end_box_id;
                else if (c->end_box_id == box.id) other = c->start_box_id;
                else continue;
                if (!other) continue;
                auto found = by_id.find(*other);
                if (found == by_id.end()) continue;
                const BoxKind other_kind = box_kind(found->second->type);
                // A note lists whatever box it is linked to; other types list only Problem and
                // Hint boxes, and further neighbours are dropped.
                if (note_type) any.insert(*other);
                else if (other_kind == BoxKind::Problem) problems.insert(*other);
                else if (other_kind == BoxKind::Hint) hints.insert(*other);
            }
        }
        if (note_type) {
            row.push_back(join(any));
        } else {
            row.push_back(join(problems));
            row.push_back(join(hints));
        }
        auto letters = letters_by_box.find(box.id);
        row.push_back(letters == letters_by_box.end() ? std::string() : join(letters->second));
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::vector<std::string> textfield_table_kinds(const ValueStreamTool& tool) {
    std::vector<std::string> kinds;
    // Circlebox types get no table of their own. The marker overview is added after the box types,
    // so it comes last.
    for (const auto& [type, defs] : tool.fields.box_field_definitions)
        if (!is_circlebox_type(type)) kinds.push_back(type);
    kinds.push_back(MARKER_OVERVIEW_KEY);
    return kinds;
}

std::vector<TextfieldTable> build_textfield_tables(const ValueStreamTool& tool) {
    std::vector<TextfieldTable> tables;
    for (const std::string& kind : textfield_table_kinds(tool)) {
        TextfieldTable t = build_table_rows_for_box_type(tool, kind);
        // Box types with no box in the diagram are left out; the marker overview has fixed rows
        // and so stays in.
        if (!t.rows.empty()) tables.push_back(std::move(t));
    }
    return tables;
}

// Without a metrics basis in the model nothing is computed, and the workbook is written without
// figures.
std::optional<Metrics> workbook_figures(ValueStreamTool& tool) {
    if (!tool.model.metrics_basis) return std::nullopt;
    return compute_metrics(tool.document());
}

bool write_textfields_workbook(ValueStreamTool& tool, const std::string& path, std::string& error) {
    // Kept in a local because the writer gets a pointer to it, which must stay valid during the
    // call; null stands for no figures.
    const std::optional<Metrics> figures = workbook_figures(tool);
    return write_tables_workbook(build_textfield_tables(tool), path, error, nullptr, figures ? &*figures : nullptr);
}

}  // namespace quom
