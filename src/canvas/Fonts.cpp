#include "canvas/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace quom {

namespace {

// The caches below are per thread: an export may paint on a thread of its
// own beside the window, and Qt's font objects may be used by one thread at
// a time only. Each thread measures a text once; what it measures is the
// same on every thread.

// Without "Segoe UI": Roboto, the open font whose widths come closest (the
// palette labels and the header title fit as designed), then DejaVu Sans,
// which is always installed. One list for the process, set at start.
std::mutex fallback_mutex;
std::vector<QString>& fallback_families_locked() {
    static std::vector<QString> families{QStringLiteral("Roboto"), QStringLiteral("DejaVu Sans")};
    return families;
}
std::vector<QString> fallback_families() {
    const std::lock_guard lock(fallback_mutex);
    return fallback_families_locked();
}

// Metrics objects are costly to build and a drawing uses few fonts, so one
// per font is kept for the whole run of a thread. Each gets a number, under
// which the widths measured with it are kept.
struct MeasuredFont {
    QFontMetricsF fm;
    int id;
};

const MeasuredFont& measured_font(const Font& font) {
    using Key = std::tuple<std::string, int, bool, bool>;
    thread_local std::map<Key, std::unique_ptr<MeasuredFont>> cache;
    Key key{font.family, font.size, font.bold, font.italic};
    auto it = cache.find(key);
    if (it == cache.end()) {
        const int id = static_cast<int>(cache.size());
        it = cache.emplace(key, std::make_unique<MeasuredFont>(MeasuredFont{QFontMetricsF(to_qfont(font)), id})).first;
    }
    return *it->second;
}

const QFontMetricsF& metrics_for(const Font& font) { return measured_font(font).fm; }

// Widths of single lines, by font and text. Shaping a line is the costly
// part of a layout, and the same lines come back across boxes and wrap
// widths (labels, units, a paragraph tried whole before it is wrapped): a
// box of another width, or the same text in another box, measures none of
// them again. A width depends on the font and the text only, so a layout
// made from kept widths is the one measuring would make.
struct AdvanceKey {
    int font;
    QString text;
    bool operator==(const AdvanceKey&) const = default;
};
struct AdvanceKeyHash {
    std::size_t operator()(const AdvanceKey& k) const { return qHash(k.text, static_cast<std::size_t>(k.font)); }
};

std::size_t& advance_lookups() {
    thread_local std::size_t n = 0;
    return n;
}
std::size_t& advance_shapings() {
    thread_local std::size_t n = 0;
    return n;
}

double advance(const MeasuredFont& font, const QString& text) {
    // About 100 bytes a line: the cap keeps it under 30 MB; like the layout
    // cache it starts afresh when full.
    thread_local std::unordered_map<AdvanceKey, double, AdvanceKeyHash> cache;
    constexpr std::size_t kMaxWidths = 250000;
    ++advance_lookups();
    AdvanceKey key{font.id, text};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxWidths) cache.clear();
    ++advance_shapings();
    const double width = font.fm.horizontalAdvance(text);
    cache.emplace(std::move(key), width);
    return width;
}

// A text of megabytes would make a box kilometres tall and take seconds to
// lay out at every zoom step: the drawing shows its first this many bytes
// and "…". The text itself stays whole (dialogs, search, files, workbook).
constexpr std::size_t SHOWN_TEXT_BYTES = 20000;

QString shown_part(const std::string& text) {
    if (text.size() <= SHOWN_TEXT_BYTES) return QString::fromStdString(text);
    std::size_t cut = SHOWN_TEXT_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut)) + QChar(0x2026);
}

// A paragraph longer than this is wrapped from the widths of its characters,
// each measured once, instead of measuring every candidate line: a text of
// megabytes would otherwise take seconds.
constexpr qsizetype LONG_PARAGRAPH = 2000;

// Widths of a paragraph's pieces. For a short paragraph every piece is
// measured as it is, so lines break exactly where a measured line would.
// For a long one a piece's width is the sum of its characters' widths: off
// from the shaped width only by the kerning of neighbouring letters, so a
// decision within `tolerance` of the wrap width measures the line itself.
class PieceWidths {
public:
    PieceWidths(const MeasuredFont& font, bool estimate, double wrap)
        : font_(font), estimate_(estimate), tolerance_(2.0 + 0.02 * wrap) {}

    // Unused for a short paragraph: `fits` measures there.
    double of(const QString& piece) {
        if (!estimate_) return 0;
        double w = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const bool pair = piece[i].isHighSurrogate() && i + 1 < piece.size();
            const char32_t code = pair ? QChar::surrogateToUcs4(piece[i], piece[i + 1]) : piece[i].unicode();
            auto it = chars_.find(code);
            if (it == chars_.end())
                it = chars_.emplace(code, font_.fm.horizontalAdvance(piece.mid(i, pair ? 2 : 1))).first;
            w += it->second;
            if (pair) ++i;
        }
        return w;
    }
    // Whether `line` (of estimated width `width`) fits; an estimate near the
    // wrap width is settled by measuring, and `width` becomes exact.
    bool fits(const QString& line, double& width, double wrap) const {
        if (estimate_ && std::abs(width - wrap) > tolerance_) return width <= wrap;
        width = advance(font_, line);
        return width <= wrap;
    }
    // A finished line's width as the layout keeps it; negative: to be measured.
    double kept(double width) const { return estimate_ ? width : -1; }

private:
    const MeasuredFont& font_;
    bool estimate_;
    double tolerance_;
    std::unordered_map<char32_t, double> chars_;
};

// Appends the lines of one paragraph (no newlines inside) wrapped at `wrap`,
// and their widths where known (estimated for a long paragraph, see
// PieceWidths; negative for a line still to be measured).
void wrap_paragraph(const QString& paragraph, const MeasuredFont& font, double wrap, std::vector<QString>& out,
                    std::vector<double>& widths) {
    const bool estimate = paragraph.size() > LONG_PARAGRAPH;
    PieceWidths measure(font, estimate, wrap);
    if (wrap <= 0) {
        out.push_back(paragraph);
        widths.push_back(-1);
        return;
    }
    double whole = measure.of(paragraph);
    if (measure.fits(paragraph, whole, wrap)) {
        out.push_back(paragraph);
        widths.push_back(measure.kept(whole));
        return;
    }
    const double space = measure.of(QStringLiteral(" "));
    QString line;
    double line_width = 0;
    auto finish_line = [&] {
        out.push_back(line);
        widths.push_back(measure.kept(line_width));
        line.clear();
        line_width = 0;
    };
    const QStringList words = paragraph.split(QLatin1Char(' '));
    for (const QString& word : words) {
        double word_width = measure.of(word);
        QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        double candidate_width = line.isEmpty() ? word_width : line_width + space + word_width;
        if (measure.fits(candidate, candidate_width, wrap)) {
            line = std::move(candidate);
            line_width = candidate_width;
            continue;
        }
        if (!line.isEmpty()) finish_line();
        if (measure.fits(word, word_width, wrap)) {
            line = word;
            line_width = word_width;
            continue;
        }
        // A word wider than the line: break between characters, at least one
        // character per line so that a very narrow wrap still terminates.
        for (qsizetype i = 0; i < word.size();) {
            qsizetype n = 1;
            if (word[i].isHighSurrogate() && i + 1 < word.size()) n = 2;
            const QString piece = word.mid(i, n);
            const double piece_width = measure.of(piece);
            QString next = line + piece;
            double next_width = line_width + piece_width;
            if (!line.isEmpty() && !measure.fits(next, next_width, wrap)) {
                finish_line();
                line = piece;
                line_width = piece_width;
            } else {
                line = std::move(next);
                line_width = next_width;
            }
            i += n;
        }
    }
    out.push_back(line);
    widths.push_back(measure.kept(line_width));
}

}  // namespace

std::string elide_long_words(const std::string& text, const QFontMetricsF& fm, double max_width) {
    QStringList words =
        shown_part(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& word : words)
        if (fm.horizontalAdvance(word) > max_width) word = fm.elidedText(word, Qt::ElideRight, max_width);
    return words.join(QLatin1Char(' ')).toStdString();
}

std::string shown_text(const ItemOptions& options) { return elided_text(options.text, options.font, options.elide_width); }

QString resolved_family(const std::string& family) {
    thread_local std::unordered_map<std::string, QString> cache;
    auto it = cache.find(family);
    if (it != cache.end()) return it->second;
    QString name = QString::fromStdString(family);
    QString resolved = name;
    if (!QFontDatabase::hasFamily(name)) {
        const std::vector<QString> fallbacks = fallback_families();
        const auto installed = std::find_if(fallbacks.begin(), fallbacks.end(),
                                            [](const QString& f) { return QFontDatabase::hasFamily(f); });
        resolved = installed != fallbacks.end() ? *installed : fallbacks.back();
    }
    cache.emplace(family, resolved);
    return resolved;
}

void set_fallback_families(std::vector<QString> families) {
    if (families.empty()) return;
    const std::lock_guard lock(fallback_mutex);
    fallback_families_locked() = std::move(families);
}

void use_segoe_ui_or_fallback() {
    const QString segoe = QStringLiteral("Segoe UI");
    if (!QFontDatabase::hasFamily(segoe)) {
        const std::vector<QString> fallbacks = fallback_families();
        QFont::insertSubstitutions(segoe, QStringList(fallbacks.begin(), fallbacks.end()));
    }
    // The desktop's own default font would make dialogs and the palette wider
    // or narrower than designed; "Segoe UI" 9 is the size they were made for.
    QFont font(resolved_family("Segoe UI"));
    font.setPointSize(9);
    QGuiApplication::setFont(font);
}

QFont to_qfont(const Font& font) {
    QFont f(resolved_family(font.family));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::abs(font.size) * 96.0 / 72.0))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Unhinted metrics scale linearly, so measuring and painting under a
    // scaling transform (the PNG export) agree.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

TextLayout layout_text_uncached(const std::string& text, const Font& font, double wrap_width) {
    const MeasuredFont& measured = measured_font(font);
    const QFontMetricsF& fm = measured.fm;
    TextLayout layout;
    layout.line_spacing = fm.lineSpacing();
    layout.ascent = fm.ascent();
    const QStringList paragraphs = shown_part(text).split(QLatin1Char('\n'));
    std::vector<double> widths;
    for (const QString& paragraph : paragraphs) wrap_paragraph(paragraph, measured, wrap_width, layout.lines, widths);
    for (std::size_t i = 0; i < widths.size(); ++i)
        layout.width = std::max(layout.width, widths[i] >= 0 ? widths[i] : advance(measured, layout.lines[i]));
    layout.height = static_cast<double>(layout.lines.size()) * layout.line_spacing;
    return layout;
}

// Texts are cached by their content, font and wrap width. The key is looked
// up in place, without building a string: most lookups are hits, and callers
// that keep the text's hash (the canvas keeps it per item) skip hashing the
// text too.
// What besides text and family tells two keys apart, and the hash of all.
struct TextKeyParts {
    int size = 0;
    int flags = 0;
    double wrap = 0;
    std::size_t hash = 0;
    bool operator==(const TextKeyParts&) const = default;
};

struct TextKey {
    std::string text;
    std::string family;
    TextKeyParts parts;
};

struct TextKeyView {
    std::string_view text;
    std::string_view family;
    TextKeyParts parts;

    TextKeyView(std::string_view t, std::size_t text_hash_value, const Font& font, double wrap_width)
        : text(t), family(font.family),
          parts{font.size, (font.bold ? 1 : 0) | (font.italic ? 2 : 0), wrap_width > 0 ? wrap_width : 0, 0} {
        // Families are few and compared anyway, so they stay out of the hash.
        std::uint64_t wrap_bits = 0;
        std::memcpy(&wrap_bits, &parts.wrap, sizeof wrap_bits);
        std::uint64_t h = text_hash_value;
        for (std::uint64_t part :
             {static_cast<std::uint64_t>(parts.size), static_cast<std::uint64_t>(parts.flags), wrap_bits})
            h = (h ^ part) * 0x100000001b3ULL + (h >> 29);
        parts.hash = static_cast<std::size_t>(h);
    }
    TextKey owned() const { return TextKey{std::string(text), std::string(family), parts}; }
};

struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKey& k) const { return k.parts.hash; }
    std::size_t operator()(const TextKeyView& k) const { return k.parts.hash; }
};

struct TextKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return a.parts == b.parts && std::string_view(a.text) == std::string_view(b.text) &&
               std::string_view(a.family) == std::string_view(b.family);
    }
};

template <typename Value>
using TextCache = std::unordered_map<TextKey, Value, TextKeyHash, TextKeyEqual>;

// The glyph runs QPainter::drawText would paint for `line` with `font`: the
// same shaping (one unwrapped left-to-right line), with the positions moved
// from the line's top to its baseline.
QList<QGlyphRun> shape_line(const QString& line, const QFont& font) {
    if (line.isEmpty()) return {};
    QTextLayout shaped(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    shaped.setTextOption(option);
    shaped.beginLayout();
    QTextLine text_line = shaped.createLine();
    shaped.endLayout();
    if (!text_line.isValid()) return {};
    QList<QGlyphRun> runs = text_line.glyphRuns();
    const double baseline = text_line.y() + text_line.ascent();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p.ry() -= baseline;
        run.setPositions(positions);
    }
    return runs;
}

}  // namespace

std::string elided_text(const std::string& text, const Font& font, double max_width) {
    if (max_width <= 0) return text;
    // Eliding shapes every line, and an elided text is measured again at
    // every zoom step (once for its new font, once for its new width) and
    // painted: without a cache it was a third of a zoom step on a large map.
    // Like the layout, the result depends on text, font and width only.
    thread_local TextCache<std::string> cache;
    constexpr std::size_t kMaxElidedTexts = 20000;
    const TextKeyView key(text, text_hash(text), font, max_width);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxElidedTexts) cache.clear();
    const QFontMetricsF& fm = metrics_for(font);
    QStringList lines = shown_part(text).split(QLatin1Char('\n'));
    for (QString& line : lines) line = fm.elidedText(line, Qt::ElideRight, max_width);
    return cache.emplace(key.owned(), lines.join(QLatin1Char('\n')).toStdString()).first->second;
}

TextMeasureCounts text_measure_counts() { return {advance_lookups(), advance_shapings()}; }

std::size_t text_hash(std::string_view text) {
    const std::size_t h = std::hash<std::string_view>{}(text);
    return h != 0 ? h : 1;  // 0 stands for "not known" in the items that keep it
}

const TextLayout& layout_text(const std::string& text, const Font& font, double wrap_width) {
    return layout_text(text, text_hash(text), font, wrap_width);
}

const TextLayout& layout_text(const std::string& text, std::size_t hash, const Font& font, double wrap_width) {
    // Shaping is by far the costliest part of a geometry update, and a map
    // measures the same few thousand texts again at every zoom step, drag
    // step and repaint. The layout is a pure function of text, font and wrap
    // width within a run (families and metrics are fixed once resolved), so
    // it is kept; the cache is simply emptied when it grows large.
    thread_local TextCache<TextLayout> cache;
    constexpr std::size_t kMaxCachedLayouts = 100000;
    const TextKeyView key(text, hash, font, wrap_width);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxCachedLayouts) cache.clear();
    return cache.emplace(key.owned(), layout_text_uncached(text, font, wrap_width)).first->second;
}

const PreparedText& prepared_text(const std::string& text, const Font& font, double wrap_width) {
    // Drawing a string shapes it again every time, which was most of the
    // text cost of a zoomed-out repaint full of small texts. Only drawn texts
    // get here: a view at the smallest zoom shows a few thousand, so the cap
    // holds several views' worth at about 1 KB per text (under 30 MB full);
    // like the layout cache it starts afresh when full.
    thread_local TextCache<PreparedText> cache;
    constexpr std::size_t kMaxPreparedTexts = 20000;
    const TextKeyView key(text, text_hash(text), font, wrap_width);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxPreparedTexts) cache.clear();
    PreparedText prepared;
    prepared.layout = layout_text(text, font, wrap_width);
    const QFont qfont = to_qfont(font);
    prepared.line_runs.reserve(prepared.layout.lines.size());
    for (const QString& line : prepared.layout.lines) prepared.line_runs.push_back(shape_line(line, qfont));
    return cache.emplace(key.owned(), std::move(prepared)).first->second;
}

}  // namespace quom
