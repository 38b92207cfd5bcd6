#include "session/MeanderSumEditing.h"
#include "session/MetricsEditing.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace quom;

TEST(LeadTimeNumbers, ParseCommaAndPointAndRejectEverythingElse) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Comma and point both serve as the decimal sign, but only once, so "1,234,5" is refused.
    // Blanks around the number are fine, a unit after it is not. Values beyond the range of a
    // double, such as "1e999", give no number instead of infinity.
    const Case cases[] = {
        {"3,5", 3.5},   {"3.5", 3.5},   {"  12 ", 12},    {".5", 0.5},       {"5.", 5},
        {"-2", -2},     {"+4,25", 4.25}, {"1e3", 1000},   {"2,5E-1", 0.25},  {"", std::nullopt},
        {"???", std::nullopt},          {" ??? ", std::nullopt},            {"1,234,5", std::nullopt},
        {"5 Tage", std::nullopt},       {"12 h", std::nullopt},             {".", std::nullopt},
        {"e3", std::nullopt},           {"1e", std::nullopt},               {"1e999", std::nullopt},
        {"-1e400", std::nullopt},       {"nan", std::nullopt},              {"inf", std::nullopt},
        {"0x10", std::nullopt},         {"--1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_lead_time(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadTimeNumbers, TimesAreReadWithTheirUnitAndGroupedDigitsAsThousands) {
    using K = LeadTimeKind;
    struct Case {
        const char* text;
        std::optional<LeadTime> read;
    };
    const Case cases[] = {
        {"5 Tage", LeadTime{K::Days, 5, 1}},        {"1,5 Tg", LeadTime{K::Days, 1.5, 1}},
        {"1 Woche", LeadTime{K::Days, 5, 5}},       {"45 Sek.", LeadTime{K::Seconds, 45, 1}},
        {"1,5 min", LeadTime{K::Seconds, 90, 60}},  {"2 Std.", LeadTime{K::Seconds, 7200, 3600}},
        {"1.000 s", LeadTime{K::Seconds, 1000, 1}}, {"1.000", LeadTime{K::Number, 1000, 1}},
        {"1.234,5", LeadTime{K::Number, 1234.5, 1}}, {"3,5", LeadTime{K::Number, 3.5, 1}},
        {"1.5", LeadTime{K::Number, 1.5, 1}},       {"-2", LeadTime{K::Number, -2, 1}},
        // Forms only the plain number reading knows still count as numbers.
        {".5", LeadTime{K::Number, 0.5, 1}},        {"1e3", LeadTime{K::Number, 1000, 1}},
        {"Durchlaufzeit", std::nullopt},            {"???", std::nullopt},
        {"", std::nullopt},                         {"5 Stk", std::nullopt},
        {"1,234,5", std::nullopt},                  {"1e999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_lead_time(c.text), c.read) << '"' << c.text << '"';
}

TEST(LeadTimeNumbers, FormatsAreFixedByTheirRulesNotByTheLocale) {
    // A German numeric locale must not change anything (when it is installed).
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(parse_lead_time("3.5"), 3.5);
    EXPECT_EQ(format_auto_sum(7.5), "7,5");
    EXPECT_EQ(format_auto_sum(12), "12,0");
    EXPECT_EQ(format_auto_sum(7.25), "7,2");  // exactly halfway: to the even digit
    EXPECT_EQ(format_auto_sum(0.05), "0,1");  // stored slightly above the half
    EXPECT_EQ(format_total(12), "12");
    EXPECT_EQ(format_total(5.5), "5,5");  // the comma of the sums beside it
    EXPECT_EQ(format_total(7.5), "7,5");
    EXPECT_EQ(format_total(5.4), "5,4");
    EXPECT_EQ(format_total(0.125), "0,125");
    EXPECT_EQ(format_total(1234567), "1234567");  // never an exponent
    EXPECT_EQ(format_total(12345678.9), "12345679");
    EXPECT_EQ(format_total(999999.4), "999999");
    EXPECT_EQ(format_total(-0.0000001), "0");
    EXPECT_EQ(format_total(0.00005), "0,00005");
    EXPECT_EQ(format_share(61.111), "61,1%");
    EXPECT_EQ(format_share(12.5), "12,5%");
    std::setlocale(LC_NUMERIC, old.c_str());
}

namespace {

// Stands in for the window: it keeps the last values it was told to show and counts the closings,
// so that a double close would show up as 2.
struct FakePopup : MeanderSumPopup {
    std::string top, bottom, target;
    int closed = 0;
    void set_auto_entries(const std::string& t, const std::string& b) override {
        top = t;
        bottom = b;
    }
    void show_active_target(const std::string& t) override { target = t; }
    void close_popup() override { ++closed; }
};

struct MeanderSums : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::vector<std::unique_ptr<FakePopup>> popups;
    std::vector<std::pair<double, double>> opened_at;
    int sum = 0;

    MeanderSums() {
        tool.canvas.set_viewport_size(1600, 1000);
        tool.hooks.open_meander_sum_window = [this](int, double x, double y) {
            popups.push_back(std::make_unique<FakePopup>());
            opened_at.emplace_back(x, y);
            return popups.back().get();
        };
        sum = tool.create_meander_sum(600, 600);
    }
    FakePopup& popup() { return *popups.back(); }
    MeanderSumData& record() { return *tool.editor.meander_sum(sum); }
    std::string field(const char* name) { return tool.meander_sum_field_text(sum, name); }
    std::vector<std::string> fields() {
        return {field("left_top"), field("left_bottom"), field("mid"), field("right_top"), field("right_bottom")};
    }
    // An upper meander at logical (x, 200) with a text; its line lies at y 180.
    int meander(double x, const std::string& text) {
        const int id = tool.create_meander("meander_up", x, 200);
        tool.set_shown_text(tool.editor.meander(id)->dict_meander_text, tool.views.meander(id)->text, text);
        return id;
    }
    void click_meander(int id) {
        const MeanderData& m = *tool.model.find_meander(id);
        const double x = (m.dict_meander_log_x1 + m.dict_meander_log_x2) / 2;
        tool.on_canvas_button_press({.x = x, .y = 180});
        tool.on_canvas_button_release({.x = x, .y = 180});
    }
    void open() { tool.edit_text_field_meander_sum(sum, 300, 400); }
    bool red(int id) {
        return tool.canvas.options(tool.views.meander(id)->horizontal_line)->fill == COLOR_SELECTION;
    }
};

}  // namespace

TEST_F(MeanderSums, PickingMeandersBuildsTheAutomaticSumsTotalAndShares) {
    const int a = meander(100, "2"), b = meander(400, "3,5"), c = meander(700, "2");
    open();
    EXPECT_EQ(opened_at.back(), std::make_pair(480.0, 400.0));
    EXPECT_EQ(popup().target, "auto_top");
    click_meander(a);
    click_meander(b);
    EXPECT_EQ(record().auto_top_meander_ids, (std::vector<int>{a, b}));
    EXPECT_EQ(popup().top, "5,5");
    EXPECT_EQ(fields(), (std::vector<std::string>{"5,5", "", "unklar", "unklar", "unklar"}));
    EXPECT_TRUE(red(a) && red(b));
    EXPECT_FALSE(red(c));
    const ItemOptions& text = *tool.canvas.options(tool.views.meander(a)->text);
    EXPECT_TRUE(text.font.bold);
    // A pick neither selects nor moves the meander.
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_FALSE(tool.ui.gesture && tool.ui.gesture->element());

    // The lower entry becomes the target: the highlight follows its list.
    tool.set_meander_sum_target_field("auto_bottom");
    EXPECT_EQ(popup().target, "auto_bottom");
    EXPECT_FALSE(red(a));
    click_meander(c);
    EXPECT_EQ(fields(), (std::vector<std::string>{"5,5", "2,0", "7,5", "73,3%", "26,7%"}));
    EXPECT_TRUE(red(c));
    // A second click removes the meander again.
    click_meander(c);
    EXPECT_TRUE(record().auto_bottom_meander_ids.empty());
    EXPECT_EQ(popup().bottom, "");
    EXPECT_FALSE(red(c));

    tool.meander_sum_window_ok({.title = "DLZ gesamt", .auto_top = "5,5", .manual_top = "1", .manual_bottom = "3",
                                 .display_top_mode = "auto", .display_bottom_mode = "manual"});
    EXPECT_EQ(popup().closed, 1);
    EXPECT_EQ(tool.canvas.text(tool.views.meander_sum(sum)->title), "DLZ gesamt");
    EXPECT_EQ(fields(), (std::vector<std::string>{"5,5", "3", "8,5", "64,7%", "35,3%"}));
    EXPECT_FALSE(tool.sums.active_meander_sum_id || tool.sums.active_meander_sum_popup);
    EXPECT_FALSE(red(a) || red(b));
    // Without the window, a press on a meander grabs it as usual.
    tool.on_canvas_button_press({.x = 200, .y = 180});
    ASSERT_TRUE(tool.ui.gesture);
    EXPECT_TRUE(tool.ui.gesture->drag<MeanderDrag>());
}

TEST_F(MeanderSums, DerivedFieldsAreUnclearWithoutTwoNumbersOrAPositiveTotal) {
    struct Case {
        std::string top, bottom;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"0", "0", {"0", "0", "unklar", "unklar", "unklar"}},
        {"-5", "2", {"-5", "2", "unklar", "unklar", "unklar"}},
        {"12 h", "3", {"12 h", "3", "unklar", "unklar", "unklar"}},  // a time and a bare number
        {"12 h", "30 min", {"12 h", "30 min", "45000\ns", "96,0%", "4,0%"}},
        {"1e999", "3", {"1e999", "3", "unklar", "unklar", "unklar"}},
        {"1234560", "7", {"1234560", "7", "1234567", "100,0%", "0,0%"}},
    };
    open();
    for (const Case& c : cases) {
        tool.meander_sum_window_display_changed(
            {.manual_top = c.top, .manual_bottom = c.bottom, .display_top_mode = "manual", .display_bottom_mode = "manual"});
        EXPECT_EQ(fields(), c.expected) << c.top;
    }
    // Typing in a manual entry previews at once while its mode is displayed.
    tool.meander_sum_window_manual_changed("4", "4");
    EXPECT_EQ(fields(), (std::vector<std::string>{"4", "4", "8", "50,0%", "50,0%"}));
}

TEST_F(MeanderSums, CancelRestoresValuesAndListsAsTheyWereAtOpening) {
    const int a = meander(100, "2"), b = meander(400, "4");
    open();
    click_meander(a);
    tool.meander_sum_window_ok(
        {.title = "DLZ-Meander Summen", .auto_top = record().auto_top_value, .display_top_mode = "auto"});
    ASSERT_EQ(field("left_top"), "2,0");

    open();
    click_meander(b);
    tool.meander_sum_window_manual_changed("9", "");
    EXPECT_EQ(field("left_top"), "6,0");
    tool.meander_sum_window_cancel();
    EXPECT_EQ(popups.back()->closed, 1);
    EXPECT_EQ(record().auto_top_meander_ids, (std::vector<int>{a}));
    EXPECT_EQ(record().auto_top_value, "2,0");
    EXPECT_EQ(record().manual_top_value, "");
    EXPECT_EQ(field("left_top"), "2,0");
    EXPECT_FALSE(red(a));
    // The title stays as it was; a later text change keeps list and value in line.
    EXPECT_EQ(tool.canvas.text(tool.views.meander_sum(sum)->title), "DLZ-Meander Summen");
    tool.set_shown_text(tool.editor.meander(a)->dict_meander_text, tool.views.meander(a)->text, "3");
    tool.refresh_meander_sum_auto_values_for_meander(a);
    EXPECT_EQ(field("left_top"), "3,0");
}

TEST_F(MeanderSums, DeletedAndChangedMeandersKeepSumsRightEvenWhileTheWindowIsOpen) {
    const int a = meander(100, "2"), b = meander(400, "Durchlaufzeit"), c = meander(700, "1.5");
    open();
    click_meander(b);
    EXPECT_EQ(record().auto_top_value, "");  // a text that is no number adds nothing
    click_meander(a);
    click_meander(c);
    EXPECT_EQ(popup().top, "3,5");
    // Deleting a picked meander updates the entry at once.
    tool.remove_meander_from_all_meander_sum_references(c);
    tool.canvas.delete_tag("meander_" + std::to_string(c));
    tool.editor.remove(ElementKind::Meander, c);
    EXPECT_EQ(record().auto_top_meander_ids, (std::vector<int>{b, a}));
    EXPECT_EQ(popup().top, "2,0");
    EXPECT_EQ(field("left_top"), "2,0");
    // A meander that vanished without notice is skipped by the recalculation.
    record().auto_top_meander_ids.push_back(99);
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    EXPECT_EQ(record().auto_top_value, "2,0");
    tool.meander_sum_window_cancel();
    // Cancel never brings the deleted meander back.
    EXPECT_TRUE(record().auto_top_meander_ids.empty());
    EXPECT_EQ(record().auto_top_value, "");
}

TEST_F(MeanderSums, OnlyOneWindowAndItNeverOutlivesItsSumBox) {
    const int other = tool.create_meander_sum(900, 600);
    const int a = meander(100, "2");
    open();
    click_meander(a);
    // Opening a second window cancels the first, which forgets its pick.
    tool.edit_text_field_meander_sum(other, 0, 0);
    EXPECT_EQ(popups.front()->closed, 1);
    EXPECT_TRUE(record().auto_top_meander_ids.empty());
    EXPECT_EQ(tool.sums.active_meander_sum_id, other);
    // Deleting an unrelated box leaves it open; deleting its own box closes it.
    tool.on_meander_sum_deleted(sum);
    EXPECT_EQ(popups.back()->closed, 0);
    tool.on_meander_sum_deleted(other);
    EXPECT_EQ(popups.back()->closed, 1);
    EXPECT_FALSE(tool.sums.active_meander_sum_id);
    // New and open cancel a window through the same path; with none open
    // nothing happens.
    tool.cancel_active_meander_sum_window();
    EXPECT_EQ(popups.back()->closed, 1);
    // Double click on a sum box opens the window for that box.
    tool.on_canvas_double_click({.x = 700, .y = 640, .x_root = 50, .y_root = 60});
    EXPECT_EQ(tool.sums.active_meander_sum_id, sum);
    EXPECT_EQ(opened_at.back(), std::make_pair(230.0, 60.0));
}

TEST_F(MeanderSums, TimesCountWithTheirUnitAndDaysMeetSecondsOnlyThroughTheBasis) {
    // A value stream's ladder: reaches in days above, process times in seconds below.
    const int w1 = meander(100, "3 Tage"), w2 = meander(350, "5 Tage"), w3 = meander(600, "1,5 Tg");
    const int p1 = meander(850, "40 s"), p2 = meander(1100, "95 s"), p3 = meander(1350, "70 Sek.");
    open();
    for (int id : {w1, w2, w3}) click_meander(id);
    tool.set_meander_sum_target_field("auto_bottom");
    for (int id : {p1, p2, p3}) click_meander(id);
    EXPECT_EQ(popup().top, "9,5 Tage");  // "5 Tage" is no longer left out
    EXPECT_EQ(popup().bottom, "205,0 s");
    // Days and seconds without a basis to convert them are not added.
    EXPECT_EQ(fields(), (std::vector<std::string>{"9,5 Tage", "205,0 s", "unklar", "unklar", "unklar"}));

    // With the basis a working day has 50,400 s: the total and shares in days.
    tool.meander_sum_window_ok({.title = "DLZ", .auto_top = "9,5 Tage", .auto_bottom = "205,0 s"});
    ASSERT_TRUE(set_metrics_basis(tool, MetricsBasis{9600, 20, 2, 25200}));
    EXPECT_EQ(fields(), (std::vector<std::string>{"9,5 Tage", "205,0 s", "9,50407\nTage", "100,0%", "0,0%"}));
    // Undo takes the basis and the converted sums back in one step.
    tool.undo();
    EXPECT_EQ(field("mid"), "unklar");
    tool.redo();
    EXPECT_EQ(field("mid"), "9,50407\nTage");
    ASSERT_TRUE(set_metrics_basis(tool, std::nullopt));
    EXPECT_EQ(field("mid"), "unklar");
    open();

    struct Case {
        std::vector<std::string> texts;
        std::string sum;
    };
    const Case cases[] = {
        {{"1.000", "500"}, "1500,0"},          // grouped digits are thousands
        {{"2 min", "1,5 min"}, "3,5 min"},     // one unit stays that unit
        {{"2 min", "30 s"}, "150,0 s"},        // otherwise seconds
        {{"1 Woche", "2 Tage"}, "7,0 Tage"},
        {{"3", "2 Tage"}, "unklar"},           // a bare number has no unit to add it in
        {{"2 h", "1 Tag"}, "unklar"},          // days with seconds need the basis
        {{"Durchlaufzeit", "2 Tage"}, "2,0 Tage"},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (std::size_t i = 0; i < c.texts.size(); ++i) ids.push_back(meander(100 + 250 * double(i), c.texts[i]));
        record().auto_top_meander_ids = ids;
        tool.recalculate_meander_sum_auto_value(sum, "auto_top");
        EXPECT_EQ(record().auto_top_value, c.sum) << c.texts[0] << " + " << c.texts[1];
    }
    // In one sum too, the basis converts: 1 day + 7,200 s of 50,400 s a day.
    tool.editor.set_metrics_basis(MetricsBasis{9600, 20, 2, 25200});
    refresh_all_meander_sums(tool);
    EXPECT_EQ(record().auto_top_value, "2,0 Tage");
    record().auto_top_meander_ids = {meander(100, "2 h"), meander(350, "1 Tag")};
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    EXPECT_EQ(record().auto_top_value, "1,1 Tage");
}
