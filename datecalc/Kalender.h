#ifndef KALENDER_H
#define KALENDER_H

#include <iosfwd>
#include <optional>

/// A date as typed: day of the month, month of the year, full year number. It holds whatever
/// was stored in it; nothing checks that it names a real day.
struct Date {
    int day {0};
    int month {0};
    int year {0};
};

/// Weekday names, indexed by a day count modulo 7 (0 is Sunday).
extern const char* const daynames[7];
/// The word for the year's sentence, indexed by a leap-year flag: "kein" or "ein".
extern const char* const leapYearStr[2];
/// Days of a year before the first of each month; row 0 a common year, row 1 a leap year.
extern const int daysofyear[2][12];

/// True when date.year is a Gregorian leap year (the rule of 4, 100 and 400 for every year,
/// 0 and negative ones included). Reads no other member; O(1).
bool isLeapYear(Date date);

/// The number of leap years among the years 1 to date.year - 1, by the formula with divisions
/// that truncate toward zero (negative for years below 0). Reads no other member; O(1).
int calcLeapDays(Date date);

/// Reads "day.month.year" from `in`: three decimal integers, white space skipped before each,
/// an optional sign, each separator ('.' or '-') directly after its number. Nothing after the
/// year is read. False when three numbers cannot be read, one of them outside the int range
/// included; `date` is then left unspecified.
bool readDate(std::istream& in, Date& date);

/// Folds the day into 1 to 31 and the month into 1 to 12 by a remainder that truncates toward
/// zero; values of 0 or below stay 0 or below. Never overflows. O(1).
Date foldDate(Date date);

/// The day count of one date and the steps it is made of, each computed once: the weekday
/// calculator's result lines only format them.
struct DayCount {
    bool bLeapYear {false}; ///< whether the date's year is a leap year
    int leapDays {0};       ///< leap years before the date's year
    int commonYears {0};    ///< common years before it
    int days {0};           ///< the day number, 1.1.1 being day 1 (a Monday)
    int weekday {0};        ///< days rem 7, the index into daynames
};

/// The day count of a folded date; a day past the end of its month counts on into the next.
/// Empty when the month selects no table column or the day number lies outside 0 to INT_MAX.
/// Computed in 64 bits, so it never overflows. O(1).
std::optional<DayCount> calcDays(Date date);

/// The weekday calculator: writes the prompt to `out`, reads one date from `in`, writes the
/// eight result lines to `out` and returns 0. A date that cannot be read or lies outside what
/// the day count serves gets one line on `err` instead of the results, and 1.
int runWeekdayCalculator(std::istream& in, std::ostream& out, std::ostream& err);

#endif // KALENDER_H
