// Every way through the prompts of open, new and close: the diagram, its file
// name and the header label go away only when nothing unsaved is lost.
#include "session/Recovery.h"
#include "session/SavePrompt.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quom;

namespace {

enum class Command { Open, New, Close };
// Says how the save dialog ends; None means that no save dialog may appear at all.
enum class Save { None, Done, Cancelled, Failed };
// The same for the open dialog. Refused means that a file is chosen but the tool will not load it.
enum class Pick { None, Chosen, Cancelled, Refused };
// What the drawing area holds afterwards.
enum class Diagram { Kept, Loaded, Empty };
// Which name the header shows afterwards.
enum class Name { Before, Saved, Loaded, Default };

// One row of the table. The first four members script the run, and the last three say what must be
// true after it. The members save and pick do both: they fill the queue of dialog answers and give
// the number of dialogs expected.
struct Case {
    Command command;
    Answer answer;
    Save save;
    Pick pick;
    Diagram diagram;
    Name name;
    bool window_closed;
};

const char* command_name(Command c) { return c == Command::Open ? "open" : c == Command::New ? "new" : "close"; }

// Names the failing row in the test output. The arrays are indexed by the enum values, so their
// order must follow the order of the enumerators; a new enumerator needs a new entry here.
std::string describe(const Case& c) {
    const char* answers[] = {"Ja", "Nein", "Abbrechen"};
    const char* saves[] = {"-", "done", "cancelled", "failed"};
    const char* picks[] = {"-", "chosen", "cancelled", "refused"};
    return std::string(command_name(c.command)) + " " + answers[int(c.answer)] + " save:" + saves[int(c.save)] +
           " file:" + picks[int(c.pick)];
}

}  // namespace

TEST(FilePrompts, OpenNewAndCloseLoseNothingOnAnyPath) {
    using enum Command;
    const Answer Ja = Answer::Yes, Nein = Answer::No, Abbrechen = Answer::Cancel;
    // The rows follow the path of the prompts. Cancelling the question, or a save that is
    // cancelled or fails, ends the command, so such a row has no open dialog. Only Open goes on to
    // choose a file, which gives it nine rows, while New and Close have five each, 19 in all.
    const Case cases[] = {
        {Open, Abbrechen, Save::None, Pick::None, Diagram::Kept, Name::Before, false},
        {Open, Ja, Save::Cancelled, Pick::None, Diagram::Kept, Name::Before, false},
        {Open, Ja, Save::Failed, Pick::None, Diagram::Kept, Name::Before, false},
        {Open, Ja, Save::Done, Pick::Chosen, Diagram::Loaded, Name::Loaded, false},
        {Open, Ja, Save::Done, Pick::Cancelled, Diagram::Kept, Name::Saved, false},
        {Open, Ja, Save::Done, Pick::Refused, Diagram::Kept, Name::Saved, false},
        {Open, Nein, Save::None, Pick::Chosen, Diagram::Loaded, Name::Loaded, false},
        {Open, Nein, Save::None, Pick::Cancelled, Diagram::Kept, Name::Before, false},
        {Open, Nein, Save::None, Pick::Refused, Diagram::Kept, Name::Before, false},
        {New, Abbrechen, Save::None, Pick::None, Diagram::Kept, Name::Before, false},
        {New, Ja, Save::Cancelled, Pick::None, Diagram::Kept, Name::Before, false},
        {New, Ja, Save::Failed, Pick::None, Diagram::Kept, Name::Before, false},
        {New, Ja, Save::Done, Pick::None, Diagram::Empty, Name::Default, false},
        {New, Nein, Save::None, Pick::None, Diagram::Empty, Name::Default, false},
        {Close, Abbrechen, Save::None, Pick::None, Diagram::Kept, Name::Before, false},
        {Close, Ja, Save::Cancelled, Pick::None, Diagram::Kept, Name::Before, false},
        {Close, Ja, Save::Failed, Pick::None, Diagram::Kept, Name::Before, false},
        {Close, Ja, Save::Done, Pick::None, Diagram::Kept, Name::Saved, true},
        {Close, Nein, Save::None, Pick::None, Diagram::Kept, Name::Before, true},
    };
    const std::string loaded = test::fixture_path("persistence/version2_with_rhombs.quom");
    // A file the tool refuses to open, which must leave the old diagram in place even after the
    // question was answered.
    const std::string refused = test::fixture_path("persistence/version_99.quom");

    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        test::TempAppData appdata;
        ScriptedPlatform platform;
        // Everything is built anew for each row, so answers, counts and diagram never leak from
        // one row to the next.
        ValueStreamTool tool(platform);
        tool.canvas.set_viewport_size(1600, 1000);
        bool closed = false;
        // The hook only records the call. The tool lives on, so the diagram can still be inspected
        // after a close.
        tool.hooks.destroy_window = [&] { closed = true; };
        const BoxId box = test::add_box(tool, "produktion", 100, 100);
        // Untitled, so that "Ja" asks for a name (a named diagram is saved
        // in place: NamedDiagramIsSavedInPlace...).
        const std::string before = "unbenannt.quom";
        tool.set_current_filename(before);
        const std::string saved = appdata.file("gesichert.quom");

        platform.answers = {c.answer};
        // The dialogs take their answers from one queue in order. The save dialog comes before the
        // open dialog, so its answer has to be pushed first.
        if (c.save == Save::Done) platform.file_answers.push_back(saved);
        if (c.save == Save::Cancelled) platform.file_answers.push_back("");
        // The folder in this path is never created, so writing the file fails although a name was
        // chosen.
        if (c.save == Save::Failed) platform.file_answers.push_back(appdata.file("fehlt/gesichert.quom"));
        if (c.pick == Pick::Chosen) platform.file_answers.push_back(loaded);
        if (c.pick == Pick::Cancelled) platform.file_answers.push_back("");
        if (c.pick == Pick::Refused) platform.file_answers.push_back(refused);

        switch (c.command) {
        case Open: tool.open_file(); break;
        case New: tool.new_valuestream(); break;
        case Close: tool.on_close(); break;
        }

        // An answer left in the queue means that the command ended too early. The counts below
        // catch the opposite, a dialog that came without being expected.
        EXPECT_TRUE(platform.file_answers.empty()) << "a dialog that should have come did not";
        EXPECT_EQ(platform.count("save"), c.save == Save::None ? 0 : 1);
        EXPECT_EQ(platform.count("open"), c.pick == Pick::None ? 0 : 1);
        EXPECT_EQ(closed, c.window_closed);
        // Checked for the failed save alone, as a refused file brings a message of its own.
        if (c.save == Save::Failed) {
            EXPECT_EQ(platform.count("error"), 1);
        }
        if (c.save == Save::Done) {
            EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
        }

        switch (c.diagram) {
        case Diagram::Kept:
            ASSERT_EQ(tool.model.boxes.size(), 1u);
            // Stops the test here if the box is gone, since the next line reads through the
            // pointer.
            ASSERT_NE(tool.model.find_box(box), nullptr);
            EXPECT_EQ(tool.model.find_box(box)->type, "produktion");
            // The drawing is checked as well as the model, because a half-finished load or clear
            // could change one and not the other.
            EXPECT_TRUE(tool.canvas.exists(test::rect_of(tool, box)));
            break;
        case Diagram::Loaded:
            ASSERT_FALSE(tool.model.boxes.empty());
            // The id of the box drawn before must no longer be found, so the file replaced the
            // diagram and was not added to it.
            EXPECT_EQ(tool.model.find_box(box), nullptr);
            EXPECT_EQ(tool.reg.next_box_id, 5);  // the fixture's boxes, not the one drawn here
            break;
        case Diagram::Empty:
            EXPECT_TRUE(tool.model.boxes.empty());
            // Looks for items by tag, since the box's own view is gone together with the box.
            EXPECT_TRUE(tool.canvas.find_withtag("box").empty());
            break;
        }
        const std::string expected_name = c.name == Name::Before  ? before
                                          : c.name == Name::Saved ? saved
                                          : c.name == Name::Loaded ? loaded
                                                                   : std::string("unbenannt.quom");
        EXPECT_EQ(tool.shell.current_filename, expected_name);
        // Cuts the folders off. A name without a slash gives npos, and npos plus 1 wraps to 0, so
        // "unbenannt.quom" stays whole.
        const std::string label = expected_name.substr(expected_name.find_last_of('/') + 1);
        EXPECT_EQ(tool.shell.label_file, label);
    }
}

// With the unsaved mark known: no question while it is off, and "Ja" on a
// diagram with a file name writes that file without the save dialog.
TEST(FilePrompts, AskOnlyWithTheUnsavedMarkAndSaveANamedDiagramInPlace) {
    using enum Command;
    // Three commands with the mark on and off make six runs.
    for (Command command : {Open, New, Close})
        for (bool unsaved : {false, true}) {
            SCOPED_TRACE(std::string(command_name(command)) + (unsaved ? " unsaved" : " saved"));
            test::TempAppData appdata;
            ScriptedPlatform platform;
            ValueStreamTool tool(platform);
            tool.canvas.set_viewport_size(1600, 1000);
            bool closed = false;
            tool.hooks.destroy_window = [&] { closed = true; };
            // Replaces the source of the mark, so the run does not depend on how changes are
            // noticed.
            tool.hooks.has_unsaved_changes = [&] { return unsaved; };
            test::add_box(tool, "produktion", 100, 100);
            // The file does not exist yet. Finding it afterwards therefore proves that the command
            // saved.
            const std::string named = appdata.file("werk.quom");
            tool.set_current_filename(named);
            // Stays in the queue when no question comes, which is what the check on the remaining
            // answers uses.
            platform.answers = {Answer::Yes};
            // Only Open takes this answer; New and Close leave it unused.
            platform.file_answers = {""};  // the open dialog, cancelled

            switch (command) {
            case Open: tool.open_file(); break;
            case New: tool.new_valuestream(); break;
            case Close: tool.on_close(); break;
            }
            // The commands ask through different prompts, so the three kinds are added up: the sum
            // must be 1 with the mark and 0 without it.
            const int asked = platform.count("close") + platform.count("open_prompt") + platform.count("question");
            EXPECT_EQ(asked, unsaved ? 1 : 0);
            EXPECT_EQ(platform.answers.empty(), unsaved);
            EXPECT_EQ(platform.count("save"), 0);  // never "Speichern unter"
            // With the mark on, "Ja" has written the file in place. With it off, nothing may be
            // written.
            EXPECT_EQ(QFile::exists(QString::fromStdString(named)), unsaved);
            // The command went on either way.
            EXPECT_EQ(platform.count("open"), command == Open ? 1 : 0);
            EXPECT_EQ(closed, command == Close);
            // Only New empties the diagram; the cancelled open dialog and the close leave the box
            // there.
            EXPECT_EQ(tool.model.boxes.empty(), command == New);
        }
}

// The real mark: a change sets it, a save takes it away, and the prompt follows.
TEST(FilePrompts, TheRecoveryMarkDecidesWhetherCloseAsks) {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    tool.canvas.set_viewport_size(1600, 1000);
    Recovery recovery(tool, appdata.file("Wiederherstellung"), "ich", 30);
    std::int64_t now = 0;
    // Each query first moves the clock on by 1000 and lets the recovery tick, so the mark reflects
    // the diagram at the moment of the question. No real time has to pass.
    tool.hooks.has_unsaved_changes = [&] {
        recovery.tick(now += 1000);
        return recovery.unsaved();
    };
    int closes = 0;
    tool.hooks.destroy_window = [&] { ++closes; };

    EXPECT_TRUE(tool.on_close());  // nothing drawn yet: nothing to lose
    EXPECT_EQ(platform.count("close"), 0);

    test::add_box(tool, "produktion", 100, 100);
    // The new box has set the mark, so closing now asks, and this answer must keep the window
    // open.
    platform.answers = {Answer::Cancel};
    EXPECT_FALSE(tool.on_close());
    EXPECT_EQ(platform.count("close"), 1);

    const std::string named = appdata.file("werk.quom");
    // The diagram has no file yet, so save_state asks for a name and takes this one.
    platform.file_answers = {named};
    tool.save_state();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(named)));
    EXPECT_TRUE(tool.on_close());  // right after a save: no question
    // Still the one question from before the save.
    EXPECT_EQ(platform.count("close"), 1);
    // Two closes went through, the one on the empty diagram and the one after the save; the
    // cancelled one did not reach the hook.
    EXPECT_EQ(closes, 2);
}
