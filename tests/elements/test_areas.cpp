#include "canvas/Fonts.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace quom;

namespace {

struct Areas : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Areas() { tool.canvas.set_viewport_size(1200, 800); }

    FrameId frame_at(double x, double y) {
        tool.create_frame(x, y);
        return typed_ids(tool.model.frames).back();
    }
    const FrameData& frame(FrameId id) { return *tool.model.find_frame(id); }
    const FrameView& items(FrameId id) { return *tool.views.frame(id); }
    Rect box_of(ItemId item) { return *tool.canvas.bbox(item); }
    std::vector<double> coords(ItemId item) { return tool.canvas.coords(item); }
    void drag(std::vector<std::pair<double, double>> path) {
        tool.on_canvas_button_press({.x = path[0].first, .y = path[0].second});
        for (size_t i = 1; i < path.size(); ++i) tool.on_canvas_motion({.x = path[i].first, .y = path[i].second});
        tool.on_canvas_button_release({.x = path.back().first, .y = path.back().second});
    }
    // Columns of the image that hold any visible pixel.
    static int opaque_columns(const QImage& img) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 0) {
                    ++n;
                    break;
                }
        return n;
    }
};

}  // namespace

TEST_F(Areas, FrameIsSnappedAndLaidOutAtFullAndHalfZoom) {
    const FrameId key = frame_at(95, 135);
    const FrameData& f = frame(key);
    const FrameView& v = items(key);
    EXPECT_EQ(f.id, 1);
    EXPECT_EQ(key, FrameId{1});
    EXPECT_EQ(tool.views.element_of(v.handles[2]), (ElementRef{ElementKind::Frame, 1}));
    EXPECT_EQ((std::vector<double>{f.log_x, f.log_y, f.log_width, f.log_height}),
              (std::vector<double>{100, 140, 240, 140}));
    EXPECT_EQ(coords(v.rect), (std::vector<double>{100, 140, 340, 280}));
    EXPECT_EQ(coords(v.label_box), (std::vector<double>{120, 269, 320, 291}));
    EXPECT_EQ(coords(v.text), (std::vector<double>{130, 279}));
    EXPECT_EQ(tool.canvas.text(v.text), "Rahmen-Beschriftung");
    ASSERT_EQ(v.handles.size(), 4u);
    EXPECT_EQ(coords(v.handles[3]), (std::vector<double>{336, 276, 344, 284}));
    EXPECT_TRUE(tool.canvas.has_tag(v.handles[1], "handle_tr"));
    EXPECT_EQ(tool.canvas.tags(v.label_box), (std::vector<std::string>{"frame", "frame_1", "frame_box"}));

    tool.zoom(-0.5);
    EXPECT_EQ(coords(v.rect), (std::vector<double>{50, 70, 170, 140}));
    EXPECT_EQ(coords(v.label_box), (std::vector<double>{60, 134.5, 160, 145.5}));
    EXPECT_EQ(tool.canvas.options(v.text)->font.size, 5);
}

TEST_F(Areas, FrameIsHitOnlyAlongItsOutlineSoElementsInsideStayReachable) {
    const FrameView& v = items(frame_at(100, 140));
    for (ItemId id : tool.canvas.find_overlapping(218, 208, 222, 212)) EXPECT_FALSE(tool.canvas.has_tag(id, "frame"));
    auto on_edge = tool.canvas.find_overlapping(98, 208, 102, 212);
    EXPECT_NE(std::find(on_edge.begin(), on_edge.end(), v.rect), on_edge.end());
}

TEST_F(Areas, FrameCornerHandlesResizeDownToTheMinimumAndMoveSnapsTheFrame) {
    const FrameId key = frame_at(100, 140);  // 100,140 .. 340,280
    // The top-left handle dragged far towards bottom-right stops at 240 x 140;
    // the right and bottom edges stay.
    drag({{100, 140}, {130, 170}, {500, 500}});
    EXPECT_EQ((std::vector<double>{frame(key).log_x, frame(key).log_y, frame(key).log_width, frame(key).log_height}),
              (std::vector<double>{100, 140, 240, 140}));
    // The bottom-right handle grows the frame, snapped to the grid.
    drag({{340, 280}, {380, 300}, {447, 389}});
    EXPECT_EQ((std::vector<double>{frame(key).log_x, frame(key).log_y, frame(key).log_width, frame(key).log_height}),
              (std::vector<double>{100, 140, 340, 240}));
    EXPECT_EQ(coords(items(key).handles[3]), (std::vector<double>{436, 376, 444, 384}));
    // The top-right handle pulled left past the minimum keeps the left edge.
    drag({{440, 140}, {300, 140}, {150, 150}});
    EXPECT_EQ(frame(key).log_x, 100);
    EXPECT_EQ(frame(key).log_width, 240);
    EXPECT_EQ(frame(key).log_y, 160);
    // A drag on the label bar moves the whole frame, not above 20.
    drag({{200, 380}, {230, 380}, {173, -300}});
    EXPECT_EQ(frame(key).log_x, 80);
    EXPECT_EQ(frame(key).log_y, 20);
    EXPECT_EQ(frame(key).log_width, 240);
    EXPECT_FALSE(tool.ui.gesture);
}

TEST_F(Areas, SwimlaneLabelBoxIsPinnedToTheVisibleLeftEdge) {
    tool.canvas.xview_moveto(1000.0 / 4400.0);
    ASSERT_DOUBLE_EQ(tool.canvas.view_x(), 1000);
    tool.ui.armed_element_type = "swimlane";
    ASSERT_TRUE(tool.create_armed_element_at_canvas(1500, 303));
    const SwimlaneData& sl = *tool.model.find_swimlane(SwimlaneId{1});
    EXPECT_EQ(sl.dict_swimlane_log_x, 20);
    EXPECT_EQ(sl.dict_swimlane_log_y, 300);
    EXPECT_EQ(sl.dict_swimlane_text, "Swimlane Fachbereich ABC");
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->rect), (std::vector<double>{1020, 300, 1080, 540}));
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->topline), (std::vector<double>{20, 300, 4380, 300}));
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->handle), (std::vector<double>{1046, 536, 1054, 544}));
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->text_image), (std::vector<double>{1050, 420}));

    // A scroll-bar step re-pins it, and so does a wheel step.
    tool.on_canvas_xscroll_moveto(2000.0 / 4400.0);
    EXPECT_NEAR(coords(tool.views.swimlane(typed_id(sl))->rect)[0], 2020, 1e-9);
    tool.on_mousewheel_horizontal({.delta = -120});
    EXPECT_NEAR(coords(tool.views.swimlane(typed_id(sl))->rect)[0], tool.canvas.view_x() + 20, 1e-9);
    EXPECT_GT(tool.canvas.view_x(), 2000);
    // The top line follows a wider world.
    tool.expand_world_right();
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->topline)[2], 4780);
    EXPECT_NEAR(coords(tool.views.swimlane(typed_id(sl))->rect)[0], tool.canvas.view_x() + 20, 1e-9);
    EXPECT_GT(tool.canvas.view_x(), 2000);
}

TEST_F(Areas, SwimlaneLabelLiesAboveEveryElementAndItsTopLineBelowThem) {
    tool.create_box("produktion", 20, 280);
    const SwimlaneId id = tool.create_swimlane(20, 300);
    const SwimlaneData& sl = *tool.model.find_swimlane(id);
    const BoxData& box = *tool.model.find_box(BoxId{tool.model.boxes.back().id});
    auto stack = tool.canvas.find_all();
    auto pos = [&](ItemId i) { return std::find(stack.begin(), stack.end(), i) - stack.begin(); };
    EXPECT_LT(pos(tool.views.swimlane(typed_id(sl))->topline), pos(tool.views.box(BoxId{box.id})->rect));
    EXPECT_GT(pos(tool.views.swimlane(typed_id(sl))->rect), pos(tool.views.box(BoxId{box.id})->ports.back()));
    EXPECT_GT(pos(tool.views.swimlane(typed_id(sl))->handle), pos(tool.views.swimlane(typed_id(sl))->text_image));
}

TEST_F(Areas, SwimlaneMovesVerticallyAndItsHeightStaysWithinLimits) {
    const SwimlaneId id = tool.create_swimlane(20, 300);
    const SwimlaneData& sl = *tool.model.find_swimlane(id);
    // Drag on the label box: vertical only, snapped.
    drag({{50, 400}, {300, 430}, {400, 447}});
    EXPECT_EQ(sl.dict_swimlane_log_x, 20);
    EXPECT_EQ(sl.dict_swimlane_log_y, 340);
    // Handle at (50, 580): the height follows in grid steps between 200 and 600.
    struct Step { double y; double height; };
    tool.on_canvas_button_press({.x = 50, .y = 580});
    for (Step s : {Step{611, 280}, Step{2000, 600}, Step{100, 200}, Step{545, 200}, Step{589, 240}}) {
        tool.on_canvas_motion({.x = 50, .y = s.y});
        EXPECT_EQ(sl.dict_swimlane_log_height, s.height) << s.y;
    }
    tool.on_canvas_button_release({.x = 50, .y = 589});
    EXPECT_EQ(coords(tool.views.swimlane(typed_id(sl))->rect), (std::vector<double>{20, 340, 80, 580}));
    // Swimlanes are never selected by a rubber band.
    drag({{5, 5}, {900, 900}});
    EXPECT_TRUE(tool.ui.selected_items.empty());
}

TEST_F(Areas, VerticalTextWrapsAtTheBandHeightAndIsCutAtTheMaximumHeight) {
    // One short word: one line, the image as high as the text is wide.
    const QImage one = tool.create_vertical_textimage("Kurz", 15, "#000000", 60, 240);
    ASSERT_FALSE(one.isNull());
    EXPECT_LT(one.width(), 60);  // one line plus padding
    EXPECT_LT(one.height(), 240);
    // A text wider than the band wraps into several lines: a wider image.
    const std::string long_text = "Swimlane Fachbereich ABC mit einem langen Namen";
    const QImage two = tool.create_vertical_textimage(long_text, 15, "#000000", 200, 120);
    EXPECT_GT(two.width(), one.width() * 2);
    EXPECT_LE(two.height(), 124);
    // Lines beyond the maximum height are cut off, never shrunk: same height
    // of text, image no higher than allowed.
    const QImage cut = tool.create_vertical_textimage(long_text, 15, "#000000", 30, 120);
    EXPECT_EQ(cut.width(), 30);
    EXPECT_EQ(cut.height(), two.height());
    // Read from bottom to top: the first line sits at the image's left.
    EXPECT_GT(opaque_columns(cut), 0);
    EXPECT_EQ(opaque_columns(cut.copy(0, 0, 15, cut.height())) > 0, true);
    // Cached: the same inputs give the very same image.
    EXPECT_EQ(tool.create_vertical_textimage(long_text, 15, "#000000", 30, 120).cacheKey(), cut.cacheKey());
}

TEST_F(Areas, SwimlaneTextImageIsReusedAcrossScrollStepsAndRenewedOnZoom) {
    const SwimlaneId id = tool.create_swimlane(20, 300);
    const SwimlaneData& sl = *tool.model.find_swimlane(id);
    const qint64 first = tool.views.swimlane(typed_id(sl))->shown_image.cacheKey();
    for (int i = 1; i <= 5; ++i) tool.on_canvas_xscroll_moveto(i * 0.01);
    EXPECT_EQ(tool.views.swimlane(typed_id(sl))->shown_image.cacheKey(), first);
    tool.zoom(0.5);
    EXPECT_NE(tool.views.swimlane(typed_id(sl))->shown_image.cacheKey(), first);
    EXPECT_EQ(tool.canvas.options(tool.views.swimlane(typed_id(sl))->text_image)->image.cacheKey(), tool.views.swimlane(typed_id(sl))->shown_image.cacheKey());
    // At 150 % the label box is 90 wide, so is the image at most.
    EXPECT_LE(tool.views.swimlane(typed_id(sl))->shown_image.width(), 90);
}

TEST_F(Areas, LongFrameTitleIsShownCutToItsLabelBoxButKeptWhole) {
    const FrameId key = frame_at(100, 100);
    const std::string title = "Fertigungsbereich Nord mit Vormontage, Endmontage und Prüffeld";
    tool.canvas.set_text(items(key).text, title);
    for (double z : {1.0, 0.5, 1.5}) {
        SCOPED_TRACE(z);
        tool.world.zoom_level = z;
        tool.update_frame_canvas_geometry(key);
        const Rect text = box_of(items(key).text);
        const Rect label = box_of(items(key).label_box);
        EXPECT_LE(text.x2, label.x2 - 2 * z);  // inside the label box and its outline
        EXPECT_GT(text.x2, label.x2 - 30 * z);  // but using its room
        const std::string shown = shown_text(*tool.canvas.options(items(key).text));
        EXPECT_TRUE(shown.ends_with("…")) << shown;
        EXPECT_EQ(tool.canvas.text(items(key).text), title);  // what is saved and edited
    }
    // A short title is shown as it is.
    tool.canvas.set_text(items(key).text, "Lager");
    EXPECT_EQ(shown_text(*tool.canvas.options(items(key).text)), "Lager");
}

TEST_F(Areas, AWordLongerThanTheSwimlaneBandIsCutToTheBand) {
    // Rotated, the text runs along the band: the image's height.
    const std::string word = "Donaudampfschifffahrtsgesellschaftskapitänsmützenabteilung";
    const QImage img = tool.create_vertical_textimage(word + " Nord", 15, "#000000", 60, 240);
    int first = img.height(), last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
    ASSERT_GE(last, first);
    EXPECT_LE(last - first + 1, 240);
    EXPECT_GT(last - first + 1, 200);  // cut, not dropped
    QFont bold(resolved_family("Segoe UI"));
    bold.setBold(true);
    bold.setPixelSize(15);
    const std::string shown = elide_long_words(word + "  Nord", QFontMetricsF(bold), 240);
    EXPECT_TRUE(shown.ends_with("… Nord")) << shown;
}
