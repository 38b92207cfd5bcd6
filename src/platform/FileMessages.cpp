#include "platform/FileMessages.h"

#include <cerrno>

namespace quom {

std::string system_error_text(int error_number, FileAccess access) {
    const bool write = access == FileAccess::Write;
    switch (error_number) {
    case ENOENT:
        return write ? "Der Ordner ist nicht vorhanden." : "Die Datei ist nicht vorhanden.";
    case ENOTDIR:
        return "Ein Teil des Pfads ist kein Ordner.";
    case EACCES:
    case EPERM:
        return write ? "Keine Schreibberechtigung für diesen Ordner." : "Keine Leseberechtigung für diese Datei.";
    case EROFS:
        return "Der Datenträger ist schreibgeschützt.";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Auf dem Datenträger ist nicht genügend Speicherplatz frei.";
    case EISDIR:
        return "Das ist ein Ordner, keine Datei.";
    case ENAMETOOLONG:
        return "Der Dateiname ist zu lang.";
    case ELOOP:
        return "Der Pfad enthält zu viele Verknüpfungen (symbolische Links).";
    case EIO:
        return write ? "Beim Schreiben auf den Datenträger trat ein Fehler auf."
                     : "Beim Lesen vom Datenträger trat ein Fehler auf.";
    case EMFILE:
    case ENFILE:
        return "Es sind zu viele Dateien gleichzeitig geöffnet.";
    case EBUSY:
    case ETXTBSY:
        return "Die Datei wird gerade von einem anderen Programm verwendet.";
    case EFBIG:
        return "Die Datei ist zu groß für diesen Datenträger.";
    case ENOMEM:
        return "Nicht genügend Arbeitsspeicher frei.";
    case EXDEV:
        return "Die Datei kann nicht über Datenträger hinweg ersetzt werden.";
    default:
        return "Unbekannter Systemfehler (Nummer " + std::to_string(error_number) + ").";
    }
}

JsonFailure classify_json_failure(const std::string& text, std::size_t byte) {
    JsonFailure f;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        f.problem = JsonProblem::Empty;
        return f;
    }
    // The reader counts bytes from 1 and stops one past the end when the text ends early.
    const std::size_t at = byte == 0 ? 0 : byte - 1;
    std::size_t stop = at < text.size() ? at : text.size();
    for (std::size_t i = 0; i < stop; ++i) {
        if (text[i] == '\n') {
            ++f.line;
            f.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++f.column;  // a character, not a continuation byte of one
        }
    }
    if (at >= text.size()) f.problem = JsonProblem::Truncated;
    else if (at <= first) f.problem = JsonProblem::NotJson;
    else f.problem = JsonProblem::Damaged;
    return f;
}

std::string json_failure_text(const JsonFailure& f) {
    const std::string where = "Zeile " + std::to_string(f.line) + ", Spalte " + std::to_string(f.column);
    switch (f.problem) {
    case JsonProblem::Empty: return "Die Datei ist leer.";
    case JsonProblem::NotJson: return "Das ist keine Wertstrom-Datei (kein JSON-Text).";
    case JsonProblem::Truncated: return "Die Datei ist unvollständig: sie bricht in " + where + " ab.";
    case JsonProblem::Damaged: return "Die Datei ist beschädigt: Fehler in " + where + ".";
    }
    return "Die Datei ist beschädigt.";
}

}  // namespace quom
