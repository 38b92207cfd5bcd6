/*
 * Checks the ways to work with elements without the mouse: placing a palette entry at the view
 * centre, stepping through the elements, and opening the dialog or context menu of the selected
 * one. The selection links these steps: inserting and stepping set it, and the dialog and menu
 * functions act on it. Dialogs and menus are replaced by hooks that record their calls, so the
 * tests can check which one was opened. Accessible names are checked as well.
 */
#include "session/Keyboard.h"
#include "session/Palette.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

// Lets the tests name a type instead of a button position. An unknown type gives -1, which the
// insertion function answers with an empty result.
int palette_index(const std::string& element_type) {
    const auto& b = palette_buttons();
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i].element_type == element_type) return static_cast<int>(i);
    return -1;
}

// A tool whose dialogs and menus only record what they were asked.
struct Keyboard : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::vector<std::string> dialogs;
    std::vector<std::tuple<std::string, double, double>> menus;
    // What the box dialog returns; empty stands for a cancelled dialog.
    std::optional<BoxFieldsDialogAnswer> box_answer;

    Keyboard() {
        tool.canvas.set_viewport_size(1000, 600);
        tool.hooks.ask_box_fields = [this](const BoxFieldsDialogRequest& r) {
            dialogs.push_back("box:" + r.title);
            // A test may supply a single text, which is copied to all the rows asked for: with
            // three rows, one "Montage" becomes three. The member itself is widened, so set it
            // anew before a dialog with another number of rows.
            if (box_answer && box_answer->texts.size() == 1) box_answer->texts.resize(r.rows.size(), box_answer->texts[0]);
            return box_answer;
        };
        tool.hooks.ask_text_dialog = [this](const TextDialogRequest& r) {
            dialogs.push_back("text:" + r.title);
            // An empty answer means cancelled, so this dialog is recorded but changes nothing.
            return std::optional<TextDialogAnswer>();
        };
        tool.hooks.ask_connection_labels = [this](const ConnectionLabelsRequest& r) {
            dialogs.push_back("labels:" + r.title);
            return std::optional<ConnectionLabelsAnswer>();
        };
        tool.hooks.popup_context_menu = [this](const std::string& name, double x, double y) {
            menus.emplace_back(name, x, y);
        };
    }
    std::optional<ElementKey> insert(const std::string& type) {
        return insert_palette_element_at_view_centre(tool, palette_index(type));
    }
};

}  // namespace

TEST_F(Keyboard, PaletteEntryPlacesItsElementAtTheViewCentreAsOneStepAndSelectsIt) {
    tool.canvas.xview_moveto(0.25);  // away from the world's corner
    // (500, 300) is the middle of the 1000 x 600 viewport. canvasx and canvasy add the scroll
    // offset, which the placement has to include as well.
    const double cx = tool.canvas.canvasx(500), cy = tool.canvas.canvasy(300);

    const auto box = insert("produktion");
    ASSERT_TRUE(box);
    ASSERT_EQ(box->kind, ElementKind::Box);
    const BoxData& rec = *tool.model.find_box(BoxId{static_cast<int>(box->key)});
    EXPECT_EQ(rec.type, "produktion");
    // As a click there: the top left corner on the grid point nearest the centre.
    EXPECT_DOUBLE_EQ(rec.log_x, std::nearbyint(cx / 20) * 20);
    EXPECT_DOUBLE_EQ(rec.log_y, std::nearbyint(cy / 20) * 20);
    EXPECT_EQ(keyboard_element(tool), box);
    EXPECT_FALSE(tool.ui.armed_element_type);
    EXPECT_FALSE(tool.ui.armed_element_button);

    // One step: undo takes the box away again.
    ASSERT_EQ(tool.history.undo_count(), 1u);
    // The count of 1 on a new tool shows that placing and selecting made a single history entry,
    // so one undo is enough.
    tool.undo();
    EXPECT_EQ(tool.model.boxes.size(), 0u);
}

TEST_F(Keyboard, EveryPaletteKindIsPlacedAndSelectedWithoutAPendingConnectorGesture) {
    struct Case {
        const char* type;
        ElementKind kind;
    };
    const Case cases[] = {{"raute_material", ElementKind::Rhomb},     {"pushmaterialconnector", ElementKind::Connection},
                          {"schrittmacher", ElementKind::Box},        {"rahmen", ElementKind::Frame},
                          {"swimlane", ElementKind::Swimlane},        {"meander_up", ElementKind::Meander},
                          {"meandersum", ElementKind::MeanderSum},    {"problem", ElementKind::Box}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto e = insert(c.type);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(keyboard_element(tool), e);
        // No mouse button is down here, so no release would come to finish a connector gesture. A
        // mode other than Idle would leave the tool waiting.
        EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
        EXPECT_FALSE(tool.connector_ui.pending_dot_press);
    }
    // The problem box came with its box connector; the box is what was selected.
    EXPECT_EQ(tool.model.find_box(BoxId{static_cast<int>(keyboard_element(tool)->key)})->type, "problem");
    // Just outside both ends of the palette: -1 and the button count. Both must be refused.
    EXPECT_FALSE(insert_palette_element_at_view_centre(tool, -1));
    EXPECT_FALSE(insert_palette_element_at_view_centre(tool, static_cast<int>(palette_buttons().size())));
}

TEST_F(Keyboard, TabWalksThroughEveryElementInFileOrderAndLeavesPastTheEnds) {
    const auto b1 = insert("produktion");
    const auto r = insert("raute_material");
    const auto b2 = insert("logistik");
    const auto f = insert("rahmen");
    // Each insert selects its element, so the selection is cleared to make the walk start at the
    // first one.
    tool.clear_selection();
    // Boxes first (in their order), then rhombs, ..., frames.
    const std::vector<ElementKey> order = {*b1, *b2, *r, *f};
    ASSERT_EQ(elements_in_file_order(tool), order);

    for (const ElementKey& want : order) EXPECT_EQ(select_next_element(tool, false), want);
    EXPECT_FALSE(select_next_element(tool, false));  // past the last: the focus moves on
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_EQ(select_next_element(tool, false), *b1);  // coming back starts at the first

    tool.clear_selection();
    // Backwards from an empty selection the walk starts at the last element, and it likewise ends
    // with an empty result past the first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) EXPECT_EQ(select_next_element(tool, true), *it);
    EXPECT_FALSE(select_next_element(tool, true));

    // The selection a click made counts as the place to go on from.
    tool.set_selection(tool.get_element_core_items(*main_item_of(tool, *r)));
    // The rhomb was selected through its canvas items, not by stepping. The walk must still find
    // its place: the frame comes after it, and one step back returns to it.
    EXPECT_EQ(select_next_element(tool, false), *f);
    EXPECT_EQ(select_next_element(tool, true), *r);

    ValueStreamTool empty_tool{platform};
    EXPECT_FALSE(select_next_element(empty_tool, false));
}

TEST_F(Keyboard, TabScrollsTheSelectedElementIntoView) {
    // Created first, so it is the first in order, and far outside the 1000 x 600 view. Selecting
    // it has to scroll in both directions.
    tool.create_box("produktion", 3000, 2000);
    tool.create_box("produktion", 100, 100);
    ASSERT_EQ(select_next_element(tool, false)->kind, ElementKind::Box);
    const Rect box = *element_canvas_box(tool, *keyboard_element(tool));
    const Canvas& c = tool.canvas;
    EXPECT_GE(box.x1, c.view_x());
    EXPECT_LE(box.x2, c.view_x() + c.viewport_width());
    // Taller than the view: its top is shown.
    ASSERT_GT(box.height(), c.viewport_height());
    // A box taller than the view cannot fit, so its upper edge has to lie within the top 40 units
    // of the view.
    EXPECT_GE(box.y1, c.view_y());
    EXPECT_LE(box.y1, c.view_y() + 40);
}

TEST_F(Keyboard, EnterOpensTheSelectedElementsDialogAndItsAnswerIsOneStep) {
    EXPECT_FALSE(open_dialog_of_selection(tool, 10, 10));  // nothing selected
    EXPECT_TRUE(dialogs.empty());

    const auto box = insert("produktion");
    // Counted after the insert, which is a step of its own, so that the difference below belongs
    // to the dialog alone.
    const std::size_t steps = tool.history.undo_count();
    box_answer = BoxFieldsDialogAnswer{{"Montage"}, std::nullopt};
    ASSERT_TRUE(open_dialog_of_selection(tool, 10, 10));
    ASSERT_EQ(dialogs.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the title
    // entry begins with "box:".
    EXPECT_EQ(dialogs[0].rfind("box:", 0), 0u);
    EXPECT_EQ(tool.history.undo_count(), steps + 1);
    EXPECT_EQ(element_accessible_name(tool, *box), "Produktion: Montage");

    // Each kind opens the dialog its double click opens.
    insert("raute_material");
    insert("pullinfoconnector");
    insert("rahmen");
    dialogs.clear();
    for (const ElementKey& e : elements_in_file_order(tool)) {
        select_element(tool, e);
        open_dialog_of_selection(tool, 0, 0);
    }
    // One entry per element, in file order: box, rhomb, connection, frame. The rhomb and the frame
    // share the text dialog, while the connection asks for its labels.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].rfind("box:", 0), 0u);
    EXPECT_EQ(dialogs[1].rfind("text:", 0), 0u);
    EXPECT_EQ(dialogs[2].rfind("labels:", 0), 0u);
    EXPECT_EQ(dialogs[3].rfind("text:", 0), 0u);
}

TEST_F(Keyboard, MenuKeyOpensTheSelectedElementsContextMenuAtTheGivenPoint) {
    EXPECT_FALSE(open_context_menu_of_selection(tool, 1, 2));
    EXPECT_TRUE(menus.empty());
    // The menu depends on the type and not just the kind of element: produktion and engpass each
    // have their own.
    const struct {
        const char* type;
        const char* menu;
    } cases[] = {{"produktion", "box_menu"},    {"engpass", "circlebox_menu"},   {"raute_information", "rhomb_menu"},
                 {"boxconnector", "conn_menu"}, {"rahmen", "frame_menu"},        {"swimlane", "swimlane_menu"},
                 {"meander_down", "meander_menu"}, {"meandersum", "meander_sum_menu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto e = insert(c.type);
        ASSERT_TRUE(e);
        EXPECT_EQ(open_context_menu_of_selection(tool, 300, 200), c.menu);
        ASSERT_FALSE(menus.empty());
        // The point must reach the hook unchanged, as the caller decides where the menu opens.
        EXPECT_EQ(menus.back(), std::make_tuple(std::string(c.menu), 300.0, 200.0));
        // The menu's commands act on this element.
        EXPECT_EQ(tool.context_element(), e);
    }
}

TEST_F(Keyboard, AccessibleNamesGiveTheKindAndTheMainText) {
    const auto box = insert("kundelieferant");
    EXPECT_EQ(element_accessible_name(tool, *box), "Kunde/Lieferant");  // "???" is no text
    const auto flow = insert("pushmaterialconnector");
    EXPECT_EQ(element_accessible_name(tool, *flow), "Push-Materialfluss"  /* a hint is no text */);
    const auto arc = insert("meander_down");
    // Compared by prefix, so the name may go on with more text after the kind.
    EXPECT_EQ(element_accessible_name(tool, *arc).rfind("DLZ-Meanderbogen unten", 0), 0u);
    const auto frame = insert("rahmen");
    // The title is set directly in the record, without a dialog, so the name has to be built from
    // the current data at each call.
    tool.editor.frame(FrameId{static_cast<int>(frame->key)})->title = "Werk 1";
    EXPECT_EQ(element_accessible_name(tool, *frame), "Rahmen: Werk 1");
}
