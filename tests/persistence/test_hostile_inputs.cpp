// What a user can hand the open command that is no diagram file: devices,
// pipes, sockets, folders, endless streams, fixations that point at nothing.
#include "view/BoxTypes.h"
#include "persistence/FileFormat.h"
#include "session/Recovery.h"
#include "platform/ReadFile.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quom;

namespace {

// Gives an empty text when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
std::string read_text(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Replaces the whole content, since opening for writing alone truncates the file. A failed
// assertion leaves only this helper; the calling test is marked as failed but runs on.
void write_text(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A socket file that lives as long as the object.
struct SocketFile {
    // -1 means there is no bound socket, which the test checks before it uses the path.
    int fd = -1;
    explicit SocketFile(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Cuts a path that is too long for the address and still ends it with a zero byte.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        // Binding is what creates the file. Nothing listens on it, as the tests need only its
        // kind.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            // Keeps the destructor from closing the same descriptor a second time.
            fd = -1;
        }
    }
    ~SocketFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The platform is declared before the tool that refers to it, so it is built first and destroyed
// last.
struct Hostile : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Hostile() { tool.canvas.set_viewport_size(1600, 1000); }

    // Runs the open with a bound: an open still waiting after a second is
    // ended by writing into the pipe, so the test fails instead of hanging
    // the suite. The open itself stays on this thread, as in the program.
    bool open_within_a_second(const std::string& path, bool through_dialog) {
        // Tells the watchdog that the open has returned.
        std::promise<void> done;
        // Takes the path by reference, which holds because the thread is joined before this
        // function returns.
        std::thread watchdog([&path, finished = done.get_future()] {
            if (finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return;
            ADD_FAILURE() << "the open of " << path << " waited";
            // A reader stuck on a pipe is released once a writer opens it, and the byte written
            // below ends a read that waits for data. O_NONBLOCK keeps the watchdog from getting
            // stuck itself: with no reader on the pipe, the open fails at once.
            const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) {
                [[maybe_unused]] const auto n = ::write(w, "x", 1);
                ::close(w);
            }
        });
        bool opened;
        if (through_dialog) {
            platform.answers.push_back(Answer::No);  // the save prompt before opening
            platform.file_answers.push_back(path);
            tool.open_file();
            // Judged by the file name, which changes only when the file was taken over; a refused
            // one leaves the old name.
            opened = tool.shell.current_filename == path;
        } else {
            opened = tool.open_path(path);
        }
        // Must come before the join. Otherwise the watchdog would wait out its second and report a
        // failure for an open that had long returned.
        done.set_value();
        watchdog.join();
        return opened;
    }
};

}  // namespace

TEST_F(Hostile, DevicesPipesSocketsAndFoldersAreRefusedAtOnceNamingWhatTheyAre) {
    test::add_box(tool, "produktion", 100, 100);
    tool.set_current_filename(appdata.file("vorher.quom"));
    tool.search.search_text_var = "Produktion";
    tool.start_text_search();
    ASSERT_TRUE(tool.search.search_highlight_active);
    // Kept to compare later: the original colours must survive each refusal, or ending the search
    // could not restore them.
    const auto fills = tool.search.search_highlight_original_fills;
    const std::size_t items = tool.canvas.size();

    const std::string fifo = appdata.file("pipe.quom");
    // Nobody writes to this pipe, so opening it for reading in the ordinary blocking way would
    // wait without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = appdata.file("socket.quom");
    // Has to stay in scope through the loop, since its destructor closes the socket.
    const SocketFile socket(socket_path);
    ASSERT_GE(socket.fd, 0);
    const std::string folder = appdata.file("ordner.quom");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string link = appdata.file("null.quom");
    // The name looks like a diagram file but leads to a device, so the check has to look at the
    // target and not at the link.
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);

    struct Case {
        std::string path;
        const char* said;
    };
    const Case cases[] = {
        {"/dev/zero", "Das ist ein Gerät, keine Datei."},
        {"/dev/urandom", "Das ist ein Gerät, keine Datei."},
        {link, "Das ist ein Gerät, keine Datei."},
        {fifo, "Das ist eine benannte Pipe (FIFO), keine Datei."},
        {socket_path, "Das ist ein Socket, keine Datei."},
        {folder, "Das ist ein Ordner, keine Datei."},
    };
    // Both ways in must refuse: the dialog with its save prompt, and the direct open by path.
    for (bool through_dialog : {true, false}) {
        for (const Case& c : cases) {
            // Forgets earlier messages, so the error found below belongs to this case.
            platform.shown.clear();
            EXPECT_FALSE(open_within_a_second(c.path, through_dialog)) << c.path;
            // Stops here if no error was shown, as the next line reads through the pointer.
            ASSERT_NE(platform.last("error"), nullptr) << c.path;
            // Looks for the sentence as a part of the message, so the text around it may differ.
            EXPECT_NE(platform.last("error")->text.find(c.said), std::string::npos) << platform.last("error")->text;
            // The open diagram stays exactly as it was, its search highlight too.
            EXPECT_EQ(tool.model.boxes.size(), 1u);
            EXPECT_EQ(tool.canvas.size(), items);
            EXPECT_EQ(tool.shell.current_filename, appdata.file("vorher.quom"));
            EXPECT_TRUE(tool.search.search_highlight_active);
            EXPECT_EQ(tool.search.search_highlight_original_fills, fills);
        }
    }
}

TEST_F(Hostile, ARefusedFileKeepsTheSearchHighlightAndAnOpenedOneEndsIt) {
    test::add_box(tool, "produktion", 100, 100);
    tool.search.search_text_var = "Produktion";
    tool.start_text_search();
    ASSERT_TRUE(tool.search.search_highlight_active);
    // The refusal must come before anything of the open diagram is touched, so the highlight and
    // its saved colours are still there.
    EXPECT_FALSE(tool.open_path(test::fixture_path("persistence/version_99.quom")));
    EXPECT_TRUE(tool.search.search_highlight_active);
    EXPECT_FALSE(tool.search.search_highlight_original_fills.empty());

    const std::string good = appdata.file("gut.quom");
    platform.file_answers.push_back(good);
    ASSERT_TRUE(tool.save_state_as());
    ASSERT_TRUE(tool.open_path(good));
    // A diagram that was opened brings new canvas items, so the colours remembered for the old
    // ones must go with the highlight.
    EXPECT_FALSE(tool.search.search_highlight_active);
    EXPECT_TRUE(tool.search.search_highlight_original_fills.empty());
}

TEST(ReadBounded, ASourceWithoutSizeThatNeverEndsStopsAtTheBound) {
    std::size_t given = 0;
    // Fills whatever buffer it is offered and adds up the sizes, so the total shows how much the
    // reader asked for.
    const ByteSource endless = [&](char* buffer, std::size_t size) {
        std::memset(buffer, '{', size);
        given += size;
        return static_cast<long long>(size);
    };
    std::string out;
    // 3145733 bytes. The odd 5 makes the bound no multiple of a usual buffer size, so the last
    // request has to be shortened to fit.
    const std::size_t bound = 3 * 1024 * 1024 + 5;
    const std::optional<std::string> reason = read_bounded(endless, bound, out);
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("zu groß"), std::string::npos);
    // A refused read hands nothing back, not even the part that was read up to the bound.
    EXPECT_TRUE(out.empty());
    // One byte past the bound is needed to tell a source that is too long from one that ends
    // exactly there: 3145734 bytes here.
    EXPECT_EQ(given, bound + 1);  // not a byte asked for past the bound

    // Exactly at the bound is whole; a failing source says so.
    std::size_t left = bound;
    // Hands out exactly the bound in total and then returns 0, which means the end.
    const ByteSource exact = [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, left);
        std::memset(buffer, 'a', n);
        left -= n;
        return static_cast<long long>(n);
    };
    // No reason means success, so false is the good result here, and a source that ends at the
    // bound is not taken for one that is too long.
    EXPECT_FALSE(read_bounded(exact, bound, out));
    EXPECT_EQ(out.size(), bound);
    // Fails on the first request, the way a POSIX read does: -1 as the result and the cause in
    // errno.
    const ByteSource broken = [](char*, std::size_t) {
        errno = EIO;
        return -1LL;
    };
    EXPECT_TRUE(read_bounded(broken, bound, out));
}

TEST_F(Hostile, AFileBeyondTheBoundIsRefusedAndOneAtItIsRead) {
    const std::string path = appdata.file("gross.quom");
    write_text(path, std::string(2048, ' '));
    std::string out;
    // As with read_bounded, a value is the reason for a refusal. 2048 bytes are one too many for a
    // bound of 2047 and just fit one of 2048.
    EXPECT_TRUE(read_regular_file(path, 2047, out));
    EXPECT_FALSE(read_regular_file(path, 2048, out));
    EXPECT_EQ(out.size(), 2048u);
}

namespace {

// A marker record fixed to (type, id, key), with the persistent id for connectors.
ordered_json marker(int id, const ordered_json& type, const ordered_json& target, const ordered_json& key,
                    const ordered_json& persistent = nullptr) {
    // The position depends on the id, so no two markers lie on each other: id 10 lies at x 1100
    // and id 11 at 1160, with a radius of only 20. The flag says fixed in each record, whatever
    // the target is, so it is up to the reader to doubt it.
    return {{"id", id},
            {"type", "engpass"},
            {"log_x", 500 + 60 * id},
            {"log_y", 600},
            {"log_width", nullptr},
            {"log_height", nullptr},
            {"data", ordered_json::object()},
            {"field_values", ordered_json::object()},
            {"log_radius_circlebox", 20},
            {"is_marker_fixated", true},
            {"fixated_target_type", type},
            {"fixated_target_id", target},
            {"fixpoint_key", key},
            {"fixated_target_persistent_id", persistent}};
}

}  // namespace

// A marker whose target does not exist or takes no markers opens free, counts
// free and is written free; one whose target is there stays fixed.
TEST_F(Hostile, AMarkerFixedToNothingOpensFreeAndIsWrittenFree) {
    ordered_json state = {{"version", 4}};
    // Each marker but the kept ones breaks one condition for being fixed. The connection markers
    // name the id 77, which no connector in the file has, so only the persistent id can lead them
    // to their target.
    state["boxes"] = ordered_json::array(
        {{{"id", 1}, {"type", "produktion"}, {"log_x", 100}, {"log_y", 100}, {"log_width", 200}, {"log_height", 100}},
         {{"id", 2}, {"type", "knotenpunkt"}, {"log_x", 900}, {"log_y", 100}},
         marker(10, "box", 1, "SE"),             // kept
         marker(11, "box", 99, "SE"),            // no such box
         marker(12, "box", 2, "NW"),             // a node takes no markers
         marker(13, "frame", 1, "NW"),           // a kind that takes no markers
         marker(14, "box", 1, "W"),              // a key boxes do not have
         marker(15, "connection", 77, "E", 5),   // a box connector takes none
         marker(16, "connection", 77, "E", 4),   // kept: the flow, by persistent id
         marker(17, "connection", 77, "E"),      // no persistent id
         marker(18, "rhomb", 3, "NE"),           // no such rhomb
         marker(19, nullptr, nullptr, nullptr),  // flagged, naming nothing
         marker(20, "rhomb", 1, "NE")});         // kept
    // The one rhomb, which marker 20 names and marker 18 misses with the id 3.
    state["rhombs"] = ordered_json::array({{{"dict_rhomb_id", 1}, {"dict_rhomb_log_x", 300}, {"dict_rhomb_log_y", 500}}});
    auto connector = [](int id, const char* type, int y) {
        return ordered_json{{"id", id}, {"type", type}, {"log_x1", 100}, {"log_y1", y}, {"log_x2", 400}, {"log_y2", y}};
    };
    // Connector 4 is a flow and takes markers, connector 5 is a box connector and does not.
    // Markers 16 and 15 differ only in which of the two they name.
    state["connections"] = ordered_json::array({connector(4, "pushmaterialconnector", 800), connector(5, "boxconnector", 900)});
    const std::string path = appdata.file("marker.quom");
    write_text(path, state.dump(2));

    ASSERT_TRUE(tool.open_path(path));
    std::set<int> fixed;
    // Counts from the model after the load, so this shows what the open made of the flags and not
    // what the file said.
    for (const auto& b : tool.model.boxes)
        if (is_marker_type(b.type) && b.is_marker_fixated) fixed.insert(b.id);
    EXPECT_EQ(fixed, (std::set<int>{10, 16, 20}));

    const std::string resaved = appdata.file("wieder.quom");
    ASSERT_TRUE(tool.write_diagram_file(resaved));
    // Read as plain JSON instead of being opened again, because another open would free the
    // markers itself and hide a wrong record.
    const ordered_json written = ordered_json::parse(read_text(resaved));
    for (const auto& b : written["boxes"]) {
        if (!is_marker_type(b["type"].get<std::string>())) continue;
        const int id = b["id"].get<int>();
        const bool kept = fixed.count(id) > 0;
        EXPECT_EQ(b["is_marker_fixated"].get<bool>(), kept) << id;
        // A marker that stays fixed keeps its target, so only the freed ones are checked for null.
        if (kept) continue;
        // The flag alone is not enough: a target left in the record could be taken up again by a
        // later reader.
        for (const char* member : {"fixated_target_type", "fixated_target_id", "fixpoint_key",
                                   "fixated_target_persistent_id"})
            EXPECT_TRUE(b[member].is_null()) << id << " " << member;
    }
}

namespace {

// Takes the place of the real window and ignores what it is told, so the code behind the dialog
// runs without any display.
struct QuietPopup : MeanderSumPopup {
    void set_auto_entries(const std::string&, const std::string&) override {}
    void show_active_target(const std::string&) override {}
    void close_popup() override {}
};

// Gathers the string values at any depth. Iterating over an object yields its values, so member
// names are left out, and numbers, booleans and nulls fall through both branches.
void collect_texts(const ordered_json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        out.insert(j.get<std::string>());
    } else if (j.is_structured()) {
        for (const auto& e : j) collect_texts(e, out);
    }
}

}  // namespace

// A text of a megabyte through each dialog's decision code is kept whole, and
// a save and an open bring it back whole.
TEST_F(Hostile, AMegabyteThroughEveryDialogIsSavedAndReopenedWhole) {
    // "Wort " has five characters, so the loop ends at exactly 1000000 after 200000 rounds.
    std::string megabyte;
    while (megabyte.size() < 1000000) megabyte += "Wort ";
    std::vector<std::string> expected;
    // One megabyte per dialog, in its first entry; the others are marked short.
    auto big = [&](const std::string& tag, std::size_t row = 0) {
        // Records the text and returns a copy of it, so later growth of the list cannot disturb
        // the answer. The tag and the row number at the end keep the texts apart and reveal a cut
        // at the end: row 0 of the box is the long text followed by "kasten0".
        return expected.emplace_back((row == 0 ? megabyte : std::string("kurz ")) + tag + std::to_string(row));
    };
    tool.hooks.ask_box_fields = [&](const BoxFieldsDialogRequest& r) {
        BoxFieldsDialogAnswer a;
        // One text for each row the dialog asks for, in the same order, since the answer carries
        // no field names.
        for (std::size_t i = 0; i < r.rows.size(); ++i) a.texts.push_back(big("kasten", i));
        return std::optional<BoxFieldsDialogAnswer>(a);
    };
    tool.hooks.ask_connection_labels = [&](const ConnectionLabelsRequest& r) {
        ConnectionLabelsAnswer a;
        for (std::size_t i = 0; i < r.rows.size(); ++i) a.texts.push_back(big("verbinder", i));
        return std::optional<ConnectionLabelsAnswer>(a);
    };
    // Serves the dialogs that ask through a plain text request. The title becomes the tag, so a
    // lost text can be traced to its dialog.
    tool.hooks.ask_text_dialog = [&](const TextDialogRequest& r) {
        TextDialogAnswer a;
        for (std::size_t i = 0; i < r.rows.size(); ++i) a.push_back(big(r.title, i));
        return std::optional<TextDialogAnswer>(a);
    };
    QuietPopup popup;
    // The tool gets a pointer to the local popup, which therefore has to live until the test has
    // finished with it.
    tool.hooks.open_meander_sum_window = [&](int, double, double) { return &popup; };

    const BoxId box = test::add_box(tool, "produktion", 100, 100);
    const ConnectorId flow = test::add_connector(tool, "pushmaterialconnector", 100, 600, 500, 600);
    const int rhomb = tool.create_rhomb("raute_material", 700, 300);
    tool.create_frame(900, 900);
    // The id is read back from the end of the list, where the new frame was appended.
    const FrameId frame = typed_ids(tool.model.frames).back();
    const SwimlaneId swimlane = tool.create_swimlane(1500, 100);
    const int meander = tool.create_meander("meander_up", 100, 1400);
    const int sum = tool.create_meander_sum(600, 1400);

    tool.edit_box_fields(box, 0, 0);
    tool.edit_connection_labels(flow, 0, 0);
    tool.edit_rhomb_label(rhomb, 0, 0);
    tool.edit_frame_text(frame, 0, 0);
    tool.edit_swimlane_text(swimlane, 0, 0);
    tool.edit_meander_text(meander, 0, 0);
    // Opens the sum window, so that the confirmation below has an element to act on.
    tool.edit_text_field_meander_sum(sum);
    // Three texts come from here, of which only the title is long. Both modes are set to manual,
    // so that the entries typed by hand are the ones that apply.
    tool.meander_sum_window_ok({.title = big("summe"),
                                 .manual_top = big("oben", 1),
                                 .manual_bottom = big("unten", 1),
                                 .display_top_mode = "manual",
                                 .display_bottom_mode = "manual"});
    // Guards the final loop: had the dialogs not been asked, the list would be too short and the
    // loop would have little or nothing to check.
    ASSERT_GE(expected.size(), 12u);

    const std::string first = appdata.file("lang.quom");
    ASSERT_TRUE(tool.write_diagram_file(first));
    ASSERT_TRUE(tool.open_path(first));
    const std::string second = appdata.file("lang2.quom");
    // The texts are looked up in the second file, which was written from the reopened diagram, so
    // they have passed through saving and loading.
    ASSERT_TRUE(tool.write_diagram_file(second));
    std::set<std::string> texts;
    collect_texts(ordered_json::parse(read_text(second)), texts);
    // Compares whole strings, so a text that lost a single character counts as missing. The
    // message shows only its last 12 characters, where the tag is.
    for (const std::string& e : expected)
        EXPECT_TRUE(texts.count(e)) << "lost or cut: ..." << e.substr(e.size() - 12);
}

namespace {

// The user's file changed by another writer: other bytes of the same size,
// so only the content tells.
void written_elsewhere(const std::string& path) {
    std::string text = read_text(path);
    const std::size_t at = text.find("xample.invalid\"");
    ASSERT_NE(at, std::string::npos);
    // The character before the match is the first letter of the domain. Switching its case changes
    // one byte and leaves the length alone, and a second call switches it back.
    text[at - 1] = text[at - 1] == 'e' ? 'E' : 'e';
    // Gives the rewritten file a later time than the last save.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    write_text(path, text);
}

}  // namespace

TEST_F(Hostile, ASaveOverAFileChangedSinceItWasOpenedAsksFirst) {
    test::add_box(tool, "produktion", 100, 100);
    const std::string path = appdata.file("linie.quom");
    platform.file_answers.push_back(path);
    ASSERT_TRUE(tool.save_state_as());
    tool.save_state();  // its own last save is no change
    EXPECT_EQ(platform.count("changed"), 0);
    // The same bytes written again: a new time, but nothing to lose.
    write_text(path, read_text(path));
    tool.save_state();
    EXPECT_EQ(platform.count("changed"), 0);

    written_elsewhere(path);
    // Taken after the change, so the comparisons below show whether a save has touched the other
    // writer's content.
    const std::string theirs = read_text(path);
    tool.save_state();  // no answer: "Abbrechen"
    ASSERT_EQ(platform.count("changed"), 1);
    EXPECT_EQ(platform.last("changed")->text, "Die Datei »linie.quom« wurde seit dem Öffnen geändert. Trotzdem speichern?");
    EXPECT_EQ(read_text(path), theirs);

    const std::string other = appdata.file("kopie.quom");
    // The next question is answered with saving elsewhere, and the name for that comes from the
    // file dialog's queue.
    platform.changed_file_answers = {ChangedFileAnswer::SaveAs};
    platform.file_answers.push_back(other);
    tool.save_state();
    EXPECT_EQ(read_text(path), theirs);
    // The diagram now belongs to the copy, so later saves no longer concern the changed file.
    EXPECT_EQ(tool.shell.current_filename, other);
    // The copy has the small letter, so it was written from this diagram and not taken from the
    // changed file.
    EXPECT_NE(read_text(other).find("\"anwender@example.invalid\""), std::string::npos);

    // Back on the changed file: "Überschreiben" writes it.
    ASSERT_TRUE(tool.open_path(path));
    test::add_box(tool, "logistik", 500, 100);
    // The file changes again after it was opened, so the state remembered at the opening is out of
    // date and the next save has to ask.
    written_elsewhere(path);
    platform.changed_file_answers = {ChangedFileAnswer::Overwrite};
    tool.save_state();
    // One question each for the cancelled save, the save under another name and the overwriting.
    EXPECT_EQ(platform.count("changed"), 3);
    const ordered_json saved = ordered_json::parse(read_text(path));
    // Both boxes are there, so the file holds this window's diagram with the box added after the
    // opening.
    EXPECT_EQ(saved["boxes"].size(), 2u);
}

// Two windows on one file: the second save asks, and opening the file in a
// second window says that another has it open.
TEST_F(Hostile, TwoWindowsOnOneFile) {
    test::add_box(tool, "produktion", 100, 100);
    const std::string path = appdata.file("linie.quom");
    // Writing alone does not make this the current file, so the name is set as a separate step.
    ASSERT_TRUE(tool.write_diagram_file(path));
    tool.set_current_filename(path);
    const std::string folder = appdata.file("Wiederherstellung");
    // Both windows keep their recovery data in the same folder, each under a name of its own.
    Recovery first_recovery(tool, folder, "erstes", 30);

    ScriptedPlatform second_platform;
    ValueStreamTool second(second_platform);
    second.canvas.set_viewport_size(1600, 1000);
    Recovery second_recovery(second, folder, "zweites", 30);
    ASSERT_TRUE(second.open_path(path));
    ASSERT_EQ(second_platform.count("info"), 1);
    EXPECT_EQ(second_platform.last("info")->title, "Hinweis");
    EXPECT_NE(second_platform.last("info")->text.find("»linie.quom« ist bereits in einem anderen Fenster"),
              std::string::npos);
    // Only the window that opens the file later is told; the first one is not disturbed.
    EXPECT_EQ(platform.count("info"), 0);

    test::add_box(second, "logistik", 500, 100);
    second.save_state();
    // The file is still as the second window read it, so its save goes through without a question.
    EXPECT_EQ(second_platform.count("changed"), 0);
    test::add_box(tool, "steuerung", 900, 100);
    // The first window's knowledge of the file is now out of date. No answer is scripted, which
    // counts as cancelling.
    tool.save_state();  // "Abbrechen": the second window's work stays
    EXPECT_EQ(platform.count("changed"), 1);
    std::vector<std::string> types;
    const ordered_json saved = ordered_json::parse(read_text(path));
    for (const auto& b : saved["boxes"]) types.push_back(b["type"].get<std::string>());
    // The third box, drawn in the first window, is missing here, so the cancelled save wrote
    // nothing.
    EXPECT_EQ(types, (std::vector<std::string>{"produktion", "logistik"}));
    first_recovery.discard();
    second_recovery.discard();
}

// Temporary files that saves cut off by a kill left beside the file go when
// it is opened or saved; those in the recovery folder when recovery starts.
TEST_F(Hostile, StaleTemporaryFilesGoAtStartAndAfterASave) {
    const std::string path = appdata.file("linie.quom");
    ASSERT_TRUE(test::write_one_box_diagram(path));
    const std::string folder = appdata.file("Wiederherstellung");
    QDir().mkpath(QString::fromStdString(folder));
    // Writes a diagram that breaks off in the middle and sets its times far into the past, so it
    // cannot be taken for the file of a save still running.
    auto stale = [](const std::string& file) {
        write_text(file, "{\"version\": 4, \"boxes\": [");
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    };
    auto there = [](const std::string& file) { return QFile::exists(QString::fromStdString(file)); };
    const std::string beside = appdata.file(".linie.quom.quomtmp-Ab12Cd");
    // Lies in the recovery folder and belongs to a snapshot, so opening or saving the diagram is
    // not what removes it.
    const std::string snapshot = folder + "/.123-456.quom.quomtmp-Xy34Zw";
    const std::string foreign = appdata.file(".linie.quom.Ab12Cd");  // the name an older version used
    stale(beside);
    stale(snapshot);
    stale(foreign);

    // The constructor clears its own folder at once. The file beside the diagram must survive
    // this, as nothing has been opened yet.
    Recovery recovery(tool, folder, "ich", 30);
    EXPECT_FALSE(there(snapshot));
    EXPECT_TRUE(there(beside));
    ASSERT_TRUE(tool.open_path(path));
    EXPECT_FALSE(there(beside));
    // Put back after the open has removed it, so the save has to do the removing by itself.
    stale(beside);
    tool.save_state();
    EXPECT_FALSE(there(beside));
    // Without the quomtmp part in its name the file is not recognised as the program's own, so it
    // outlasts the start, the open and the save.
    EXPECT_TRUE(there(foreign));
    recovery.discard();
}
