// "Werte übernehmen": the stream's figures written into the information box,
// typed values replaced only after a question.
#include "session/TakeOverFigures.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

// Loads a worked example with an information box into the tool. Boxes are added to ex before
// load(), which hands the document over as JSON; later changes to ex do not reach the tool.
struct TakeOver : ::testing::Test {
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    test::WorkedExample ex;
    int info = 0;

    void load(std::initializer_list<std::pair<const char*, std::string>> info_fields) {
        // Added before the shift, so the box placed at (400, 900) ends up at (800, 1300) with the
        // rest of the drawing.
        info = ex.b.box("info", 400, 900, info_fields);
        for (BoxData& b : ex.b.doc.boxes) b.log_x += 400, b.log_y += 400;
        for (RhombData& r : ex.b.doc.rhombs) r.dict_rhomb_log_x += 400, r.dict_rhomb_log_y += 400;
        tool.build_main_area();
        // A failed ASSERT leaves only load(), not the test that called it.
        ASSERT_TRUE(tool.load_state(to_json(ex.b.doc, {})));
        // Starts the history at zero, so the tests can count exactly the steps that taking over
        // adds.
        tool.reset_history();
    }
    // The four fields as the box holds them, "" where a field has no text.
    std::vector<std::string> fields(int box_id) {
        // Reads the tool's current document rather than ex. An unknown id gives an empty list,
        // which cannot equal the four expected texts.
        const Document d = tool.document();
        std::vector<std::string> out;
        for (const BoxData& b : d.boxes)
            if (b.id == box_id)
                for (const TakenOverField& f : TAKEN_OVER_FIELDS) {
                    const std::string* v = b.field_values.get(f.field_id);
                    out.push_back(v ? *v : "");
                }
        return out;
    }
};

// In the order of TAKEN_OVER_FIELDS; index 1 is "Summe Prozesszeiten".
const std::vector<std::string> COMPUTED{"4", "205 s", "9,5 Tage", "9,504 Tage"};

}  // namespace

TEST_F(TakeOver, EmptyFieldsAreFilledAsOneStepWithoutAQuestion) {
    load({{"summe_prozesszeiten", "???"}, {"einheit_aller_zeitangaben", "Sekunden"}});
    const std::vector<std::string> before = fields(info);
    ASSERT_EQ(take_over_figures(tool), info);
    EXPECT_EQ(fields(info), COMPUTED);
    EXPECT_EQ(platform.count("yesno"), 0);
    // Four fields change but one step is recorded, so a single undo brings all of them back.
    EXPECT_EQ(tool.history.undo_count(), 1u);
    EXPECT_EQ(tool.undo_menu_text(), "Rückgängig: Werte übernehmen");
    tool.undo();
    EXPECT_EQ(fields(info), before);
    tool.redo();
    EXPECT_EQ(fields(info), COMPUTED);
    // Again with nothing to change: no question, no step.
    take_over_figures(tool);
    EXPECT_EQ(platform.count("yesno"), 0);
    EXPECT_EQ(tool.history.undo_count(), 1u);
}

TEST_F(TakeOver, ATypedValueIsReplacedOnlyWhenTheUserSaysSo) {
    // "200 s" differs from the computed "205 s" and calls for a question; "4" equals the computed
    // value and does not.
    load({{"summe_prozesszeiten", "200 s"}, {"summe_aller_mitarbeiter", "4"}});
    struct Case {
        bool yes;
        std::vector<std::string> after;
    };
    // "No" protects the typed value alone: the two empty fields are filled either way, so both
    // rounds record a step.
    for (const Case& c : {Case{false, {"4", "200 s", "9,5 Tage", "9,504 Tage"}}, Case{true, COMPUTED}}) {
        SCOPED_TRACE(c.yes);
        // The answer must be queued before the call, which asks the question while it runs.
        platform.yes_no_answers.push_back(c.yes);
        take_over_figures(tool);
        ASSERT_NE(platform.last("yesno"), nullptr);
        EXPECT_EQ(platform.last("yesno")->title, "Werte übernehmen");
        // The question names the typed value beside the computed one; an
        // equal value is no question.
        EXPECT_NE(platform.last("yesno")->text.find("„Summe Prozesszeiten“: 200 s (berechnet: 205 s)"),
                  std::string::npos);
        EXPECT_EQ(platform.last("yesno")->text.find("Summe aller Mitarbeiter"), std::string::npos);
        EXPECT_EQ(fields(info), c.after);
        // Brings "200 s" back, so that the second round meets the same conflict as the first.
        tool.undo();
    }
    EXPECT_EQ(fields(info)[1], "200 s");
}

TEST_F(TakeOver, TheSelectedInformationBoxOrTheFirstAndNoneWithoutOne) {
    // Added ahead of the box that load() adds, so it comes first in the document and is the one
    // used when nothing is selected.
    const int first = ex.b.box("info", 1400, 900);
    load({});
    tool.set_selection(tool.get_element_core_items(tool.views.box(BoxId{info})->rect));
    EXPECT_EQ(take_over_figures(tool), info);
    EXPECT_EQ(fields(info), COMPUTED);
    EXPECT_EQ(fields(first), (std::vector<std::string>{"???", "???", "???", "???"}));
    tool.set_selection({});
    EXPECT_EQ(take_over_figures(tool), first);
    EXPECT_EQ(fields(first), COMPUTED);

    tool.load_state(to_json(test::WorkedExample().b.doc, {}));
    tool.reset_history();
    // Without an information box the result is empty, a notice appears and the history stays
    // untouched.
    EXPECT_FALSE(take_over_figures(tool));
    EXPECT_EQ(platform.last("info")->title, "Hinweis");
    EXPECT_EQ(tool.history.undo_count(), 0u);
}
