#pragma once

#include "document/Compare.h"
#include "document/ComparisonMarks.h"
#include "document/Document.h"
#include "document/Metrics.h"

#include <optional>
#include <string>
#include <vector>

// "Vergleichen mit …": the open map compared with another file, as marks
// over the drawing and a list of the differences. The other file is what the
// open map is compared with (the former state): elements only the open map
// has are new, those only the other file has are removed. The comparison
// reads both diagrams and changes neither; selecting an entry selects its
// element as a click would, which is no edit.
namespace quom {

class ValueStreamTool;

// One line of the panel's list.
struct ComparisonEntry {
    enum class What { Added, Changed, Moved, Removed, Other };
    What what = What::Other;
    std::optional<ElementRef> element;  // none for the field setup and the basis
    std::string text;                   // "Neu: Produktion 12 „Montage“"
    std::vector<std::string> details;   // one line per changed part
};

class MapComparison {
public:
    // Asks for the other file and starts; false when cancelled or refused
    // (the refusal was shown as for "Datei öffnen").
    bool choose_and_start(ValueStreamTool& tool);
    // Reads the other file as the editor opens it, and compares.
    bool start(ValueStreamTool& tool, const std::string& path);
    // The open map changed (an edit, undo, another file opened): compared anew.
    void refresh(const ValueStreamTool& tool);
    // "Vergleich beenden": every mark and entry gone.
    void end();

    bool active() const { return active_; }
    const std::string& other_path() const { return other_path_; }
    const Comparison& comparison() const { return comparison_; }
    const std::vector<ComparisonMark>& marks() const { return marks_; }
    const std::vector<ComparisonEntry>& entries() const { return entries_; }
    // Empty unless both maps have a basis.
    const std::vector<FigureComparison>& figures() const { return figures_; }
    // "3 neu, 1 entfernt, 2 geändert, 1 verschoben", "Keine Unterschiede".
    std::string summary() const;

    // A click on an entry: its element selected and scrolled into view; for
    // a removed element the place where it stood scrolled into view.
    void show_entry(ValueStreamTool& tool, std::size_t index) const;

private:
    bool active_ = false;
    std::string other_path_;
    Document other_;
    Metrics other_metrics_;
    Comparison comparison_;
    std::vector<ComparisonMark> marks_;
    std::vector<ComparisonEntry> entries_;
    std::vector<FigureComparison> figures_;
    double world_width_ = 0;
};

// The kind as the window names it: a box by its type ("Produktion"), a flow
// or rhomb by its palette name, "Rahmen", "Swimlane", "DLZ-Summen-Box".
std::string element_kind_text(const Document& d, ElementRef ref);

}  // namespace quom
