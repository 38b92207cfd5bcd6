/*
 * Turns typed text into numbers with units by scanning UTF-8 bytes from left to right. The helpers
 * at the bottom report how many bytes a blank, minus or letter takes at a position, 0 meaning no
 * match, so callers can add the result to their index. scan_number and scan_unit build on them and
 * return where they stopped. read_number and read_quantity demand that nothing is left after that
 * point, while read_quantities carries on from it to the next number. The one thing the functions
 * share is the constant table of unit words.
 */
#include "document/Quantities.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace quom {

namespace {

// A plain range test accepts every char value; std::isdigit is undefined for the negative values
// that bytes of umlauts can have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes of the blank at `i`: ASCII blanks, and the no-break and thin spaces
// that word processors put between digit groups.
std::size_t space_at(std::string_view s, std::size_t i) {
    // A position at or past the end gives 0, so callers may probe ahead without a check of their
    // own; compare() would throw for a position past the end.
    if (i >= s.size()) return 0;
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
    // compare() shortens the count to what is left of the text, so a sequence cut off at the end
    // simply does not match.
    if (s.compare(i, 2, "\xC2\xA0") == 0) return 2;                                    // U+00A0
    if (s.compare(i, 3, "\xE2\x80\xAF") == 0 || s.compare(i, 3, "\xE2\x80\x89") == 0)  // U+202F, U+2009
        return 3;
    return 0;
}

// Bytes of a minus sign at `i` ("-" or U+2212), 0 for none.
std::size_t minus_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    if (s[i] == '-') return 1;
    if (s.compare(i, 3, "\xE2\x88\x92") == 0) return 3;
    return 0;
}

// A letter of a word: ASCII letters and any non-ASCII character that is not
// a blank or a minus (umlauts and ß in unit words and names).
std::size_t letter_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    if (is_ascii_letter(s[i])) return 1;
    const auto b = static_cast<unsigned char>(s[i]);
    // These blanks and the U+2212 minus also start with a byte of 0x80 or more. Without this test
    // a no-break space after "45" would become the first letter of the unit.
    if (b < 0x80 || space_at(s, i) || minus_at(s, i)) return 0;
    // The lead byte tells the length: "ü" starts with 0xC3 and takes 2 bytes. A stray continuation
    // byte counts as 1, and the minimum below keeps a cut-off character inside the text.
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

std::size_t skip_spaces(std::string_view s, std::size_t i) {
    while (std::size_t n = space_at(s, i)) i += n;
    return i;
}

std::size_t digit_run(std::string_view s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && is_digit(s[j])) ++j;
    return j - i;
}

// What scan_number found. `end` is set even when there is no value, so a caller can step over
// digits that form no number.
struct ScannedNumber {
    std::size_t end = 0;
    std::optional<double> value;  // nothing: the digits and separators form no number
};

// The number whose first digit is at `i`. Points, commas and single blanks
// between digits are taken as its separators; a blank only before a group
// of exactly three digits (so "800 640" stays two numbers).
ScannedNumber scan_number(std::string_view s, std::size_t i) {
    // One more run than separators: "1.234,5" gives the runs "1", "234", "5" and the separators
    // '.' and ','.
    std::vector<std::string_view> runs;
    std::vector<char> seps;  // '.', ',' or ' '
    std::size_t j = i;
    for (;;) {
        const std::size_t n = digit_run(s, j);
        runs.push_back(s.substr(j, n));
        j += n;
        // A point or comma counts as a separator just when a digit follows; in "45." the number
        // ends after the 5 and the point stays for the caller.
        if (j < s.size() && (s[j] == '.' || s[j] == ',') && j + 1 < s.size() && is_digit(s[j + 1])) {
            seps.push_back(s[j]);
            ++j;
            continue;
        }
        if (const std::size_t blank = space_at(s, j)) {
            // Blanks group digits only after a first run of up to three and while no point or
            // comma has come: "1 440" goes on, whereas "1440 640" ends after 1440 and "1,5 300"
            // after the 5.
            const bool groups_so_far = runs.front().size() <= 3 &&
                                       std::all_of(seps.begin(), seps.end(), [](char c) { return c == ' '; });
            if (groups_so_far && digit_run(s, j + blank) == 3) {
                seps.push_back(' ');
                j += blank;
                continue;
            }
        }
        break;
    }
    ScannedNumber out;
    out.end = j;

    // A comma is the decimal mark and comes last; what stands before it is
    // grouped by one kind of separator only.
    std::size_t commas = 0;
    for (char c : seps) commas += c == ',' ? 1 : 0;
    // Rejects "1,5,3" and "1,234.5": a second comma, or anything after the decimal comma, leaves
    // the value empty.
    if (commas > 1 || (commas == 1 && seps.back() != ',')) return out;
    const std::size_t group_seps = seps.size() - commas;
    std::string integer(runs.front());
    std::string fraction;
    if (group_seps > 0) {
        // Mixed grouping such as "1 234.567" is refused rather than guessed at.
        const char kind = seps.front();
        for (std::size_t k = 0; k < group_seps; ++k)
            if (seps[k] != kind) return out;
        // The first group may have one to three digits, the later ones exactly three. The run
        // after a comma is the fraction and is not checked here.
        bool grouped = runs.front().size() <= 3;
        for (std::size_t k = 1; k <= group_seps; ++k) grouped = grouped && runs[k].size() == 3;
        // A single point is ambiguous, and the digits after it decide: three make it a thousands
        // point, so "1.000" is 1000, and another count makes it a decimal point, so "1234.5" is
        // 1234.5.
        if (kind == '.' && commas == 0 && group_seps == 1 && runs[1].size() != 3) {
            fraction = std::string(runs[1]);  // "1.5": a decimal point
        } else if (grouped) {
            for (std::size_t k = 1; k <= group_seps; ++k) integer.append(runs[k]);
        } else {
            return out;  // "1234.567", "1.23.4": neither grouping nor a decimal
        }
    }
    if (commas == 1) fraction = std::string(runs.back());

    // The pieces are put together in the form from_chars expects: "1.234,5" becomes "1234.5".
    std::string plain = integer;
    if (!fraction.empty()) plain.append(".").append(fraction);
    double value = 0;
    // from_chars ignores the process locale, so the point is right everywhere. A number too large
    // for a double comes back with an error and leaves the value empty.
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc{} || result.ptr != plain.data() + plain.size()) return out;
    out.value = value;
    return out;
}

// Changes A to Z alone and leaves the bytes of umlauts as they are, so the words in the table have
// to be written in lower case.
std::string lower_ascii(std::string_view word) {
    std::string w(word);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return w;
}

// One spelling of a unit; the number typed is multiplied by `factor` to get the value in `unit`.
// "1,5 min" becomes 90 seconds and "2 Wochen" 10 working days.
struct UnitWord {
    const char* word;
    QuantityUnit unit;
    double factor;
};

const UnitWord UNIT_WORDS[] = {
    {"s", QuantityUnit::Seconds, 1},          {"sek", QuantityUnit::Seconds, 1},
    {"sec", QuantityUnit::Seconds, 1},        {"secs", QuantityUnit::Seconds, 1},
    {"sekunde", QuantityUnit::Seconds, 1},    {"sekunden", QuantityUnit::Seconds, 1},
    {"second", QuantityUnit::Seconds, 1},     {"seconds", QuantityUnit::Seconds, 1},
    {"min", QuantityUnit::Seconds, 60},       {"mins", QuantityUnit::Seconds, 60},
    {"minute", QuantityUnit::Seconds, 60},    {"minuten", QuantityUnit::Seconds, 60},
    {"minutes", QuantityUnit::Seconds, 60},   {"h", QuantityUnit::Seconds, 3600},
    {"std", QuantityUnit::Seconds, 3600},     {"stunde", QuantityUnit::Seconds, 3600},
    {"stunden", QuantityUnit::Seconds, 3600}, {"hour", QuantityUnit::Seconds, 3600},
    {"hours", QuantityUnit::Seconds, 3600},   {"hrs", QuantityUnit::Seconds, 3600},
    {"d", QuantityUnit::WorkingDays, 1},      {"tg", QuantityUnit::WorkingDays, 1},
    {"tag", QuantityUnit::WorkingDays, 1},    {"tage", QuantityUnit::WorkingDays, 1},
    {"tagen", QuantityUnit::WorkingDays, 1},  {"at", QuantityUnit::WorkingDays, 1},
    {"arbeitstag", QuantityUnit::WorkingDays, 1}, {"arbeitstage", QuantityUnit::WorkingDays, 1},
    {"arbeitstagen", QuantityUnit::WorkingDays, 1}, {"day", QuantityUnit::WorkingDays, 1},
    {"days", QuantityUnit::WorkingDays, 1},   {"wo", QuantityUnit::WorkingDays, 5},
    {"woche", QuantityUnit::WorkingDays, 5},  {"wochen", QuantityUnit::WorkingDays, 5},
    {"week", QuantityUnit::WorkingDays, 5},   {"weeks", QuantityUnit::WorkingDays, 5},
    {"stk", QuantityUnit::Pieces, 1},         {"stck", QuantityUnit::Pieces, 1},
    {"st", QuantityUnit::Pieces, 1},          {"stück", QuantityUnit::Pieces, 1},
    {"stücke", QuantityUnit::Pieces, 1},      {"stueck", QuantityUnit::Pieces, 1},
    {"teil", QuantityUnit::Pieces, 1},        {"teile", QuantityUnit::Pieces, 1},
    {"pc", QuantityUnit::Pieces, 1},          {"pcs", QuantityUnit::Pieces, 1},
    {"ma", QuantityUnit::Persons, 1},         {"mitarbeiter", QuantityUnit::Persons, 1},
    {"mitarbeiterin", QuantityUnit::Persons, 1}, {"mitarbeitende", QuantityUnit::Persons, 1},
    {"person", QuantityUnit::Persons, 1},     {"personen", QuantityUnit::Persons, 1},
    {"pers", QuantityUnit::Persons, 1},       {"prozent", QuantityUnit::Percent, 0.01},
};

// The result points into the constant table, so it stays valid for the whole run; null means the
// word is no known unit.
const UnitWord* unit_word(std::string_view word) {
    const std::string w = lower_ascii(word);
    for (const UnitWord& u : UNIT_WORDS)
        if (w == u.word) return &u;
    return nullptr;
}

// The unit after a number: "%" or a word with an optional closing point.
struct ScannedUnit {
    std::size_t end = 0;
    QuantityUnit unit = QuantityUnit::None;
    double factor = 1;
};

// Reads the unit after a number, blanks before it included. With neither a word nor "%" there,
// `end` is the given position, so those blanks are not consumed.
ScannedUnit scan_unit(std::string_view s, std::size_t i) {
    const std::size_t at = skip_spaces(s, i);
    if (at < s.size() && s[at] == '%') return {at + 1, QuantityUnit::Percent, 0.01};
    std::size_t j = at, letters = 0;
    // Letters are counted as characters, not bytes, because the test for short names below goes by
    // what the user sees.
    while (std::size_t n = letter_at(s, j)) {
        j += n;
        ++letters;
    }
    if (letters == 0) return {i, QuantityUnit::None, 1};
    const std::string_view word = s.substr(at, j - at);
    // Known words come before names, so "2 MA" means persons although two capitals would also pass
    // as a label.
    if (const UnitWord* u = unit_word(word)) {
        if (j < s.size() && s[j] == '.') ++j;  // "Sek.", "Std."
        return {j, u->unit, u->factor};
    }
    // A glued name ("800A") or a short one ("800 A / 640 B") names a variant.
    if (letters <= 2 && word.front() >= 'A' && word.front() <= 'Z') return {j, QuantityUnit::Label, 1};
    // An unknown word is still a unit of its own kind: "5 kg" keeps the value 5 with the unit
    // Other.
    return {j, QuantityUnit::Other, 1};
}

// Works from the back by whole characters: it steps over continuation bytes to a lead byte, then
// checks that a blank starting there reaches exactly to the end. This way a trailing no-break
// space is removed in one piece.
std::string_view trimmed(std::string_view s) {
    std::size_t b = skip_spaces(s, 0);
    std::size_t e = s.size();
    while (e > b) {
        std::size_t k = e - 1;
        while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;  // start of the last character
        if (space_at(s, k) != e - k) break;
        e = k;
    }
    return s.substr(b, e - b);
}

}  // namespace

bool is_unfilled(std::string_view text) {
    const std::string_view t = trimmed(text);
    return t.empty() || t == "???";
}

std::optional<double> read_number(std::string_view text) {
    const std::string_view t = trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (const std::size_t m = minus_at(t, 0)) {
        negative = true;
        i = m;
    } else if (!t.empty() && t[0] == '+') {
        i = 1;
    }
    // A digit must follow the sign directly, so "- 5" and ",5" are no numbers here; read_quantity
    // does allow a blank after the sign.
    if (i >= t.size() || !is_digit(t[i])) return std::nullopt;
    const ScannedNumber n = scan_number(t, i);
    // Leftover text makes the result empty, so "45 s" is not read as 45.
    if (!n.value || n.end != t.size()) return std::nullopt;
    return negative ? -*n.value : *n.value;
}

QuantityReading read_quantity(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty() || t == "???") return {};
    // Prepared for the exits below: from here on something was entered, so a failure is Unclear
    // and no longer Empty.
    QuantityReading unclear{ReadStatus::Unclear, {}};
    std::size_t i = 0;
    bool negative = false;
    if (const std::size_t m = minus_at(t, 0)) {
        negative = true;
        i = m;
    } else if (t[0] == '+') {
        i = 1;
    }
    i = skip_spaces(t, i);
    if (i >= t.size() || !is_digit(t[i])) return unclear;
    const ScannedNumber n = scan_number(t, i);
    if (!n.value) return unclear;
    const ScannedUnit u = scan_unit(t, n.end);
    std::size_t j = u.end;
    // A time per piece: "45 s/Stk", "45 s pro Stück".
    if (u.unit == QuantityUnit::Seconds) {
        // Looks for the piece a time is for. In "45 s/Stk" the part after the slash has to be a
        // piece unit; it is consumed, and the result stays 45 seconds. "pro" needs a blank behind
        // it, so a longer word starting that way does not count.
        std::size_t k = skip_spaces(t, j);
        bool per = false;
        if (k < t.size() && t[k] == '/') {
            per = true;
            ++k;
        } else if (t.compare(k, 3, "pro") == 0 && space_at(t, k + 3)) {
            per = true;
            k += 3;
        }
        if (per) {
            const ScannedUnit piece = scan_unit(t, k);
            if (piece.unit != QuantityUnit::Pieces) return unclear;
            j = piece.end;
        }
    }
    // Whatever is left after the unit makes the whole text unclear, as in "45 s ca.".
    if (skip_spaces(t, j) != t.size()) return unclear;
    const double value = *n.value * u.factor;
    return {ReadStatus::Read, {negative ? -value : value, u.unit}};
}

QuantityList read_quantities(std::string_view text) {
    QuantityList out;
    const std::string_view t = trimmed(text);
    if (t.empty() || t == "???") return out;
    std::size_t i = 0;
    bool after_word = false;  // the previous character belongs to a word: "A1", "KW12" are names
    while (i < t.size()) {
        if (is_digit(t[i])) {
            const ScannedNumber n = scan_number(t, i);
            // Digits inside a name are skipped as a whole number, and the flag stays set, so in
            // "A1B2" neither digit is taken for a quantity.
            if (after_word) {
                i = n.end;
                continue;
            }
            // One unreadable number discards the quantities found before it, so a caller does not
            // get part of a stock label as if it were complete.
            if (!n.value) return {ReadStatus::Unclear, {}};
            bool negative = false;
            if (i > 0) {
                // A minus directly before the digits, not joining two numbers ("40-45").
                std::size_t m = i >= 3 && minus_at(t, i - 3) == 3 ? 3 : i >= 1 && t[i - 1] == '-' ? 1 : 0;
                // The hyphen is a sign at the start of the text, after a blank or after "(": "-5"
                // is negative, while in "40-45" a digit stands before it and 45 stays positive.
                if (m && (i - m == 0 || space_at(t, i - m - 1) || (i - m >= 1 && t[i - m - 1] == '(')))
                    negative = true;
            }
            const ScannedUnit u = scan_unit(t, n.end);
            const double value = *n.value * u.factor;
            out.quantities.push_back({negative ? -value : value, u.unit});
            i = u.end;
            // Digits glued to a unit belong to that word, just as they do after a name.
            after_word = u.unit != QuantityUnit::None;
            continue;
        }
        if (const std::size_t n = letter_at(t, i)) {
            i += n;
            after_word = true;
            continue;
        }
        after_word = false;
        ++i;
    }
    // Text without a quantity, such as "A1", counts as Empty and not as Unclear.
    out.status = out.quantities.empty() ? ReadStatus::Empty : ReadStatus::Read;
    return out;
}

std::optional<Quantity> time_unit_of(std::string_view word) {
    std::string_view w = trimmed(word);
    if (!w.empty() && w.back() == '.') w.remove_suffix(1);
    const UnitWord* u = unit_word(w);
    if (!u || (u->unit != QuantityUnit::Seconds && u->unit != QuantityUnit::WorkingDays)) return std::nullopt;
    // The factor is returned as the value: "min" gives 60 seconds, "Wochen" 5 working days. A
    // caller multiplies a bare number by it.
    return Quantity{u->factor, u->unit};
}

}  // namespace quom
