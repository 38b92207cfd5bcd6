#include "canvas/Fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quom {
namespace {

Font font(int size, bool bold = false) {
    Font f;
    f.family = "Segoe UI";
    f.size = size;
    f.bold = bold;
    return f;
}

// Lines measured for one layout are not shaped again for another: the same
// text in a box of another width, another text with the same lines, the
// same text after a zoom step back to the size. Another size or weight is
// another font.
TEST(TextMeasure, LinesAreShapedOncePerFontWhateverTheBoxOrWrapWidth) {
    const std::string text = "Rüstzeit 12 min\nZykluszeit 45 s";
    layout_text(text, font(9), 0);
    const TextMeasureCounts warm = text_measure_counts();
    layout_text(text, font(9), 400);                       // wider box: both lines fit as they are
    layout_text("Zykluszeit 45 s\nRüstzeit 12 min", font(9), 0);  // the same lines in another text
    const TextMeasureCounts shared = text_measure_counts();
    EXPECT_GT(shared.lookups, warm.lookups);
    EXPECT_EQ(shared.shapings, warm.shapings);

    layout_text(text, font(10), 0);
    layout_text(text, font(9, true), 0);
    EXPECT_GT(text_measure_counts().shapings, shared.shapings);
}

// A layout made from kept widths is the one measuring would make: texts are
// laid out first with nothing kept (new texts, widths measured), then again
// at a wrap width that takes every break decision the same way (the layout
// itself is not kept for it), from kept widths only.
TEST(TextMeasure, LayoutsFromKeptWidthsEqualMeasuredOnes) {
    const std::vector<std::string> texts = {
        "Messe-Stand Nr. 41 Kleinteile Lager Ost",
        "Durchlaufzeit je Stück mit Übergabe an die Montage",
        "Ein sehr langes Wort: Donaudampfschifffahrtsgesellschaftskapitänsmütze",
        "zwei\nAbsätze mit Umbruch und Ümläuten",
        std::string(2500, 'w') + " " + std::string(30, 'i'),  // estimated from character widths
    };
    for (int size : {7, 9, 12}) {
        for (double wrap : {37.0, 90.0, 160.0}) {
            for (const std::string& t : texts) {
                const std::string text = t + " " + std::to_string(size) + "/" + std::to_string(int(wrap));
                SCOPED_TRACE(text.substr(0, 60));
                const TextLayout measured = layout_text(text, font(size), wrap);
                const TextMeasureCounts before = text_measure_counts();
                const TextLayout kept = layout_text(text, font(size), wrap + 1e-9);
                EXPECT_EQ(text_measure_counts().shapings, before.shapings);
                EXPECT_EQ(kept.lines, measured.lines);
                EXPECT_EQ(kept.width, measured.width);
                EXPECT_EQ(kept.height, measured.height);
            }
        }
    }
}

// Texts measured on two threads at once (an export painting beside the
// window) come out as on one thread: every thread keeps measurements of its
// own, so neither sees the other's cache half written or emptied.
TEST(TextMeasure, TwoThreadsMeasuringAtOnceGetWhatOneThreadGets) {
    constexpr int kTexts = 11000;
    auto text_of = [](int t, int i) {
        return "Station " + std::to_string(i) + " Linie " + std::to_string(t) + " Rüstzeit " +
               std::to_string(i * 7 % 97) + " min\nBestand " + std::to_string(i % 13);
    };
    struct Seen {
        std::vector<QString> lines;
        double width = 0;
        std::size_t runs = 0;
        std::string elided;
        bool operator==(const Seen&) const = default;
    };
    auto measure = [&](int t, int i) {
        const std::string text = text_of(t, i);
        const PreparedText& prepared = prepared_text(text, font(9 + i % 3), 60 + i % 50);
        Seen seen{prepared.layout.lines, prepared.layout.width, prepared.line_runs.size(), {}};
        seen.elided = elided_text(text, font(8), 40 + i % 30);
        return seen;
    };
    std::vector<Seen> on_thread[2];
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kTexts; ++i) on_thread[t].push_back(measure(t, i));
            });
        for (std::thread& thread : threads) thread.join();
    }
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < kTexts; i += 7) ASSERT_EQ(measure(t, i), on_thread[t][static_cast<std::size_t>(i)]) << t << " " << i;
}

}  // namespace
}  // namespace quom
