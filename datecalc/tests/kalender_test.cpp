/*
 * Checks the calendar functions from the leap-year rule up to the whole dialogue, which runs on
 * string streams. Expected values come from two sources: tables of fixed results that reach to
 * both ends of int, and a count built up from gregorianLeap and monthLength, which do not call the
 * code under test. calcDays gets its dates unfolded here, so months and days that foldDate would
 * change reach it as written. The tests share helpers but no state, so they can run in any order.
 */
#include "datecalc/Kalender.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace {

// For the functions that read only the year; day and month are fixed at 1 merely to fill the
// record.
Date yearOnly(int year) {
    return Date {1, 1, year};
}

// Written from the calendar rule itself, independently of the function under test.
bool gregorianLeap(long long year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

/// The day number alone, or empty where calcDays counts nothing.
std::optional<int> dayNumber(Date date) {
    // The count is wrapped in an optional by hand because a plain int and std::nullopt have no
    // common type for the conditional.
    const std::optional<DayCount> count = calcDays(date);
    return count ? std::optional<int>(count->days) : std::nullopt;
}

int monthLength(int month, bool leap) {
    // Lengths of a common year; February of a leap year bypasses the table. The month must be 1 to
    // 12, as nothing checks the index.
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap ? 29 : lengths[month - 1];
}

TEST(IsLeapYear, FollowsTheRuleOf4And100And400) {
    struct Case {
        int year;
        bool leap;
    };
    // A remainder of 0 has no sign, so the rule carries over to negative years: -100 divides by
    // 100 but leaves -100 against 400, hence no leap year, while -400 leaves 0 and is one.
    const Case cases[] = {
        {1900, false},    {2000, true}, {2004, true}, {2010, false},   {2100, false},
        {2400, true},     {4, true},    {1, false},   {0, true},       {-4, true},
        {-100, false},    {-400, true}, {-1, false},  {INT_MIN, true}, // INT_MIN is -2^31
        {INT_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLeapYear(yearOnly(c.year)), c.leap) << "year " << c.year;
    }
}

TEST(IsLeapYear, ReadsOnlyTheYear) {
    EXPECT_TRUE(isLeapYear(Date {-7, 99, 2000}));
    EXPECT_FALSE(isLeapYear(Date {29, 2, 1900}));
}

TEST(CalcLeapDays, MatchesKnownYears) {
    struct Case {
        int year;
        int leapDays;
    };
    // For 1900 the formula works on 1899: 474 + 4 - 18 = 460. Below zero the divisions truncate
    // toward zero, so -100 works on -101 and gives -25 + 0 + 1 = -24.
    const Case cases[] = {
        {1, 0},
        {5, 1},
        {1900, 460},
        {1901, 460},
        {2000, 484},
        {2001, 485},
        {2024, 490},
        {0, 0},
        {-4, -1},
        {-3, -1},
        {-100, -24},
        {INT_MIN, -520764785}, // no overflow at INT_MIN
        {INT_MAX, 520764784},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calcLeapDays(yearOnly(c.year)), c.leapDays) << "year " << c.year;
    }
}

TEST(CalcLeapDays, CountsTheLeapYearsBefore) {
    int counted = 0;
    for (int year = 1; year <= 3000; ++year) {
        EXPECT_EQ(calcLeapDays(yearOnly(year)), counted) << "year " << year;
        // Raised only after the comparison, so that the total excludes the year being tested: year
        // 4 still expects 0, year 5 expects 1.
        counted += gregorianLeap(year) ? 1 : 0;
    }
}

TEST(DaysOfYear, RowsDifferByTheLeapDayFromMarchOn) {
    EXPECT_EQ(daysofyear[0][11], 334);
    EXPECT_EQ(daysofyear[1][11], 335);
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(daysofyear[1][month - 1] - daysofyear[0][month - 1], month >= 3 ? 1 : 0)
            << "month " << month;
    }
}

TEST(FoldDate, TruncatesTowardZero) {
    struct Case {
        Date typed;
        Date folded;
    };
    // 62 folds to 61 rem 31 + 1 = 31 and 63 starts again at 1. Below 1 the remainder is negative
    // or zero: 0 stays 0, -30 gives -31 rem 31 + 1 = 1, and -31 gives -1 + 1 = 0.
    const Case cases[] = {
        {{32, 13, 2011}, {1, 1, 2011}},     {{62, 24, 1}, {31, 12, 1}},
        {{63, 25, 1}, {1, 1, 1}},           {{0, 0, 5}, {0, 0, 5}},
        {{-5, -5, 5}, {-5, -5, 5}},         {{-30, -11, 5}, {1, 1, 5}},
        {{-31, -12, 5}, {0, 0, 5}},         {{INT_MIN, INT_MIN, 5}, {-2, -8, 5}},
        {{INT_MAX, INT_MAX, 5}, {1, 7, 5}},
    };
    for (const Case& c : cases) {
        const Date folded = foldDate(c.typed);
        EXPECT_EQ(folded.day, c.folded.day) << "day " << c.typed.day;
        EXPECT_EQ(folded.month, c.folded.month) << "month " << c.typed.month;
        EXPECT_EQ(folded.year, c.folded.year);
    }
}

// Walks the calendar a year and a month at a time and compares the count of every first and
// last day of a month with the number of days walked so far.
TEST(CalcDays, AgreesWithAWalkThroughTheCalendar) {
    long long before = 0; // days before the first of the current month
    for (int year = 1; year <= 2500; ++year) {
        const bool leap = gregorianLeap(year);
        for (int month = 1; month <= 12; ++month) {
            const int length = monthLength(month, leap);
            // An empty optional equals no number, so a refused date fails here too. ASSERT ends
            // the walk at the first mismatch instead of reporting up to 60000 of them.
            ASSERT_EQ(dayNumber(Date {1, month, year}), before + 1) << "1." << month << "." << year;
            ASSERT_EQ(dayNumber(Date {length, month, year}), before + length)
                << length << "." << month << "." << year;
            before += length;
        }
    }
}

// Every step of the count, and the weekday's name, for dates whose weekday is known; each of
// the seven names is the result of at least one of them.
TEST(CalcDays, MatchesKnownDates) {
    struct Case {
        Date date;
        bool bLeapYear;
        int leapDays;
        int commonYears;
        int days;
        const char* weekday;
    };
    // 24.12.2010 adds up as 2009 * 365 + 334 + 24 + 487 = 734130, which leaves 5 by 7, a Friday.
    // Year 0 counts as a leap year with -1 years before it, so 31.12.0 gives -365 + 335 + 31 = 1.
    // The rows for 30.12.0 and 11.7.5879611 sit exactly on the accepted limits, 0 and INT_MAX.
    const Case cases[] = {
        {{1, 1, 1}, false, 0, 0, 1, "Montag"},
        {{24, 12, 2010}, false, 487, 1522, 734130, "Freitag"},
        {{29, 2, 2000}, true, 484, 1515, 730179, "Dienstag"},
        {{1, 3, 1900}, false, 460, 1439, 693655, "Donnerstag"},
        {{1, 9, 2024}, true, 490, 1533, 739130, "Sonntag"},
        {{1, 1, 2011}, false, 487, 1523, 734138, "Samstag"},
        {{1, 1, 2020}, true, 489, 1530, 737425, "Mittwoch"},
        {{0, 1, 2012}, true, 487, 1524, 734502, "Samstag"},   // the count of 31.12.2011
        {{31, 2, 2023}, false, 490, 1532, 738582, "Freitag"}, // the count of 3.3.2023
        {{3, 3, 2023}, false, 490, 1532, 738582, "Freitag"},
        {{31, 12, 0}, true, 0, -1, 1, "Montag"},
        {{30, 12, 0}, true, 0, -1, 0, "Sonntag"},
        {{11, 7, 5879611}, false, 1425805, 4453805, INT_MAX, "Montag"},
    };
    for (const Case& c : cases) {
        const std::optional<DayCount> count = calcDays(c.date);
        // Must stop the test on an empty result, because the lines below dereference it.
        ASSERT_TRUE(count.has_value()) << c.date.day << "." << c.date.month << "." << c.date.year;
        EXPECT_EQ(count->bLeapYear, c.bLeapYear) << c.date.year;
        EXPECT_EQ(count->leapDays, c.leapDays) << c.date.year;
        EXPECT_EQ(count->commonYears, c.commonYears) << c.date.year;
        EXPECT_EQ(count->days, c.days) << c.date.day << "." << c.date.month << "." << c.date.year;
        // Compares the text, not the pointers, and so checks the remainder and the order of
        // daynames together.
        EXPECT_STREQ(daynames[count->weekday], c.weekday) << c.days;
    }
}

TEST(CalcDays, RefusesWhatTheCountCannotServe) {
    // 29.12.0 and 12.7.5879611 each lie one day beyond the accepted limits: the first gives -365 +
    // 335 + 29 = -1. Month -8 is what foldDate makes of INT_MIN, so such a month can reach
    // calcDays from typed input.
    const Date outside[] = {
        {1, 0, 2010},     {1, -8, 2010},     {1, 13, 2010},                  // no table column
        {29, 12, 0},      {1, 1, 0},         {-30, 1, 1},   {1, 1, INT_MIN}, // below 0
        {12, 7, 5879611}, {31, 12, INT_MAX},                                 // beyond INT_MAX
    };
    for (const Date& date : outside) {
        EXPECT_FALSE(calcDays(date).has_value())
            << date.day << "." << date.month << "." << date.year;
    }
}

TEST(ReadDate, AcceptsWhatTheFormatAccepts) {
    struct Case {
        const char* input;
        Date date;
    };
    // White space may stand before a number, the two separators may be mixed, and leading zeros do
    // not switch to octal, so 08 is 8. In the last row the year ends at the full stop and ".5"
    // stays in the stream.
    const Case cases[] = {
        {"24.12.2010", {24, 12, 2010}},   {"24-12-2010", {24, 12, 2010}},
        {"24.12-2010", {24, 12, 2010}},   {"-5-1-2012", {-5, 1, 2012}},
        {"24--12-2010", {24, -12, 2010}}, // the second hyphen is the month's sign
        {"+1.+2.+3", {1, 2, 3}},          {" \n24.\t12. 2010", {24, 12, 2010}},
        {"007.08.0009", {7, 8, 9}},       {"2147483647.-2147483648.1", {INT_MAX, INT_MIN, 1}},
        {"1.1.2010.5", {1, 1, 2010}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        Date date;
        // ASSERT, because after a failed read the members are unspecified and not worth comparing.
        ASSERT_TRUE(readDate(in, date)) << c.input;
        EXPECT_EQ(date.day, c.date.day) << c.input;
        EXPECT_EQ(date.month, c.date.month) << c.input;
        EXPECT_EQ(date.year, c.date.year) << c.input;
    }
}

TEST(ReadDate, LeavesWhatFollowsTheYearUnread) {
    std::istringstream in("1.2.3 rest");
    Date date;
    ASSERT_TRUE(readDate(in, date));
    std::string rest;
    // getline keeps leading blanks, so it shows that not even the space after the year was
    // consumed.
    std::getline(in, rest);
    EXPECT_EQ(rest, " rest");
}

TEST(ReadDate, RefusesAnythingElse) {
    // A blank before a separator is refused because readSeparator peeks without skipping white
    // space; a sign needs its digit directly after it. The numeric rows start one past each end of
    // int: 2147483648 and -2147483649.
    const char* const inputs[] = {
        "",
        "   \n",
        "heute",
        "24 12 2010",
        "24 .12.2010",
        "24.12",
        "24.12.",
        "24/12/2010",
        "24..12.2010",
        "- 5.1.2010",
        "+.1.2010",
        "0x10.1.2010",
        "2147483648.1.1",
        "1.-2147483649.1",
        "1.1.99999999999",
        "1.1.-99999999999999999999999",
    };
    for (const char* input : inputs) {
        std::istringstream in(input);
        Date date;
        EXPECT_FALSE(readDate(in, date)) << '"' << input << '"';
    }
}

TEST(WeekdayCalculator, WritesTheResultsOnlyForACountableDate) {
    std::istringstream in("29.2.2000\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runWeekdayCalculator(in, out, err), 0);
    // The line end after the prompt is the first thing printResults writes, so it appears only
    // with results. Day and month are padded to two digits.
    EXPECT_EQ(out.str(), "Bitte gebe ein Datum ein (dd-mm-yyyy): \n"
                         "Berechnungen für den 29.02.2000\n"
                         "Das Jahr 2000 ist ein Schaltjahr.\n"
                         "Anzahl der Schaltjahre:\t\t484\n"
                         "Anzahl normaler Jahre:\t\t1515\n"
                         "Anzahl der Tage:\t\t730179\n"
                         "Wochentag (Modulo):\t\t2\n"
                         "Der Wochentag ist ein Dienstag.\n");
    EXPECT_EQ(err.str(), "");
}

TEST(WeekdayCalculator, ReportsAnUnreadableOrUncountableDateOnTheErrorStream) {
    struct Case {
        const char* input;
        const char* message;
    };
    // The two inputs fail at different stages: the first at the blank after 24, in readDate; the
    // second is read, keeps month 0 through foldDate (-1 rem 12 + 1 = 0) and is refused by
    // calcDays.
    const Case cases[] = {
        {"24 12 2010", "Ungültiges Datum: bitte im Format TT.MM.JJJJ oder TT-MM-JJJJ eingeben\n"},
        {"1.0.2010", "Das Datum liegt außerhalb des berechenbaren Bereichs\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runWeekdayCalculator(in, out, err), 1) << c.input;
        // Just the prompt, without a line end: no result line may be written before the date has
        // been accepted.
        EXPECT_EQ(out.str(), "Bitte gebe ein Datum ein (dd-mm-yyyy): ") << c.input;
        EXPECT_EQ(err.str(), c.message) << c.input;
    }
}

} // namespace
