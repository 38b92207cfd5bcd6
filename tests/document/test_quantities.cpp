#include "document/Quantities.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace quom;

namespace {

struct QuantityCase {
    const char* text;
    ReadStatus status;
    double value;
    QuantityUnit unit;
};

std::string shown(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

// Every unit and form a box field takes, with both decimal marks and the
// thousands separators; what is not one readable quantity stays unclear.
TEST(Quantities, OneQuantityPerText) {
    using enum QuantityUnit;
    const ReadStatus R = ReadStatus::Read, U = ReadStatus::Unclear, E = ReadStatus::Empty;
    const QuantityCase cases[] = {
        // seconds, minutes, hours
        {"45 s", R, 45, Seconds},
        {"45s", R, 45, Seconds},
        {"45 Sek.", R, 45, Seconds},
        {"45 sec", R, 45, Seconds},
        {"45 Sekunden", R, 45, Seconds},
        {"1,5 min", R, 90, Seconds},
        {"1.5 Min.", R, 90, Seconds},
        {"2 h", R, 7200, Seconds},
        {"2 Std.", R, 7200, Seconds},
        {"0,5 Stunden", R, 1800, Seconds},
        {"45 s/Stk", R, 45, Seconds},
        {"45 s pro Stück", R, 45, Seconds},
        // working days and weeks
        {"3 Tage", R, 3, WorkingDays},
        {"3 Tg", R, 3, WorkingDays},
        {"1,5 Tg.", R, 1.5, WorkingDays},
        {"3 d", R, 3, WorkingDays},
        {"1 Woche", R, 5, WorkingDays},
        {"2 Wochen", R, 10, WorkingDays},
        // pieces, thousands separators
        {"1.440 Stk", R, 1440, Pieces},
        {"1 440 Stück", R, 1440, Pieces},
        {"1\xC2\xA0" "440 Stk", R, 1440, Pieces},  // a no-break space between the groups
        {"27.600", R, 27600, None},
        {"1.000", R, 1000, None},
        {"1.234.567 Stk", R, 1234567, Pieces},
        {"7 000", R, 7000, None},
        {"1.234,5", R, 1234.5, None},
        {"1 234,5 s", R, 1234.5, Seconds},
        // decimals
        {"1.5", R, 1.5, None},
        {"0,85", R, 0.85, None},
        {"12.5000", R, 12.5, None},
        {"1,000", R, 1, None},  // the comma is the decimal mark
        // percent
        {"90 %", R, 0.9, Percent},
        {"85%", R, 0.85, Percent},
        {"85 Prozent", R, 0.85, Percent},
        // operators
        {"2 MA", R, 2, Persons},
        {"3 Mitarbeiter", R, 3, Persons},
        // signs
        {"-5 s", R, -5, Seconds},
        {"\xE2\x88\x92" "2,5", R, -2.5, None},  // U+2212
        {"+4", R, 4, None},
        // nothing entered
        {"", E, 0, None},
        {"   ", E, 0, None},
        {"???", E, 0, None},
        {" ??? ", E, 0, None},
        // not one readable quantity
        {"??", U, 0, None},
        {"schnell", U, 0, None},
        {"ca. 45 s", U, 0, None},
        {"45 s Rüsten", U, 0, None},
        {"40-45 s", U, 0, None},
        {"1.23.4", U, 0, None},
        {"1234.567", U, 0, None},
        {"1,234.5", U, 0, None},
        {"1.2,5", U, 0, None},
        {"1,5,5", U, 0, None},
        {"1.000 7 000", U, 0, None},
        {"1:30 min", U, 0, None},
        {"45 s/kg", U, 0, None},
        {"1.1.2027", U, 0, None},
        {"12 45", U, 0, None},
        {",5", U, 0, None},
        // a measure of its own: read, but no unit the figures know
        {"5 kg", R, 5, Other},
        {"3 Paletten", R, 3, Other},
    };
    for (const QuantityCase& c : cases) {
        const QuantityReading r = read_quantity(c.text);
        EXPECT_EQ(r.status, c.status) << shown(c.text);
        if (c.status != ReadStatus::Read || r.status != ReadStatus::Read) continue;
        EXPECT_DOUBLE_EQ(r.quantity.value, c.value) << shown(c.text);
        EXPECT_EQ(r.quantity.unit, c.unit) << shown(c.text);
    }
}

// A German numeric locale (when it is installed) changes nothing: the
// reader never asks the locale.
TEST(Quantities, TheProcessLocaleDoesNotChangeTheReading) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(read_number("1.234,5"), 1234.5);
    EXPECT_EQ(read_number("1.5"), 1.5);
    EXPECT_EQ(read_quantity("0,85").quantity.value, 0.85);
    std::setlocale(LC_NUMERIC, before.c_str());
}

// Stock labels hold several quantities beside names.
TEST(Quantities, EveryQuantityOfAFreeText) {
    using enum QuantityUnit;
    {
        const QuantityList l = read_quantities("800 A / 640 B");
        ASSERT_EQ(l.status, ReadStatus::Read);
        EXPECT_EQ(l.quantities, (std::vector<Quantity>{{800, Label}, {640, Label}}));
    }
    {
        const QuantityList l = read_quantities("Supermarkt: 1.440 Stk, davon 240 in Prüfung");
        ASSERT_EQ(l.status, ReadStatus::Read);
        EXPECT_EQ(l.quantities, (std::vector<Quantity>{{1440, Pieces}, {240, Other}}));  // "240 in": no known unit
    }
    {
        // Digits inside a name are no quantity.
        const QuantityList l = read_quantities("Lager A1 (KW12): 3 Tage");
        ASSERT_EQ(l.status, ReadStatus::Read);
        EXPECT_EQ(l.quantities, (std::vector<Quantity>{{3, WorkingDays}}));
    }
    {
        // "40-45" joins two numbers; a minus at the start is a sign.
        const QuantityList l = read_quantities("40-45 Stk");
        EXPECT_EQ(l.quantities, (std::vector<Quantity>{{40, None}, {45, Pieces}}));
        EXPECT_EQ(read_quantities("-5 Stk").quantities, (std::vector<Quantity>{{-5, Pieces}}));
    }
    EXPECT_EQ(read_quantities("Name/Menge").status, ReadStatus::Empty);
    EXPECT_EQ(read_quantities("???").status, ReadStatus::Empty);
    EXPECT_EQ(read_quantities("").status, ReadStatus::Empty);
    EXPECT_EQ(read_quantities("etwa 1.23.4 Stk").status, ReadStatus::Unclear);
}

TEST(Quantities, TheUnitOfTimesWrittenWithoutOne) {
    EXPECT_EQ(time_unit_of("Sekunden"), (Quantity{1, QuantityUnit::Seconds}));
    EXPECT_EQ(time_unit_of(" min. "), (Quantity{60, QuantityUnit::Seconds}));
    EXPECT_EQ(time_unit_of("Tage"), (Quantity{1, QuantityUnit::WorkingDays}));
    EXPECT_EQ(time_unit_of("Stk"), std::nullopt);
    EXPECT_EQ(time_unit_of("???"), std::nullopt);
}
