// quom-cli diff and merge as a user and git call them: lines, JSON, exit
// codes, conflicts on standard error, and the merge driver in a repository.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

using nlohmann::ordered_json;

namespace {

// Starts the built quom-cli, and git, as child processes and checks what a caller sees: the exit
// code and the texts on both output streams. A fixture reads the example map for each test, and
// small edit helpers turn copies of that JSON into the input files of a case. These files go to
// diff or merge, and a merged file is checked by running diff on it against the base. The last
// test puts the program behind git in a fresh repository, where the order of commits decides which
// common ancestor git hands to the merge.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// The code stays -1 when the program cannot be started, runs too long or crashes, so such a run
// cannot pass for an expected 0, 1 or 2. Arguments go over as a list without a shell, so paths
// need no quoting.
Outcome run_program(const QString& program, const QStringList& args, const QString& dir = {},
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(program, args);
    Outcome r;
    // False comes back for a failed start as well as after 120000 ms, two minutes; both texts are
    // then empty.
    if (!p.waitForFinished(120000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

std::string example_path() {
    // The macro must not end in a slash, or the first parent_path would take off just that slash.
    // From /q/tests/fixtures the two steps lead to /q.
    return (std::filesystem::path(QUOM_FIXTURE_DIR).parent_path().parent_path() / "examples" / "Beispiel-Wertstrom.quom")
        .string();
}

ordered_json read_json(const QString& path) {
    QFile f(path);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
    // open the text is empty and parse throws, which fails the test.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return ordered_json::parse(f.readAll().toStdString());
}

void write_json(const QString& path, const ordered_json& j) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The false turns off ASCII escaping, so umlauts are written as plain UTF-8.
    const std::string text = j.dump(2, ' ', false);
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Gives a reference into the map, so assignments through it change the map itself. It must not be
// kept across a push_back to "boxes", which may move the elements.
ordered_json& box(ordered_json& map, int id) {
    for (ordered_json& b : map["boxes"])
        if (b["id"] == id) return b;
    throw std::runtime_error("no box");
}

// Edits of the example map as a user's would leave the file: a cycle time
// on box 6, the rhomb's label, a meander moved along its line.
void set_cycle_time(ordered_json& map, const char* text) {
    // The value is stored twice, by field id and by display name, and both must agree. The diff is
    // expected to report the pair as one field change.
    box(map, 6)["field_values"]["mittlere_zykluszeit"] = text;
    box(map, 6)["data"]["mittlere Zykluszeit"] = text;
}
void relabel_rhomb(ordered_json& map) { map["rhombs"][0]["dict_rhomb_label_text"] = "Lager Süd"; }
void add_box_12(ordered_json& map, const char* name) {
    // A copy, not a reference: the changes below must leave box 8 alone, and push_back may move
    // the array. Type and the remaining fields come along from box 8.
    ordered_json b = box(map, 8);
    b["id"] = 12;
    b["log_x"] = 4000;
    b["field_values"]["prozessname_produktion"] = name;
    b["data"]["Prozessname Produktion"] = name;
    map["boxes"].push_back(b);
}

struct DiffMerge : ::testing::Test {
    quom::test::TempAppData appdata;
    QTemporaryDir dir;
    ordered_json base = read_json(QString::fromStdString(example_path()));

    Outcome cli(const QStringList& args) { return run_program(QStringLiteral(QUOM_CLI_PATH), args); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Edits a copy, so base stays as read for the other variants of the test. An empty edit gives
    // the unedited map in the same formatting; a name used twice overwrites the earlier file.
    QString variant(const char* name, const std::function<void(ordered_json&)>& edit) {
        ordered_json j = base;
        edit(j);
        write_json(file(name), j);
        return file(name);
    }
};

}  // namespace

TEST_F(DiffMerge, DiffPrintsOneLinePerElementOrJsonAndExitsAsDiffDoes) {
    const QString a = variant("a.quom", [](ordered_json&) {});
    const QString b = variant("b.quom", [](ordered_json& j) {
        set_cycle_time(j, "45 s");
        add_box_12(j, "Lackieren");
        // A braced list of pairs that each begin with a string becomes a JSON object, not an
        // array.
        j["metrics_basis"] = {{"demand_pieces", 9600}, {"demand_period_days", 20}, {"shifts_per_day", 2},
                              {"available_seconds_per_shift", 25200}};
        j["connections"].erase(2);  // connection 3, docked on nothing that moves
        // Both ends shift by the same 20, which makes it a pure move; shifting one end would count
        // as a stretch.
        for (const char* k : {"dict_meander_log_x1", "dict_meander_log_x2"}) j["meanders"][6][k] = j["meanders"][6][k].get<int>() + 20;
    });
    // Index 6 is a place in the array, so the id to expect in the output is taken from the
    // element.
    const std::string meander = std::to_string(base["meanders"][6]["dict_meander_id"].get<int>());

    Outcome r = cli({"diff", a, b});
    // As with the diff tool, 1 means that differences were found and is no failure.
    EXPECT_EQ(r.code, 1) << r.err;
    // The order is fixed: removed, added, changed by kind and id, then the basis, whatever the
    // order of the edits above.
    EXPECT_EQ(r.out, "- connection 3\n"
                     "+ box 12 \"Lackieren\"\n"
                     "~ box 6: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n"
                     "> meander " + meander + " moved (+20, 0)\n"
                     "~ metrics_basis none → {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, "
                     "available_seconds_per_shift 25200}\n");
    EXPECT_EQ(r.err, "");

    Outcome json = cli({"diff", "--json", a, b});
    EXPECT_EQ(json.code, 1) << json.err;
    const ordered_json j = ordered_json::parse(json.out);
    EXPECT_EQ(j["removed"][0]["kind"], "connection");
    EXPECT_EQ(j["added"][0]["label"], "Lackieren");
    // Entry 0 is box 6 and entry 1 the meander, in the same order as the printed lines.
    EXPECT_EQ(j["changed"][0]["parts"], ordered_json::array({"texts"}));
    EXPECT_EQ(j["changed"][0]["changes"][0]["key"], "mittlere_zykluszeit");
    EXPECT_EQ(j["changed"][0]["changes"][0]["after"], "45 s");
    EXPECT_EQ(j["changed"][1]["pure_move"], true);
    EXPECT_EQ(j["changed"][1]["moved"], ordered_json::array({20, 0}));
    // j is const, so [] needs an existing key: "before" has to be written as null, not left out.
    EXPECT_EQ(j["metrics_basis"]["before"], nullptr);
    EXPECT_EQ(j["metrics_basis"]["after"]["shifts_per_day"], 2);

    // The same map: nothing printed, 0; a resave of it is the same map too.
    EXPECT_EQ(cli({"resave", a, file("neu.quom")}).code, 0);
    for (const QString& other : {a, file("neu.quom")}) {
        Outcome same = cli({"diff", a, other});
        EXPECT_EQ(same.code, 0) << same.err;
        EXPECT_EQ(same.out, "");
    }
    // A refused file or a wrong call: 2, and nothing on standard output.
    const QString broken = file("kaputt.quom");
    write_json(broken, ordered_json{{"version", 99}});
    // In turn: a refused file on either side, a missing file, one map too few, and an option that
    // diff does not take.
    for (const QStringList& args : {QStringList{"diff", a, broken}, QStringList{"diff", broken, a},
                                    QStringList{"diff", a, file("fehlt.quom")}, QStringList{"diff", a},
                                    QStringList{"diff", a, b, "-o", file("x.quom")}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        Outcome bad = cli(args);
        EXPECT_EQ(bad.code, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err, "");
    }
}

TEST_F(DiffMerge, MergeWritesTheCombinedMapListsConflictsAndExitsByThem) {
    const QString ours = variant("ours.quom", [](ordered_json& j) {
        set_cycle_time(j, "45 s");
        // Both sides use id 12 for different boxes, so the merge has to renumber one of them to
        // keep both.
        add_box_12(j, "Lackieren");
    });
    const QString theirs = variant("theirs.quom", [](ordered_json& j) {
        relabel_rhomb(j);
        add_box_12(j, "Entgraten");
    });
    const QString base_file = variant("base.quom", [](ordered_json&) {});
    const QString out = file("merged.quom");

    Outcome r = cli({"merge", base_file, ours, theirs, "-o", out});
    // Renumbering is no conflict: the code stays 0 although a note goes to standard error.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Hinweis: box 12 der anderen Seite heißt jetzt box 13\n");
    Outcome d = cli({"diff", base_file, out});
    EXPECT_EQ(d.out, "+ box 12 \"Lackieren\"\n"
                     "+ box 13 \"Entgraten\"\n"
                     "~ box 6: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n"
                     "~ rhomb 1: text \"dict_rhomb_label_text\" \"Supermarkt\" → \"Lager Süd\"\n");
    // What was written is what the program writes: a resave changes nothing.
    EXPECT_EQ(cli({"resave", out, file("again.quom")}).code, 0);
    EXPECT_EQ(cli({"diff", out, file("again.quom")}).code, 0);

    // One field changed differently on both sides: ours kept, the conflict listed, 1.
    const QString other = variant("other.quom", [](ordered_json& j) { set_cycle_time(j, "50 s"); });
    Outcome conflict = cli({"merge", base_file, ours, other, "--output", out});
    EXPECT_EQ(conflict.code, 1);
    EXPECT_EQ(conflict.err,
              "Konflikt: box 6 field \"mittlere_zykluszeit\": unsere \"45 s\", ihre \"50 s\"; unsere Fassung bleibt\n");
    // The cycle time was the other side's single edit and it lost, so the merged map equals ours.
    // This also shows that the output is written in spite of the conflict.
    EXPECT_EQ(cli({"diff", ours, out}).out, "");

    // A refused file or a wrong call: 2, and the output is not written.
    QFile::remove(out);
    for (const QStringList& args : {QStringList{"merge", base_file, ours, file("fehlt.quom"), "-o", out},
                                    QStringList{"merge", base_file, ours, theirs},
                                    QStringList{"merge", base_file, ours, "-o", out}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(cli(args).code, 2);
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The set-up the README gives, in a fresh repository: two branches edit one
// map, and `git merge` combines them through quom-cli.
TEST_F(DiffMerge, GitMergesTwoBranchesThroughTheDocumentedDriver) {
    const QString repo = file("repo");
    ASSERT_TRUE(QDir().mkpath(repo));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());  // no user's git configuration
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    auto git = [&](const QStringList& args) {
        Outcome r = run_program(QStringLiteral("git"), args, repo, env);
        // git merge exits with non-zero on a conflict, so this check also demands a clean merge.
        // Being an EXPECT, it lets the later steps run on after a failure.
        EXPECT_EQ(r.code, 0) << "git " << args.join(' ').toStdString() << "\n" << r.out << r.err;
        return r;
    };
    const QString map = repo + "/karte.quom";
    git({"init", "-q", "-b", "main"});
    // With the user's and the system's configuration shut out, commits need an identity set in the
    // repository.
    git({"config", "user.email", "test@example.invalid"});
    git({"config", "user.name", "Test"});
    // As documented, with the program's path for "quom-cli".
    git({"config", "merge.quom.name", "QUOM-Wertstrom-Karten"});
    // git fills in temporary files for the ancestor (%O), our side (%A) and their side (%B), and
    // reads the result back from %A, hence the -o. Exit code 0 tells it the merge is clean.
    git({"config", "merge.quom.driver", QStringLiteral(QUOM_CLI_PATH) + " merge %O %A %B -o %A"});
    git({"config", "diff.quom.textconv", QStringLiteral(QUOM_CLI_PATH) + " text"});
    {
        QFile attributes(repo + "/.gitattributes");
        ASSERT_TRUE(attributes.open(QIODevice::WriteOnly));
        // Committed with the map below, so both branches carry it. Without the merge attribute git
        // would merge the map as text.
        attributes.write("*.quom merge=quom diff=quom\n");
    }
    write_json(map, base);
    git({"add", "."});
    git({"commit", "-q", "-m", "Karte"});
    git({"checkout", "-q", "-b", "kollegin"});
    // Both add a box under the same id at the end of the list: a merge of
    // the texts would conflict there.
    ordered_json theirs = base;
    relabel_rhomb(theirs);
    add_box_12(theirs, "Entgraten");
    write_json(map, theirs);
    git({"commit", "-q", "-am", "Lager umbenannt"});
    git({"checkout", "-q", "main"});
    ordered_json ours = base;
    set_cycle_time(ours, "45 s");
    add_box_12(ours, "Lackieren");
    write_json(map, ours);
    git({"commit", "-q", "-am", "Zykluszeit"});

    // Both branches have a commit of their own since "Karte", so this is a real merge and the
    // driver runs with that commit's map as ancestor. --no-edit keeps git from opening an editor.
    git({"merge", "-q", "--no-edit", "kollegin"});
    const QString base_file = variant("base.quom", [](ordered_json&) {});
    Outcome d = cli({"diff", base_file, map});
    EXPECT_EQ(d.code, 1) << d.err;
    EXPECT_EQ(d.out, "+ box 12 \"Lackieren\"\n"
                     "+ box 13 \"Entgraten\"\n"
                     "~ box 6: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n"
                     "~ rhomb 1: text \"dict_rhomb_label_text\" \"Supermarkt\" → \"Lager Süd\"\n");
    // Empty output means that the merge was committed and no stray file was left in the work tree.
    EXPECT_EQ(git({"status", "--porcelain"}).out, "");

    // git diff through the textconv: what the merge took from their side,
    // element by element.
    const std::string shown = git({"diff", "HEAD^1", "HEAD"}).out;
    for (const char* line : {"\n-  text \"dict_rhomb_label_text\" \"Supermarkt\"\n",
                             "\n+  text \"dict_rhomb_label_text\" \"Lager Süd\"\n", "\n+box 13 produktion (4000, ",
                             "\n+  field \"prozessname_produktion\" \"Entgraten\"\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(shown.find("\"meta_"), std::string::npos) << shown;

    // A map both branches added: git gives the driver an empty common
    // ancestor, and both maps' elements are kept.
    const QString added = repo + "/neu.quom";
    // This branch still stands at its own commit, without the merge, and neither branch has the
    // new file yet.
    git({"checkout", "-q", "kollegin"});
    ordered_json first = ordered_json::object();
    first["version"] = 4;
    first["frames"] = ordered_json::array({{{"id", 1}, {"log_x", 0}, {"log_y", 0}, {"log_width", 200}, {"log_height", 100},
                                            {"title", "Ihr Rahmen"}}});
    write_json(added, first);
    git({"add", "neu.quom"});
    git({"commit", "-q", "-m", "neue Karte"});
    git({"checkout", "-q", "main"});
    // Id and geometry stay the same as on the other branch, so both sides bring a frame 1 that
    // differs in its title.
    first["frames"][0]["title"] = "Unser Rahmen";
    write_json(added, first);
    git({"add", "neu.quom"});
    git({"commit", "-q", "-m", "neue Karte auch hier"});
    git({"merge", "-q", "--no-edit", "kollegin"});
    Outcome both = cli({"text", added});
    // Our frame keeps id 1 and theirs moves on to 2, as with the boxes above.
    EXPECT_NE(both.out.find("frame 1 (0, 0) 200 × 100\n  text \"title\" \"Unser Rahmen\"\n"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("frame 2 (0, 0) 200 × 100\n  text \"title\" \"Ihr Rahmen\"\n"), std::string::npos) << both.out;
}
