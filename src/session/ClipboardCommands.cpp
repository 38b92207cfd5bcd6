/*
 * Turns selected elements into a clipboard entry in several formats and merges such an entry back
 * into the drawing. Copying writes a fragment as JSON and loads that JSON into a second, silent
 * tool to draw the PNG and SVG forms. Pasting loads the JSON into such a silent tool as a check
 * before the diagram is touched, then merges, shifts and selects the elements. Cutting is a copy
 * followed by a deletion. The paste_repeat state links both directions: it holds the last content
 * and how often it was pasted without a pointer position.
 */
#include "editing/Clipboard.h"

#include "session/PngExport.h"
#include "session/VectorExport.h"
#include "session/Keyboard.h"
#include "persistence/DocumentJson.h"
#include "platform/FileMessages.h"
#include "platform/Logging.h"
#include "platform/ReadFile.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "view/WorldLimits.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

// Copy, cut and paste on the editor: the fragment logic is in Clipboard.cpp;
// here the selection becomes a fragment on the clipboard, and a fragment from
// the clipboard becomes one step of the diagram.
namespace quom {

namespace {

// The platform of the diagrams a copy or a paste reads for itself: nothing
// is shown, the first complaint is kept.
class QuietPlatform : public Platform {
public:
    explicit QuietPlatform(std::string resources) : resources_(std::move(resources)) {}
    void show_error(const std::string&, const std::string& text) override { keep(text); }
    void show_warning(const std::string&, const std::string& text) override { keep(text); }
    void show_info(const std::string&, const std::string& text) override { keep(text); }
    // Questions get a declining answer at once, so a load in the scratch tool does not wait for a
    // user.
    Answer ask_yes_no_cancel(const std::string&, const std::string&) override { return Answer::Cancel; }
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
    Answer ask_save_before_close() override { return Answer::Cancel; }
    Answer ask_save_before_open() override { return Answer::Cancel; }
    std::string ask_open_filename(const FileDialogOptions&) override { return {}; }
    std::string ask_save_filename(const FileDialogOptions&) override { return {}; }
    std::optional<std::string> open_document(const std::string&) override { return std::string("-"); }
    std::string resource_dir() const override { return resources_; }
    const std::string& complaint() const { return complaint_; }

private:
    void keep(const std::string& text) {
        // Later messages are dropped, whichever of the three calls they come from. read_fragment
        // gives the kept text as the reason for a refusal.
        if (complaint_.empty()) complaint_ = text;
    }
    std::string resources_;
    std::string complaint_;
};

// A diagram of its own, read from the fragment's JSON exactly as a file is.
struct Scratch {
    // platform has to stay declared before tool: members are built in declaration order and
    // destroyed in reverse, and tool is constructed from it.
    QuietPlatform platform;
    ValueStreamTool tool;
    explicit Scratch(const Platform& real) : platform(real.resource_dir()), tool(platform) {}
};

// The largest clipboard picture (about 32 MB in memory, a quarter of a
// second to draw and compress); a larger selection gets a smaller scale.
constexpr double CLIPBOARD_IMAGE_MAX_PIXELS = 8'000'000;

// Returns an empty string when there is no region to export, the image cannot be allocated or the
// encoding fails; copy_elements then leaves the PNG out.
std::string png_of(const ValueStreamTool& tool) {
    const PngExportRegion region = png_export_region(tool);
    if (region.status != PngExportRegion::Status::Ok) return {};
    const double w = region.area.width(), h = region.area.height();
    // Twice the size at 100 %, for sharp pictures in documents and slides.
    const double scale = std::min(2.0, std::sqrt(CLIPBOARD_IMAGE_MAX_PIXELS / std::max(1.0, w * h)));
    const int width = std::max(1, static_cast<int>(std::ceil(w * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(h * scale)));
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // A new QImage holds uninitialised pixels, so the background has to be filled before drawing.
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, and so ends the painting, before the image is
        // encoded.
        QPainter painter(&image);
        painter.scale(scale, scale);
        paint_export(tool, painter, region);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes.toStdString();
}

std::vector<ElementRef> to_element_refs(const std::vector<ElementKey>& refs) {
    std::vector<ElementRef> out;
    out.reserve(refs.size());
    for (const ElementKey& r : refs) out.push_back({r.kind, static_cast<int>(r.key)});
    return out;
}

// The fragment from the clipboard, checked as a file is checked when opened;
// none, with the reason, when it is refused.
std::optional<Document> read_fragment(const Platform& platform, const std::string& bytes, std::string& reason) {
    // The size is tested before parsing, so an oversized entry costs no parsing time or memory.
    if (bytes.size() > MAX_DIAGRAM_FILE_BYTES) {
        reason = "Der Inhalt ist zu groß.";
        return std::nullopt;
    }
    ordered_json state;
    try {
        state = parse_diagram_text(bytes);
    } catch (const JsonNestingTooDeep&) {
        reason = "Der Inhalt ist zu tief verschachtelt.";
        return std::nullopt;
    } catch (const std::exception& e) {
        qCWarning(lcFiles).noquote() << "JSON-Leser (Zwischenablage):" << e.what();
        reason = "Der Inhalt ist beschädigt.";
        return std::nullopt;
    }
    // This works on the parsed state, so it has to run before the load below reads it.
    free_dangling_markers(state);
    Scratch scratch(platform);
    if (!scratch.tool.load_state(state)) {
        reason = scratch.platform.complaint().empty() ? "Der Inhalt ist beschädigt." : scratch.platform.complaint();
        // The reader speaks of a file; here the clipboard's content is meant.
        const std::string file_refused = "Die Datei kann nicht geöffnet werden.\n";
        // rfind from position 0 tests for a prefix: the file sentence is cut off only at the
        // start, and a reason without it stays whole.
        if (reason.rfind(file_refused, 0) == 0) reason.erase(0, file_refused.size());
        return std::nullopt;
    }
    return scratch.tool.document();
}

}  // namespace

// Gathers from the selection and the active connector first; the pointer counts only when both
// give nothing. The result can be empty, which the callers treat as nothing to do.
std::vector<ElementRef> ValueStreamTool::clipboard_elements(std::optional<std::pair<double, double>> pointer) const {
    std::vector<ElementRef> elements = to_element_refs(selected_elements());
    // A connector selected by its middle circle or an end counts, as for Entf.
    if (connector_ui.mode != ConnectorMode::Idle && connector_ui.connection_id && model.contains(*connector_ui.connection_id)) {
        const ElementRef conn = element_ref(*connector_ui.connection_id);
        if (std::find(elements.begin(), elements.end(), conn) == elements.end()) elements.push_back(conn);
    }
    if (!elements.empty() || !pointer) return elements;
    // The search covers a square reaching r to each side of the pointer, and the last hit is taken
    // as the topmost item.
    const double r = SNAP_PICK_RADIUS;
    const auto [x, y] = *pointer;
    const std::vector<ItemId> pick = canvas.find_overlapping(x - r, y - r, x + r, y + r);
    if (pick.empty()) return elements;
    if (const std::optional<ElementKey> element = element_of_item(pick.back()))
        elements.push_back({element->kind, static_cast<int>(element->key)});
    return elements;
}

bool ValueStreamTool::copy_elements(const std::vector<ElementRef>& elements) {
    if (elements.empty()) return false;
    // A large selection takes a moment to draw as pictures.
    const BusyScope busy(platform);
    const Document fragment = make_fragment(document(), elements);
    if (fragment.element_count() == 0) return false;
    // The replace handler swaps invalid UTF-8 for the replacement character, where the default
    // handler would throw and end the copy. The indent of -1 gives compact text on one line.
    const std::string json =
        to_json(fragment, document_meta()).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    ClipboardData data;
    data.formats.emplace_back(FRAGMENT_MIME_TYPE, json);
    {
        // The pictures show the fragment alone, drawn as a diagram of its own.
        Scratch scratch(platform);
        // The pictures are extras: if the load or one of the exports yields nothing, that format
        // is left out and the copy still succeeds.
        if (scratch.tool.load_state(ordered_json::parse(json))) {
            std::string png = png_of(scratch.tool), error;
            if (!png.empty()) data.formats.emplace_back("image/png", std::move(png));
            const QByteArray svg = svg_export_bytes(scratch.tool, error);
            if (!svg.isEmpty()) data.formats.emplace_back("image/svg+xml", svg.toStdString());
        }
    }
    data.formats.emplace_back("text/plain", fragment_plain_text(fragment));
    platform.set_clipboard(data);
    // A fresh copy restarts the counter, so the first paste of this content without a pointer uses
    // step 1 and the second uses step 2.
    paste_repeat = {json, 0};
    qCDebug(lcElements).noquote() << "Kopiert:" << fragment.element_count() << "Elemente";
    return true;
}

void ValueStreamTool::copy_selection(std::optional<std::pair<double, double>> pointer) {
    if (gesture_in_progress()) return;
    copy_elements(clipboard_elements(pointer));
}

void ValueStreamTool::cut_selection(std::optional<std::pair<double, double>> pointer) {
    if (gesture_in_progress()) return;
    // The elements are gathered before the connector state is reset, because clipboard_elements
    // reads the active connector from that state.
    const std::vector<ElementRef> elements = clipboard_elements(pointer);
    if (elements.empty()) return;
    EditScope edit(*this, "Ausschneiden");
    // A copy that yields no elements ends the cut here, before anything is deleted.
    if (!copy_elements(elements)) return;
    std::vector<ElementKey> refs;
    for (const ElementRef& e : elements) refs.push_back({e.kind, e.id});
    connector_reset_state();
    delete_elements(refs);
    forget_deleted_references();
}

void ValueStreamTool::paste_clipboard(std::optional<std::pair<double, double>> pointer) {
    if (gesture_in_progress()) return;
    const std::optional<std::string> bytes = platform.clipboard_format(FRAGMENT_MIME_TYPE);
    if (!bytes) {
        platform.show_info("Hinweis", platform.clipboard_has_content()
                                          ? "Die Zwischenablage enthält Inhalte eines anderen Programms.\nEinfügen "
                                            "lassen sich nur Elemente aus dem QUOM-Wertstrom-Tool."
                                          : "Die Zwischenablage ist leer.\nEinfügen lassen sich nur Elemente aus dem "
                                            "QUOM-Wertstrom-Tool.");
        return;
    }
    std::string reason;
    const std::optional<Document> fragment =
        while_busy(platform, [&] { return read_fragment(platform, *bytes, reason); });
    if (!fragment) {
        qCWarning(lcFiles).noquote() << "Zwischenablage abgelehnt:" << qs(reason);
        platform.show_error("Fehler", "Die Elemente in der Zwischenablage können nicht eingefügt werden.\n" + reason);
        return;
    }
    if (fragment->element_count() == 0) {
        platform.show_info("Hinweis", "Die Zwischenablage enthält keine Elemente.");
        return;
    }
    std::optional<std::pair<double, double>> at;
    if (pointer) {
        // Canvas coordinates become logical ones: at zoom 2 a pointer at (300, 200) gives (150,
        // 100). The repeat counter stays unchanged on this path.
        at = {pointer->first / world.zoom_level, pointer->second / world.zoom_level};
    } else {
        // The same content pasted again goes one step further each time.
        if (paste_repeat.content != *bytes) paste_repeat = {*bytes, 0};
        ++paste_repeat.count;
    }
    const auto [dx, dy] = paste_offset(*fragment, at, paste_repeat.count, MAX_WORLD_SIZE);

    // Both resets come after the checks, so a refused or empty clipboard leaves an armed insert
    // and the connector selection as they were.
    reset_armed_element_insert();
    connector_reset_state();
    EditScope edit(*this, "Einfügen");
    const EditState now = edit_state();
    // The counters of the live diagram go in, not those of the scratch tool, so that numbering
    // continues from the elements already present.
    const NextIds next{.box = reg.next_box_id,
                       .rhomb = reg.next_rhomb_id,
                       .connector = reg.next_conn_id,
                       .frame = reg.next_frame_id,
                       .swimlane = reg.next_swimlane_id,
                       .meander = reg.next_meander_id,
                       .meander_sum = reg.next_meander_sum_id};
    PasteResult pasted = paste_fragment(now.document, *fragment, next, dx, dy);
    // The world size is worked out from the merged document, and both are handed over together in
    // one step.
    const WorldSize world_size = world_to_fit(pasted.document, pasted.pasted, now.world, MAX_WORLD_SIZE);
    bring_drawing_to({std::move(pasted.document), world_size});

    std::vector<ItemId> items;
    // The canvas items are looked up after bring_drawing_to, because the lookup needs the pasted
    // elements to be drawn already.
    for (const ElementRef& e : pasted.pasted)
        if (const std::optional<ItemId> main = main_item_of(*this, ElementKey{e.kind, e.id}))
            for (ItemId core : get_element_core_items(*main)) items.push_back(core);
    set_selection(items);
    qCDebug(lcElements).noquote() << "Eingefügt:" << pasted.pasted.size() << "Elemente";
}

void ValueStreamTool::context_copy() {
    const std::optional<ElementKey> element = context_element();
    if (!element) return;
    std::vector<ElementRef> elements = to_element_refs(selected_elements());
    const ElementRef own{element->kind, static_cast<int>(element->key)};
    // With A and B selected, a context click on A copies both, while one on C copies C alone and
    // leaves the selection as it is.
    if (std::find(elements.begin(), elements.end(), own) == elements.end()) elements = {own};
    copy_elements(elements);
}

void ValueStreamTool::context_cut() {
    const std::optional<ElementKey> element = context_element();
    if (!element) return;
    std::vector<ElementKey> refs = selected_elements();
    // The same rule as in context_copy decides between the selection and the clicked element; the
    // list is kept because the deletion below needs it too.
    if (std::find(refs.begin(), refs.end(), *element) == refs.end()) refs = {*element};
    EditScope edit(*this, "Ausschneiden");
    if (!copy_elements(to_element_refs(refs))) return;
    connector_reset_state();
    delete_elements(refs);
    forget_deleted_references();
    clear_context_elements();
}

void ValueStreamTool::context_paste() { paste_clipboard(context_canvas_point); }

}  // namespace quom
