/*
 * Checks the German sentences shown when a file command fails, along two separate routes. System
 * error numbers are turned into text directly, with the kind of access deciding between wordings.
 * Broken diagram texts go through the real parser: the byte position in its exception is
 * classified together with the text, and the result becomes a sentence with line and column. Both
 * tests run through tables of input and exact expected wording, so a changed sentence has to be
 * changed here too.
 */
#include "platform/FileMessages.h"
#include "persistence/FileFormat.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace quom;

// Every system error a file command can meet has its German sentence; an
// unknown one is named by its number, never in the system's English.
TEST(FileMessages, SystemErrorsBecomeGermanSentences) {
    // The same number can need two sentences: ENOENT means a missing file when reading but a
    // missing folder when writing. EPROTO serves as the error without a sentence of its own; 71 is
    // its number on common Linux systems.
    const struct {
        int error;
        FileAccess access;
        const char* text;
    } cases[] = {
        {ENOENT, FileAccess::Read, "Die Datei ist nicht vorhanden."},
        {ENOENT, FileAccess::Write, "Der Ordner ist nicht vorhanden."},
        {ENOTDIR, FileAccess::Read, "Ein Teil des Pfads ist kein Ordner."},
        {EACCES, FileAccess::Read, "Keine Leseberechtigung für diese Datei."},
        {EPERM, FileAccess::Read, "Keine Leseberechtigung für diese Datei."},
        {EACCES, FileAccess::Write, "Keine Schreibberechtigung für diesen Ordner."},
        {EROFS, FileAccess::Write, "Der Datenträger ist schreibgeschützt."},
        {ENOSPC, FileAccess::Write, "Auf dem Datenträger ist nicht genügend Speicherplatz frei."},
        {EDQUOT, FileAccess::Write, "Auf dem Datenträger ist nicht genügend Speicherplatz frei."},
        {EISDIR, FileAccess::Read, "Das ist ein Ordner, keine Datei."},
        {ENAMETOOLONG, FileAccess::Write, "Der Dateiname ist zu lang."},
        {ELOOP, FileAccess::Read, "Der Pfad enthält zu viele Verknüpfungen (symbolische Links)."},
        {EIO, FileAccess::Read, "Beim Lesen vom Datenträger trat ein Fehler auf."},
        {EIO, FileAccess::Write, "Beim Schreiben auf den Datenträger trat ein Fehler auf."},
        {EMFILE, FileAccess::Read, "Es sind zu viele Dateien gleichzeitig geöffnet."},
        {EBUSY, FileAccess::Write, "Die Datei wird gerade von einem anderen Programm verwendet."},
        {EFBIG, FileAccess::Write, "Die Datei ist zu groß für diesen Datenträger."},
        {ENOMEM, FileAccess::Read, "Nicht genügend Arbeitsspeicher frei."},
        {EXDEV, FileAccess::Write, "Die Datei kann nicht über Datenträger hinweg ersetzt werden."},
        {EPROTO, FileAccess::Read, "Unbekannter Systemfehler (Nummer 71)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(system_error_text(c.error, c.access), c.text);
    }
}

namespace {

// Returns the sentence for a text that fails to parse, or "gelesen" if it parses. Any other
// exception type passes through and fails the test.
std::string parse_failure_of(const std::string& text) {
    try {
        parse_diagram_text(text);
    } catch (const JsonTextInvalid& e) {
        // The exception gives only a byte offset, so the text is needed again to count lines and
        // characters up to it.
        return json_failure_text(classify_json_failure(text, e.byte));
    }
    return "gelesen";
}

}  // namespace

// Each class of the reader's complaints, with the place in lines and
// characters (an umlaut is one character, not two bytes).
TEST(FileMessages, ParserErrorsNameTheCauseAndThePlace) {
    // Columns count from 1. In the "Größe" row the stray x is the 19th character but the 21st byte
    // of its line. A text that breaks off is reported one past its last character: the third line
    // of the "boxes" row has 12 characters, giving column 13.
    const struct {
        const char* text;
        const char* sentence;
    } cases[] = {
        {"", "Die Datei ist leer."},
        {" \n\t ", "Die Datei ist leer."},
        {"\x89PNG\r\n\x1a\n", "Das ist keine Wertstrom-Datei (kein JSON-Text)."},
        {"PK\x03\x04 zip", "Das ist keine Wertstrom-Datei (kein JSON-Text)."},
        {"  <html></html>", "Das ist keine Wertstrom-Datei (kein JSON-Text)."},
        {"{\n  \"version\": 4,\n  \"boxes\": [", "Die Datei ist unvollständig: sie bricht in Zeile 3, Spalte 13 ab."},
        {"{\"a\": \"offen", "Die Datei ist unvollständig: sie bricht in Zeile 1, Spalte 13 ab."},
        {"{\n  \"version\": 4,\n  \"name\": \"Größe\" x\n}", "Die Datei ist beschädigt: Fehler in Zeile 3, Spalte 19."},
        {"{\"a\": 1,,}", "Die Datei ist beschädigt: Fehler in Zeile 1, Spalte 9."},
        {"{\"a\": \"\xff\"}", "Die Datei ist beschädigt: Fehler in Zeile 1, Spalte 8."},
        {"{\"a\": 1}", "gelesen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_failure_of(c.text), c.sentence);
    }
}
