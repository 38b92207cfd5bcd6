/*
 * Checks the document that a ValueStreamTool hands out, on a generated map the fixture builds anew
 * for each test. Two tests compare documents as serialised text: one after overwriting the text
 * items on the canvas, the other with a copy taken before the diagram is edited. The last test
 * reads the connectors directly and checks that each docked end's port reference fits the kind of
 * its owner.
 */
#include "document/Document.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;
using quom::bench::generate_map;

namespace {

struct DocumentModel : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    // Members initialise in the order they are declared, so platform has to stand before the tool
    // that is built from it.
    ValueStreamTool tool{platform};
    // The metadata is fixed, creation time included, so two texts from text_of differ only when
    // their documents do.
    DocumentMeta meta{.file_name = "karte.quom", .program_title = "T", .user_email = "a@b", .created_at = "x"};

    DocumentModel() {
        tool.canvas.set_viewport_size(1600, 1000);
        generate_map(tool, 200, 7);
    }
    std::string text_of(const Document& d) const { return diagram_to_text(to_json(d, meta)); }
};

}  // namespace

// The drawing only shows texts; a shortened or highlighted label on the
// drawing area must never end up in the file.
TEST_F(DocumentModel, SavedTextsComeFromTheElementsNotFromTheDrawing) {
    const std::string before = text_of(tool.document());
    int texts = 0;
    for (ItemId item : tool.canvas.find_all())
        if (tool.canvas.item(item)->kind == ItemKind::Text) {
            tool.canvas.set_text(item, "nur gezeigt");
            ++texts;
        }
    // Guards against a pass on a map with hardly any texts, where nothing would have been
    // overwritten.
    ASSERT_GT(texts, 200);
    EXPECT_EQ(text_of(tool.document()), before);
}

// A taken document is a value: later edits of the diagram do not reach it.
TEST_F(DocumentModel, ACopyStaysAsTakenWhileTheDiagramChanges) {
    const Document taken = tool.document();
    const std::string text = text_of(taken);
    EXPECT_TRUE(tool.document().same_content(taken));

    BoxData& box = *tool.editor.box(BoxId{tool.model.boxes.front().id});
    box.log_x += 20;
    MeanderData& meander = *tool.editor.meander(tool.model.meanders.front().dict_meander_id);
    tool.set_shown_text(meander.dict_meander_text, tool.views.meander(meander.dict_meander_id)->text, "12,5");
    // rhomb_delete takes no argument; the rhomb to delete is picked beforehand through the context
    // id.
    tool.ui.context_rhomb_id = ids_of(tool.model.rhombs).front();
    tool.rhomb_delete();

    EXPECT_EQ(text_of(taken), text);
    EXPECT_FALSE(tool.document().same_content(taken));
}

// Docked ends name their port by the owner's persistent id and index.
TEST_F(DocumentModel, DockedEndsNamePortsByPersistentIds) {
    const Document d = tool.document();
    int docked = 0;
    for (const ConnectorData& c : d.connectors)
        for (const ConnectorEnd* end : {&c.start, &c.end}) {
            if (!end->port) continue;
            ++docked;
            const PortRef& p = *end->port;
            EXPECT_GE(p.index, 0);
            switch (p.owner.kind) {
                case ElementKind::Box: {
                    EXPECT_LT(p.index, 4);
                    const bool known = std::any_of(d.boxes.begin(), d.boxes.end(),
                                                   [&](const BoxData& b) { return b.id == p.owner.id; });
                    EXPECT_TRUE(known);
                    // An end docked on a box holds the box's id twice, in the port and in the
                    // connector's own field, and the two must agree.
                    EXPECT_EQ(end == &c.start ? c.start_box_id : c.end_box_id, p.owner.id);
                    break;
                }
                case ElementKind::Connection:
                    EXPECT_LT(p.index, 2);
                    break;
                case ElementKind::Rhomb:
                    EXPECT_LT(p.index, 4);
                    break;
                default:
                    ADD_FAILURE() << "a port of an element kind without ports";
            }
        }
    // Free ends are skipped above, so without this count a map with no docked ends would pass
    // unchecked.
    EXPECT_GT(docked, 50);
}
