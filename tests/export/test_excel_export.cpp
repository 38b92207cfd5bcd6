/*
 * Writes .xlsx workbooks from diagrams loaded into the tool and checks them through their raw XML
 * parts, which the external unzip program extracts. Regex helpers pick single values out of a
 * part, while Styles follows the indices in styles.xml, so that a cell's s attribute leads to its
 * fill, font, borders and alignment. ExcelExport works mainly on one fixture diagram and also
 * drives the menu command through scripted dialog answers; FiguresWorkbook saves a built document,
 * opens it and looks at the figures sheet and its chart. A workbook must be written before its
 * parts are read, and the tests that read parts skip themselves when unzip is absent.
 */
#include "export/ExportTestSupport.h"

#include "export/ExcelExport.h"
#include "session/TextfieldTables.h"
#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "support/MetricsMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <map>
#include <regex>

using namespace quom;

namespace {

// Reads parts of a written workbook back through the unzip program.
std::string part(const std::string& xlsx, const std::string& name) {
    // With -p unzip sends the bare bytes of the member to standard output, so the output is the
    // part itself.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QString::fromStdString(xlsx), QString::fromStdString(name)});
    // A member that isn't in the archive makes unzip exit with a non-zero code, so an absent part
    // reads as an empty string. The test of a workbook without a basis relies on this. A program
    // that doesn't start or runs longer than 30 seconds gives the same empty result.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return unzip.readAllStandardOutput().toStdString();
}

// The reader also reports atEnd() after an error, so the loop ends on broken XML and hasError()
// tells the two endings apart. An empty text is an error too, so a part that couldn't be extracted
// fails this check.
bool well_formed(const std::string& xml) {
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}

// Collects capture group 1 of each match in text order, so a pattern needs at least one group;
// without one the results would be empty strings.
std::vector<std::string> all_matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    // A named object, because the iterator keeps a pointer to the regex while it walks the text.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// An empty result means either no match or an empty capture. A caller that has to tell them apart
// puts the whole element into the group, as the check of the blank marker cell does.
std::string first_match(const std::string& text, const std::string& pattern) {
    auto all = all_matches(text, pattern);
    return all.empty() ? std::string() : all.front();
}

// The look of one cell format, resolved from styles.xml.
struct CellLook {
    // Colours stay as the file writes them, eight hex digits with the alpha first, such as
    // FFD8F5D0.
    std::string fill;        // fgColor rgb of a solid fill, "" for none
    std::string font_color;  // "" for the default
    bool bold = false;
    std::string top, bottom, left, right;  // border styles
    std::string horizontal, vertical;
    bool wrap = false;
};

// Resolves styles.xml in one forward pass. An xf entry names its font, fill and border by index,
// so those three lists must stand before cellXfs, which is their order in the format. An index
// past the end of a list, or an xf without one of the three attributes, throws and so fails the
// test.
class Styles {
public:
    explicit Styles(const std::string& xml) {
        QXmlStreamReader r(QByteArray::fromStdString(xml));
        std::string section, side;
        while (!r.atEnd()) {
            r.readNext();
            const QString n = r.name().toString();
            // Leaving a list ends its section. Otherwise an alignment element in a later part of
            // the styles, such as a differential format, would overwrite that of the last xf.
            if (r.isEndElement() && (n == "fonts" || n == "fills" || n == "borders" || n == "cellXfs")) section.clear();
            if (!r.isStartElement()) continue;
            // A missing attribute gives an empty string: a colour stated without rgb reads as the
            // default, and a border side without a style reads as no border.
            auto attr = [&](const char* a) { return r.attributes().value(QLatin1String(a)).toString().toStdString(); };
            // Each font, fill or border element appends an entry and its children change the last
            // one, so the position in the vector is the index that the xf entries use. A fill
            // without an fgColor keeps its empty string.
            if (n == "fonts" || n == "fills" || n == "borders" || n == "cellXfs") section = n.toStdString();
            else if (section == "fonts" && n == "font") fonts_.push_back({});
            else if (section == "fonts" && n == "b") fonts_.back().bold = true;
            else if (section == "fonts" && n == "color") fonts_.back().font_color = attr("rgb");
            else if (section == "fills" && n == "fill") fills_.push_back({});
            else if (section == "fills" && n == "fgColor") fills_.back() = attr("rgb");
            else if (section == "borders" && n == "border") borders_.push_back({});
            else if (section == "borders" && (n == "left" || n == "right" || n == "top" || n == "bottom")) {
                // Each side is a child element carrying its own style attribute; the colour
                // elements nested in it match no branch here and are passed over.
                CellLook& b = borders_.back();
                (n == "left" ? b.left : n == "right" ? b.right : n == "top" ? b.top : b.bottom) = attr("style");
            } else if (section == "cellXfs" && n == "xf") {
                // Copies the referenced parts into one complete look, so the tests need no further
                // lookups once they have the xf.
                CellLook x;
                const CellLook& f = fonts_.at(std::stoul(attr("fontId")));
                x.bold = f.bold;
                x.font_color = f.font_color;
                x.fill = fills_.at(std::stoul(attr("fillId")));
                const CellLook& b = borders_.at(std::stoul(attr("borderId")));
                x.top = b.top, x.bottom = b.bottom, x.left = b.left, x.right = b.right;
                xfs_.push_back(x);
            } else if (section == "cellXfs" && n == "alignment") {
                // The alignment is a child of its xf, which has already been appended, so back()
                // is the entry it belongs to. An xf without this child keeps empty alignments and
                // no wrapping.
                xfs_.back().horizontal = attr("horizontal");
                xfs_.back().vertical = attr("vertical");
                xfs_.back().wrap = attr("wrapText") == "1";
            }
        }
    }
    // Takes the number from a cell's s attribute. An index out of range throws, and so does a
    // negative one, since the cast turns it into a huge value.
    const CellLook& xf(int index) const { return xfs_.at(static_cast<size_t>(index)); }

private:
    // Fonts and borders reuse CellLook with just their own members filled in; an entry of xfs_
    // combines both with the fill and the alignment.
    std::vector<CellLook> fonts_, borders_, xfs_;
    std::vector<std::string> fills_;
};

// The xlsx member is the path that sheet() reads from, so it has to be set first, by
// write_fixture() or by the test itself.
struct ExcelExport : test::ExportFixture {
    std::string xlsx;
    // A failed ASSERT leaves just this function, not the calling test. The test then goes on with
    // parts that read as empty, and its own expectations fail as well.
    void write_fixture() {
        open("every_box_type.quom");
        xlsx = out_file("tabellen.xlsx");
        std::string error;
        ASSERT_TRUE(write_textfields_workbook(tool, xlsx, error)) << error;
    }
    // Numbers start at 1 and follow the tabs: in the fixture 3 is produktion, 7 is problem and 10
    // is marker.
    std::string sheet(int n) { return part(xlsx, "xl/worksheets/sheet" + std::to_string(n) + ".xml"); }
    // Expects s directly after r in the cell element. A cell that isn't found is recorded as a
    // failure and 0 is returned, so the caller can go on and check its remaining cells.
    int style_of(const std::string& sheet_xml, const std::string& cell) {
        const std::string s = first_match(sheet_xml, "<c r=\"" + cell + "\" s=\"(\\d+)\"");
        EXPECT_FALSE(s.empty()) << cell;
        return s.empty() ? 0 : std::stoi(s);
    }
};

}  // namespace

TEST_F(ExcelExport, SheetsTabsPanesWidthsAndFilters) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    write_fixture();
    const std::string workbook = part(xlsx, "xl/workbook.xml");
    EXPECT_EQ(all_matches(workbook, "<sheet name=\"([^\"]+)\""),
              (std::vector<std::string>{"ueberschrift", "kundelieferant", "produktion", "logistik", "steuerung",
                                        "verwaltung", "problem", "hinweis", "info", "marker"}));

    // produktion: 2 + 18 standard fields + the diagram's field + 3 = 24 columns (A..X), one box.
    const std::string prod = sheet(3);
    EXPECT_EQ(first_match(prod, "<tabColor rgb=\"([0-9A-F]+)\""), "FFD8F5D0");
    // Two frozen columns and one frozen row make C2 the first cell that scrolls.
    EXPECT_NE(prod.find("<pane xSplit=\"2\" ySplit=\"1\" topLeftCell=\"C2\" activePane=\"bottomRight\" state=\"frozen\"/>"),
              std::string::npos);
    EXPECT_EQ(first_match(prod, "<autoFilter ref=\"([^\"]+)\""), "A1:X2");
    // Widths in character units: 8, 20, 40, then 20 for the rest.
    const auto widths = all_matches(prod, "<col min=\"\\d+\" max=\"\\d+\" width=\"([0-9.]+)\"");
    // The pattern yields one width for each col element, so 24 matches also mean that equal
    // neighbouring columns aren't merged into a range. ASSERT protects the indexing below.
    ASSERT_EQ(widths.size(), 24u);
    // The stored widths are 0.7109375 above the character counts. That fraction is 182/256, which
    // a double holds exactly, so comparing with EXPECT_EQ needs no tolerance.
    EXPECT_EQ(std::stod(widths[0]), 8.7109375);
    EXPECT_EQ(std::stod(widths[1]), 20.7109375);
    EXPECT_EQ(std::stod(widths[2]), 40.7109375);
    EXPECT_EQ(std::stod(widths[23]), 20.7109375);

    const std::string marker = sheet(10);
    EXPECT_EQ(first_match(marker, "<tabColor rgb=\"([0-9A-F]+)\""), "FF808080");
    EXPECT_NE(marker.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
              std::string::npos);
    // Two columns, and the header plus five marker rows, give B6 as the last cell.
    EXPECT_EQ(first_match(marker, "<autoFilter ref=\"([^\"]+)\""), "A1:B6");
    const auto marker_widths = all_matches(marker, "<col min=\"\\d+\" max=\"\\d+\" width=\"([0-9.]+)\"");
    ASSERT_EQ(marker_widths.size(), 2u);
    EXPECT_EQ(std::stod(marker_widths[0]), 20.7109375);
    EXPECT_EQ(std::stod(marker_widths[1]), 35.7109375);

    // problem: 2 + 9 fields + 2 = 13 columns (A..M), two boxes.
    EXPECT_EQ(first_match(sheet(7), "<autoFilter ref=\"([^\"]+)\""), "A1:M3");
}

TEST_F(ExcelExport, HeaderAndDataFormats) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    write_fixture();
    // Parsed once for the whole test, as the cells of the three sheets index the same list of
    // formats.
    const Styles styles(part(xlsx, "xl/styles.xml"));
    const std::string prod = sheet(3), problem = sheet(7), marker = sheet(10);

    struct Case {
        const std::string* sheet;
        const char* cell;
        const char* fill;
        const char* font_color;
    };
    // In produktion the 2 + 18 standard columns run from A to T, so U, the 21st, is the diagram's
    // field and V, W and X are the last three. In problem 2 + 9 columns end at K, followed by L
    // and M.
    const Case headers[] = {
        {&prod, "A1", "FFD8F5D0", ""},          // box header in the type's colour
        {&prod, "U1", "FFD8F5D0", ""},          // the diagram's own field
        {&prod, "V1", "FFFFD6E8", ""},          // problem header
        {&prod, "W1", "FFFFFFFF", ""},          // hint header
        {&prod, "X1", "FF808080", "FFFFFFFF"},  // marker header
        {&problem, "K1", "FFFFD6E8", ""},       // problem's own colour; no problem/hint headers here
        {&problem, "L1", "FFFFD6E8", ""},
        {&problem, "M1", "FF808080", "FFFFFFFF"},
        {&marker, "A1", "FF808080", "FFFFFFFF"},
        {&marker, "B1", "FF808080", "FFFFFFFF"},
    };
    for (const Case& c : headers) {
        const CellLook& x = styles.xf(style_of(*c.sheet, c.cell));
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(x.fill, c.fill);
        EXPECT_EQ(x.font_color, c.font_color);
        EXPECT_TRUE(x.bold);
        EXPECT_EQ(x.top, "thin");
        EXPECT_EQ(x.left, "thin");
        EXPECT_EQ(x.right, "thin");
        EXPECT_EQ(x.bottom, "medium");
        EXPECT_EQ(x.horizontal, "left");
        EXPECT_EQ(x.vertical, "center");
        EXPECT_TRUE(x.wrap);
    }
    // The samples come from differently coloured columns, to show that the header's fill doesn't
    // carry over into the data rows.
    for (const char* cell : {"A2", "C2", "V2", "X2"}) {
        const CellLook& x = styles.xf(style_of(prod, cell));
        SCOPED_TRACE(cell);
        EXPECT_EQ(x.fill, "");
        EXPECT_FALSE(x.bold);
        EXPECT_EQ(x.top, "thin");
        EXPECT_EQ(x.bottom, "thin");
        EXPECT_EQ(x.left, "thin");
        EXPECT_EQ(x.right, "thin");
        EXPECT_EQ(x.horizontal, "left");
        EXPECT_EQ(x.vertical, "top");
        EXPECT_TRUE(x.wrap);
    }
}

TEST_F(ExcelExport, CellsAreNumbersTextsOrBlanksNeverFormulas) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    write_fixture();
    const std::string prod = sheet(3);
    const std::string strings = part(xlsx, "xl/sharedStrings.xml");
    // A text cell holds an index into the shared strings, marked by t="s". A number or a blank
    // cell has no such mark and gives a text that none of the expectations contain.
    auto text_of = [&](const std::string& cell) {
        const std::string index = first_match(prod, "<c r=\"" + cell + "\" s=\"\\d+\" t=\"s\"><v>(\\d+)</v>");
        if (index.empty()) return std::string("<not a text cell>");
        // Position equals index as long as each shared string has exactly one t element. The
        // captured text is raw XML, so an ampersand would come back as its entity.
        return all_matches(strings, "<t[^>]*>([^<]*)</t>").at(std::stoul(index));
    };
    // No t attribute stands between s and the value, which is how the format writes a plain
    // number.
    EXPECT_EQ(first_match(prod, "<c r=\"A2\" s=\"\\d+\"><v>(\\d+)</v>"), "1");  // the id is a number
    EXPECT_EQ(text_of("B2"), "produktion");
    // The text begins with an equals sign and must still arrive as a shared string; the search for
    // an f element below covers the rest of the sheet.
    EXPECT_EQ(text_of("D2"), "=SUMME(A1)");
    EXPECT_EQ(text_of("U2"), "3-Schicht");
    EXPECT_EQ(text_of("V2"), "9, 10");
    EXPECT_EQ(text_of("W2"), "7");
    EXPECT_EQ(text_of("X2"), "E, W");
    EXPECT_EQ(prod.find("<f>"), std::string::npos);
    // An empty value is a blank cell that still carries the data format.
    EXPECT_EQ(first_match(sheet(10), "(<c r=\"B2\" s=\"\\d+\"/>)").empty(), false);
}

TEST_F(ExcelExport, TextsTheWorkbookCannotHoldAreCleanedInTheWriterOnly) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    open("every_box_type.quom");
    BoxData* box = tool.editor.box(BoxId{3});
    ASSERT_NE(box, nullptr);
    // Longer than the 32767 characters a cell can hold, so the writer has to shorten it.
    const std::string huge(40000, 'y');
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x01B"
    // would be one character. The bytes between the letters are two control characters XML 1.0
    // forbids, a byte that never occurs in UTF-8, and U+FFFF, which XML excludes as well.
    box->field_values["unternehmensname"] = std::string("A\x01" "B\x1f" "C\xff" "D\xef\xbf\xbf" "E");
    box->field_values["land_ort"] = huge;

    xlsx = out_file("bereinigt.xlsx");
    std::string error;
    ASSERT_TRUE(write_textfields_workbook(tool, xlsx, error)) << error;
    EXPECT_EQ(*box->field_values.get("land_ort"), huge);  // the diagram keeps its text

    const std::string strings = part(xlsx, "xl/sharedStrings.xml");
    EXPECT_TRUE(well_formed(strings));
    // The angle brackets make this the entire text of the string, so nothing may take the place of
    // the removed characters.
    EXPECT_NE(strings.find(">ABCDE<"), std::string::npos);
    // Built by appending: GCC 12 misreports `"literal" + std::string&&` under -O2 (-Wrestrict).
    std::string longest_cell = ">";
    // Exactly 32767 letters between the tags; a cut one character earlier or later would not
    // match.
    longest_cell.append(32767, 'y').append("<");
    EXPECT_NE(strings.find(longest_cell), std::string::npos);
    EXPECT_EQ(strings.find(std::string(32768, 'y')), std::string::npos);

    // Counted in the units a cell counts: a character beyond the basic plane takes two.
    std::string emoji;
    for (int i = 0; i < 20000; ++i) emoji += "\xf0\x9f\x98\x80";
    // Each emoji is 4 bytes in UTF-8 and 2 units in UTF-16. 20000 of them make 40000 units, and
    // 32767 / 2 leaves 16383 whole ones. The odd last unit stays unused instead of holding half a
    // pair.
    EXPECT_EQ(workbook_cell_text(emoji).size(), 16383u * 4);

    // The command's success message names the shortened cell: sheet and cell
    // as the workbook shows them.
    std::string sheet, cell;
    // Searches the tables instead of naming a fixed cell, so the test survives a change in the
    // column order. The tables still hold the uncut text, otherwise the comparison with huge would
    // find nothing.
    for (const TextfieldTable& t : build_textfield_tables(tool))
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            for (std::size_t c = 0; c < t.rows[r].size(); ++c)
                if (const auto* text = std::get_if<std::string>(&t.rows[r][c]); text && *text == huge) {
                    sheet = t.type_key;
                    // Row index 0 is row 2 of the sheet, below the header. A single letter reaches
                    // as far as column Z, index 25.
                    cell = std::string(1, char('A' + c)) + std::to_string(r + 2);
                }
    ASSERT_FALSE(cell.empty());
    // The answer must be queued before the command runs, since an empty queue counts as a
    // cancelled dialog.
    platform.file_answers.push_back(out_file("gekuerzt.xlsx"));
    tool.export_textfields_to_excel();
    ASSERT_NE(platform.last("info"), nullptr);
    EXPECT_EQ(platform.last("info")->text, "Die Tabellen wurden erfolgreich in\n" + out_file("gekuerzt.xlsx") +
                                               "\nexportiert.\n\nHinweis: Der Text in Blatt \"" + sheet +
                                               "\", Zelle " + cell +
                                               " wurde auf die in EXCEL höchstens möglichen 32767 Zeichen gekürzt.");

    // Several cells are listed one after another, the first ten by name.
    std::vector<ShortenedCell> many;
    // Twelve cells, D2 to D13: ten are named, up to D11, and two remain for the count.
    for (int i = 2; i < 14; ++i) many.push_back({"logistik", "D" + std::to_string(i)});
    const std::string note = shortened_cells_note(many);
    // rfind() with position 0 can match just at the start, so this tests how the note begins.
    EXPECT_EQ(note.rfind("Hinweis: Die Texte in Blatt \"logistik\", Zelle D2; Blatt \"logistik\", Zelle D3;", 0), 0u);
    EXPECT_NE(note.find("Zelle D11 und 2 weitere Zellen wurden auf"), std::string::npos);
    EXPECT_TRUE(shortened_cells_note({}).empty());
}

TEST_F(ExcelExport, AFailedWriteKeepsThePreviousFileAndReportsTheReason) {
    open("every_box_type.quom");
    std::string error;
    // The scratch directory has no subdirectory "fehlt", so the file can't be created there.
    EXPECT_FALSE(write_textfields_workbook(tool, out_file("fehlt/tabellen.xlsx"), error));
    EXPECT_FALSE(error.empty());

    // A target that is a directory cannot be replaced.
    QDir(out.path()).mkdir(QStringLiteral("ordner.xlsx"));
    platform.file_answers.push_back(out_file("ordner.xlsx"));
    tool.export_textfields_to_excel();
    ASSERT_EQ(platform.count("error"), 1);
    EXPECT_EQ(platform.last("error")->title, "Fehler");
    EXPECT_NE(platform.last("error")->text.find(out_file("ordner.xlsx")), std::string::npos);
    EXPECT_EQ(platform.count("info"), 0);
}

TEST_F(ExcelExport, MenuCommandDialogAndMessages) {
    // Without boxes nothing is asked and nothing written.
    tool.create_circlebox("engpass", 300, 300);
    tool.export_textfields_to_excel();
    EXPECT_TRUE(platform.file_dialogs.empty());
    ASSERT_EQ(platform.count("info"), 1);
    EXPECT_EQ(platform.last("info")->title, "EXCEL-Export");
    EXPECT_EQ(platform.last("info")->text, "Es wurden keine Kästchen-Daten gefunden,\ndie exportiert werden können.");

    open("every_box_type.quom");
    struct Case {
        std::string current, file, dir;
    };
    // The suggestion drops .quom from the current name and starts in that file's directory. A bare
    // name gives no directory, and an empty name gives the fixed file name and the working
    // directory.
    const Case cases[] = {
        {"unbenannt.quom", "unbenannt - Textfelder-Tabellen.xlsx", ""},
        {"/daten/werk/Linie 3.quom", "Linie 3 - Textfelder-Tabellen.xlsx", "/daten/werk"},
        {"", "QUOM-Textfeld-Tabellen.xlsx", QDir::currentPath().toStdString()},
    };
    for (const Case& c : cases) {
        tool.shell.current_filename = c.current;
        // Dialogs accumulate over the runs; clearing them makes entry 0 the one from this case.
        platform.file_dialogs.clear();
        tool.export_textfields_to_excel();  // cancelled: the queue is empty
        ASSERT_EQ(platform.file_dialogs.size(), 1u);
        const FileDialogOptions& o = platform.file_dialogs[0];
        EXPECT_EQ(o.initial_file, c.file);
        EXPECT_EQ(o.initial_dir, c.dir);
        EXPECT_EQ(o.title, "Textfeld-Tabellen im EXCEL-Format speichern");
        EXPECT_EQ(o.default_extension, ".xlsx");
        ASSERT_EQ(o.file_types.size(), 2u);
        EXPECT_EQ(o.file_types[0].label, "EXCEL-Datei");
        EXPECT_EQ(o.file_types[0].pattern, "*.xlsx");
    }
    // The one message counted here is still the one about missing box data from the start of the
    // test.
    EXPECT_EQ(platform.count("info"), 1);  // a cancel shows nothing

    const std::string path = out_file("ok.xlsx");
    platform.file_answers.push_back(path);
    tool.export_textfields_to_excel();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    // The text ends after "exportiert.", as no cell was shortened and so no note is appended.
    EXPECT_EQ(platform.last("info")->text, "Die Tabellen wurden erfolgreich in\n" + path + "\nexportiert.");
}

namespace {

// Goes through the JSON and text conversion of the file format, so the tests start from a real
// file that the tool opens. The file is flushed and closed when f goes out of scope, before the
// caller reads it.
void write_quom(const Document& d, const std::string& path) {
    const DocumentMeta meta{.file_name = "karte.quom", .program_title = "T", .user_email = "a@b", .created_at = "x"};
    const std::string text = diagram_to_text(to_json(d, meta));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A map opened from its file in the tool and written as a workbook.
struct FiguresWorkbook : test::ExportFixture {
    // Both files take the given name, so two calls in one test leave two workbooks to compare. It
    // returns a value, which rules out ASSERT: after a failed step the path is returned all the
    // same.
    std::string workbook_of(const Document& d, const std::string& name) {
        write_quom(d, out_file(name + ".quom"));
        EXPECT_TRUE(tool.open_path(out_file(name + ".quom")));
        const std::string xlsx = out_file(name + ".xlsx");
        std::string error;
        EXPECT_TRUE(write_textfields_workbook(tool, xlsx, error)) << error;
        return xlsx;
    }
    // The last sheet's XML.
    static std::string last_sheet(const std::string& xlsx) {
        // The number of tabs serves as the number of the last sheet's part, which presumes that
        // the parts are numbered in tab order.
        const auto names = all_matches(part(xlsx, "xl/workbook.xml"), "<sheet name=\"([^\"]+)\"");
        return part(xlsx, "xl/worksheets/sheet" + std::to_string(names.size()) + ".xml");
    }
};

// The shared strings of a workbook in their order.
std::vector<std::string> shared_strings(const std::string& xlsx) {
    return all_matches(part(xlsx, "xl/sharedStrings.xml"), "<t[^>]*>([^<]*)</t>");
}

// A cell's content as a text: a number as written, a shared string by its text.
std::string cell(const std::string& sheet, const std::vector<std::string>& strings, const std::string& ref) {
    // The lazy [^>]*? leaves t="s" to the group; a greedy one would swallow it, and a string's
    // index would pass for a number. That mark must be the last attribute. The quote after the
    // reference keeps A1 from matching A10.
    const std::regex re("<c r=\"" + ref + "\"[^>]*?(t=\"s\")?>(?:<v>([^<]*)</v>)?");
    std::smatch m;
    // Distinct from the empty string, which a blank cell gives because the v element is optional
    // in the pattern.
    if (!std::regex_search(sheet, m, re)) return "<none>";
    if (m[1].matched) return strings.at(std::stoul(m[2]));
    return m[2];
}

}  // namespace

TEST_F(FiguresWorkbook, TheFiguresSheetAndItsChartComeOnlyWithABasis) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    test::WorkedExample ex;
    const std::string with = workbook_of(ex.b.doc, "mit");
    // The same document is written a second time with just the basis removed, so differences
    // between the two workbooks come from the basis.
    ex.b.doc.metrics_basis.reset();
    const std::string plain = workbook_of(ex.b.doc, "ohne");

    const std::vector<std::string> before = all_matches(part(plain, "xl/workbook.xml"), "<sheet name=\"([^\"]+)\"");
    std::vector<std::string> after = before;
    after.push_back("Kennzahlen");
    EXPECT_EQ(all_matches(part(with, "xl/workbook.xml"), "<sheet name=\"([^\"]+)\""), after);
    EXPECT_EQ(before.back(), "marker");

    // Without a basis nothing of the figures is there; the sheets before
    // "Kennzahlen" are the same either way.
    EXPECT_EQ(part(plain, "xl/charts/chart1.xml"), "");
    EXPECT_EQ(part(plain, "xl/drawings/drawing1.xml"), "");
    // The sheets' XML contains style numbers and shared string indices. It can stay identical only
    // if the figures sheet doesn't renumber those the earlier sheets use.
    for (std::size_t n = 1; n <= before.size(); ++n) {
        const std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
        EXPECT_EQ(part(plain, name), part(with, name)) << name;
    }

    const std::string figures = last_sheet(with);
    ASSERT_TRUE(well_formed(figures));
    const std::vector<std::string> strings = shared_strings(with);
    struct Case {
        const char* ref;
        std::string text;
    };
    // Sägen, Fräsen, Montage in stream order; Fräsen is over takt and the bottleneck.
    const Case cells[] = {
        {"A1", "Prozess"}, {"A2", "Sägen"}, {"A3", "Fräsen"}, {"A4", "Montage"},
        {"B3", "3"},       {"C3", "95"},    {"D3", "0.8"},    {"E3", "118.75"},
        {"H2", "3"},       {"H3", "3"},     {"H4", "1.5"},    {"I2", "105"},
        {"J3", "Engpass, über Kundentakt"}, {"J2", ""},
    };
    // E3 is 95 / 0.8 = 118.75, which lies above the takt of 105 in column I, although the bare 95
    // in C3 doesn't. That is why J3 carries the remark, while J2 is blank.
    for (const Case& c : cells) EXPECT_EQ(cell(figures, strings, c.ref), c.text) << c.ref;

    // The totals below the table, found by their labels.
    auto total = [&](const std::string& label) {
        // The table ends in row 4, so the search starts below it and depends on the labels, not on
        // the exact rows. An unknown label gives a text that std::stod() would reject with an
        // exception.
        for (int r = 5; r < 40; ++r)
            if (cell(figures, strings, "A" + std::to_string(r)) == label) return cell(figures, strings, "B" + std::to_string(r));
        return std::string("<missing>");
    };
    EXPECT_EQ(total("Kundentakt"), "105");
    EXPECT_EQ(total("Prozesszeit"), "205");
    EXPECT_EQ(total("Wartezeit"), "9.5");
    // The tolerances are half a unit of the last quoted digit. The figures fit together: 9.50407 −
    // 9.5 = 0.00407, and 0.00407 / 9.50407 is about 0.000428.
    EXPECT_NEAR(std::stod(total("Durchlaufzeit")), 9.50407, 5e-6);
    EXPECT_NEAR(std::stod(total("Flussgrad (Wertschöpfungsanteil)")), 0.000428, 5e-7);
    EXPECT_EQ(total("Engpass"), "Fräsen");
    EXPECT_EQ(total("Kritischer Pfad"), "Sägen → Fräsen → Montage");

    // A column chart of the cycle times over the processes, and the takt as a line.
    const std::string chart = part(with, "xl/charts/chart1.xml");
    ASSERT_TRUE(well_formed(chart));
    EXPECT_NE(chart.find("<c:barChart>"), std::string::npos);
    EXPECT_NE(chart.find("<c:barDir val=\"col\"/>"), std::string::npos);
    // Rows 2 to 4 are the three processes; a range that took in the header or the totals would not
    // match.
    for (const char* range : {"Kennzahlen!$A$2:$A$4", "Kennzahlen!$C$2:$C$4", "Kennzahlen!$E$2:$E$4", "Kennzahlen!$I$2:$I$4"})
        EXPECT_NE(chart.find(range), std::string::npos) << range;
    EXPECT_NE(chart.find("<c:trendlineType val=\"linear\"/>"), std::string::npos);
    EXPECT_NE(chart.find("Kundentakt 105 s"), std::string::npos);
    // The chart appears on the sheet through this relationship to its drawing; the chart part
    // alone wouldn't show it.
    EXPECT_NE(part(with, "xl/worksheets/_rels/sheet" + std::to_string(after.size()) + ".xml.rels").find("drawing1.xml"),
              std::string::npos);
}

TEST_F(FiguresWorkbook, UnknownFiguresReadUnclearAndTheUnreadableTextIsListed) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
    // The argument becomes the text of Fräsen's cycle time, which can't be read as a number.
    const test::WorkedExample ex("schnell");
    const std::string xlsx = workbook_of(ex.b.doc, "unklar");

    const std::string figures = last_sheet(xlsx);
    const std::vector<std::string> strings = shared_strings(xlsx);
    EXPECT_EQ(cell(figures, strings, "C3"), "unklar");  // Fräsen's cycle time
    // The neighbouring process keeps its figure: one unreadable text doesn't make the whole column
    // unclear.
    EXPECT_EQ(cell(figures, strings, "C2"), "40");
    bool listed = false;
    // The row of the list isn't fixed, so the rows below the table are scanned. Label, box id and
    // original text must stand in the same row to count.
    for (int r = 5; r < 60; ++r)
        listed = listed || (cell(figures, strings, "A" + std::to_string(r)) == "mittlere Zykluszeit" &&
                            cell(figures, strings, "B" + std::to_string(r)) == std::to_string(ex.fraesen) &&
                            cell(figures, strings, "C" + std::to_string(r)) == "schnell");
    EXPECT_TRUE(listed);
}

TEST_F(ExcelExport, OpensInAnOfficeSuiteWhenOneIsInstalled) {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) GTEST_SKIP() << "no office suite installed";
    write_fixture();
    // The figures sheet with its chart, too.
    write_quom(test::WorkedExample().b.doc, out_file("kennzahlen.quom"));
    ASSERT_TRUE(tool.open_path(out_file("kennzahlen.quom")));
    std::string error;
    ASSERT_TRUE(write_textfields_workbook(tool, out_file("kennzahlen.xlsx"), error)) << error;
    // The base names serve for both the workbook and the csv file, which the conversion puts into
    // the same scratch directory.
    for (const char* name : {"tabellen", "kennzahlen"}) {
        QProcess p;
        p.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                         QStringLiteral("--outdir"), out.path(), out.filePath(QString::fromLatin1(name) + ".xlsx")});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << name;
        // A workbook the suite has to repair comes out empty or not at all.
        QFile csv(out.filePath(QString::fromLatin1(name) + ".csv"));
        // By default the csv holds the first sheet, so for "kennzahlen" this shows that the
        // workbook with the chart loads, not what the figures sheet contains.
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << name;
        EXPECT_GT(csv.size(), 0) << name;
    }
}
