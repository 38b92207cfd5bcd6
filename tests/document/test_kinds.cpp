#include "document/Document.h"
#include "document/Kinds.h"
#include "view/BoxTypes.h"

#include <gtest/gtest.h>

#include <set>

using namespace quom;

// Every box type the palette offers is a kind of its own, and its shape
// agrees with the table the drawing uses: a type missing from the
// classification would fall back to Unknown and lose its behaviour
// (notes without box connector, markers without fixation).
TEST(Kinds, EveryPaletteBoxTypeIsItsOwnKindAndAgreesWithItsShape) {
    std::set<BoxKind> seen;
    for (const BoxTypeInfo& t : box_types()) {
        SCOPED_TRACE(t.key);
        const BoxKind k = box_kind(t.key);
        EXPECT_NE(k, BoxKind::Unknown);
        EXPECT_TRUE(seen.insert(k).second);
        EXPECT_EQ(is_circlebox(k), t.width == 0);
    }
    EXPECT_EQ(seen.size(), 15u);
}

TEST(Kinds, FileStringsMapToTheirKindsAndAnythingElseToNone) {
    struct BoxCase {
        const char* type;
        BoxKind kind;
        bool marker, note, process;
    };
    const BoxCase boxes[] = {
        {"produktion", BoxKind::Production, false, false, true},
        {"logistik", BoxKind::Logistics, false, false, true},
        {"info", BoxKind::Information, false, false, false},
        {"problem", BoxKind::Problem, false, true, false},
        {"hinweis", BoxKind::Hint, false, true, false},
        {"ueberschrift", BoxKind::Headline, false, false, false},
        {"knotenpunkt", BoxKind::Node, false, false, false},
        {"engpass", BoxKind::Bottleneck, true, false, false},
        {"prioritaet", BoxKind::Priority, true, false, false},
        {"Produktion", BoxKind::Unknown, false, false, false},  // keys are exact
        {"", BoxKind::Unknown, false, false, false},
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(box_kind(c.type), c.kind);
        EXPECT_EQ(is_marker(c.kind), c.marker);
        EXPECT_EQ(is_note(c.kind), c.note);
        EXPECT_EQ(is_process(c.kind), c.process);
    }

    struct ConnectorCase {
        const char* type;
        ConnectorKind kind;
        bool material, flow;
    };
    const ConnectorCase connectors[] = {
        {"pushmaterialconnector", ConnectorKind::PushMaterial, true, true},
        {"pullmaterialconnector", ConnectorKind::PullMaterial, true, true},
        {"pushinfoconnector", ConnectorKind::PushInfo, false, true},
        {"pullinfoconnector", ConnectorKind::PullInfo, false, true},
        {"boxconnector", ConnectorKind::BoxConnector, false, false},
        {"connector", ConnectorKind::Unknown, false, false},
    };
    for (const ConnectorCase& c : connectors) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(connector_kind(c.type), c.kind);
        EXPECT_EQ(is_material_flow(c.kind), c.material);
        EXPECT_EQ(is_flow(c.kind), c.flow);
    }

    EXPECT_EQ(rhomb_kind("raute_material"), RhombKind::Material);
    EXPECT_EQ(rhomb_kind("raute_information"), RhombKind::Information);
    EXPECT_EQ(rhomb_kind("raute"), RhombKind::Unknown);
    EXPECT_EQ(meander_kind("meander_up"), MeanderKind::Up);
    EXPECT_EQ(meander_kind("meander_down"), MeanderKind::Down);
    EXPECT_EQ(meander_kind("meander"), MeanderKind::Unknown);
}

// The enums that go back into files and tags give the strings they came from.
TEST(Kinds, NamesWrittenBackAreTheNamesRead) {
    for (const FixationTarget t : {FixationTarget::Box, FixationTarget::Rhomb, FixationTarget::Connection})
        EXPECT_EQ(fixation_target(std::string(fixation_target_name(t))), t);
    EXPECT_EQ(fixation_target(std::optional<std::string>{}), FixationTarget::None);
    EXPECT_EQ(fixation_target(std::string("frame")), FixationTarget::None);  // a kind without points

    for (const ConnectorSide s : {ConnectorSide::Start, ConnectorSide::End})
        EXPECT_EQ(connector_side(connector_side_name(s)), s);
    EXPECT_EQ(connector_side("middle"), std::nullopt);

    EXPECT_EQ(sum_display("manual"), SumDisplay::Manual);
    EXPECT_EQ(sum_display("auto"), SumDisplay::Auto);
    EXPECT_EQ(sum_display(""), SumDisplay::Auto);  // older files leave it empty
    EXPECT_STREQ(sum_display_name(SumDisplay::Manual), "manual");

    // Each of a sum box's five fields is a place of its own.
    std::set<SumField> fields;
    for (const char* name : MEANDER_SUM_FIELD_NAMES) {
        ASSERT_TRUE(sum_field(name)) << name;
        fields.insert(*sum_field(name));
    }
    EXPECT_EQ(fields.size(), 5u);
    EXPECT_EQ(sum_field("top"), std::nullopt);
}
