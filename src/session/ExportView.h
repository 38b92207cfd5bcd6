#pragma once

#include "canvas/Canvas.h"
#include "canvas/VerticalText.h"
#include "session/PngExport.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

class QPainter;

namespace quom {

class ValueStreamTool;

// The diagram as the export shows it: the live canvas, minus the items that
// only exist while the user interacts and the aids of editing (ports, end
// dots, handles, the grid, the ids in the box titles), and with the items
// that show a passing highlight (selection, search) replaced by copies in
// their normal look. Drawn "as on screen", it keeps the aids, the grid and
// the highlights and leaves out only what a gesture shows while it lasts. The copies live
// in a scratch canvas, so their bounding boxes and text layout are computed
// exactly as for live items, and the live diagram is never touched.
// Swimlane labels are drawn as turned text and symbols from their master
// images, so every export resolution gets sharp labels and symbols.
class ExportView {
public:
    explicit ExportView(const ValueStreamTool& tool, bool as_on_screen = false);
    ~ExportView();
    ExportView(const ExportView&) = delete;
    ExportView& operator=(const ExportView&) = delete;

    bool skipped(ItemId id) const { return skip_.count(id) != 0; }
    const Item& resolve(const Item& live) const;
    std::optional<Rect> bbox(ItemId id) const;

    // Draws one live item as the export shows it, in canvas units.
    void draw(const Item& live, QPainter& painter) const;

    // Draws symbols through `draw` instead of as images (the SVG export
    // stores each symbol's file once rather than encoding it at every place).
    using SymbolDrawer =
        std::function<void(QPainter&, const std::string& key, const QImage& master, const QRectF& target)>;
    void draw_symbols_with(SymbolDrawer draw) { symbol_drawer_ = std::move(draw); }

    // Draws the items that touch `area`, bottom first. Every few hundred
    // items `progress` hears the share done, scaled into [from, to]; false
    // when it asked to stop.
    bool draw_area(QPainter& painter, const Rect& area, const ExportProgress& progress = {}, double from = 0,
                   double to = 1) const;

private:
    const ValueStreamTool& tool_;
    Canvas scratch_;
    std::unordered_set<ItemId> skip_;
    std::unordered_map<ItemId, ItemOptions> looks_;
    std::unordered_map<ItemId, ItemId> copies_;  // live item -> its copy in scratch_
    std::unordered_map<ItemId, VerticalText> vertical_texts_;
    std::unordered_map<ItemId, std::string> plain_titles_;  // a box's first label without its id
    bool as_on_screen_ = false;
    struct Symbol {
        std::string key;
        const QImage* master;
    };
    std::unordered_map<ItemId, Symbol> symbol_masters_;
    SymbolDrawer symbol_drawer_;

    ItemOptions& look(ItemId id);
    bool has(ItemId id, const char* tag) const;
    void revert_selection(ItemId id);
    void revert_active_connector();
    void revert_meander_picks();
};

// The region of the elements as `view` shows them (see png_export_region).
PngExportRegion export_region(const ValueStreamTool& tool, const ExportView& view);

}  // namespace quom
