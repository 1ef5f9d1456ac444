#include "Kalender.h"

#include <cctype>
#include <climits>
#include <iomanip>
#include <istream>
#include <ostream>

const char* const daynames[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                 "Donnerstag", "Freitag", "Samstag"};

const char* const leapYearStr[2] = {"kein", "ein"};

const int daysofyear[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

bool isLeapYear(Date date) {
    if (date.year % 4 != 0) {
        return false;
    }
    if (date.year % 400 == 0) {
        return true;
    }
    if (date.year % 100 == 0) {
        return false;
    }
    return true;
}

int calcLeapDays(Date date) {
    // 64 bits, so that the year before INT_MIN can be formed; the result always fits an int.
    long long leapDays = 0;
    const long long years = static_cast<long long>(date.year) - 1;
    leapDays += years / 4;
    leapDays += years / 400;
    leapDays -= years / 100;
    return static_cast<int>(leapDays);
}

namespace {

const char* const kUnreadable = "Ungültiges Datum: bitte im Format TT.MM.JJJJ oder TT-MM-JJJJ "
                                "eingeben";
const char* const kOutOfRange = "Das Datum liegt außerhalb des berechenbaren Bereichs";

void skipWhiteSpace(std::istream& in) {
    while (std::isspace(in.peek())) {
        in.get();
    }
}

/// One decimal integer as "%d" takes it: white space, an optional sign, at least one digit.
/// The digit run is read to its end; false when there is none or its value does not fit an int.
bool readNumber(std::istream& in, int& value) {
    skipWhiteSpace(in);
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.get() == '-';
    }
    if (!std::isdigit(in.peek())) {
        return false;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    bool fits = true;
    while (std::isdigit(in.peek())) {
        magnitude = magnitude * 10 + (in.get() - '0');
        if (magnitude > limit) {
            fits = false;
            magnitude = limit; // keeps the sum bounded however long the digit run is
        }
    }
    if (!fits) {
        return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

/// The separator that must follow a day or a month at once: a full stop or a hyphen.
bool readSeparator(std::istream& in) {
    const int next = in.peek();
    if (next != '.' && next != '-') {
        return false;
    }
    in.get();
    return true;
}

/// ((value - 1) rem period) + 1, with the remainder's sign that of the dividend.
int fold(int value, int period) {
    return static_cast<int>((static_cast<long long>(value) - 1) % period + 1);
}

void printResults(std::ostream& out, Date date, int days) {
    const bool bLeapYear = isLeapYear(date);
    const int leapDays = calcLeapDays(date);
    const int years = date.year - 1; // a countable date has a year of 0 or more

    out << std::endl;
    out << "Berechnungen für den " << std::setfill('0') << std::setw(2) << date.day << "."
        << std::setw(2) << date.month << "." << std::setw(4) << date.year << std::endl;
    out << "Das Jahr " << std::setw(4) << date.year << " ist " << leapYearStr[bLeapYear]
        << " Schaltjahr." << std::endl;
    out << "Anzahl der Schaltjahre:\t\t" << leapDays << std::endl;
    out << "Anzahl normaler Jahre:\t\t" << years - leapDays << std::endl;
    out << "Anzahl der Tage:\t\t" << days << std::endl;
    out << "Wochentag (Modulo):\t\t" << days % 7 << std::endl;
    out << "Der Wochentag ist ein " << daynames[days % 7] << "." << std::endl;
}

} // namespace

bool readDate(std::istream& in, Date& date) {
    return readNumber(in, date.day) && readSeparator(in) && readNumber(in, date.month) &&
           readSeparator(in) && readNumber(in, date.year);
}

Date foldDate(Date date) {
    date.day = fold(date.day, 31);
    date.month = fold(date.month, 12);
    return date;
}

std::optional<int> calcDays(Date date) {
    if (date.month < 1 || date.month > 12) {
        return std::nullopt;
    }
    const long long years = static_cast<long long>(date.year) - 1;
    long long days = 0;
    days += years * 365;
    days += daysofyear[isLeapYear(date) ? 1 : 0][date.month - 1];
    days += date.day;
    days += calcLeapDays(date);
    if (days < 0 || days > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(days);
}

int runWeekdayCalculator(std::istream& in, std::ostream& out, std::ostream& err) {
    out << "Bitte gebe ein Datum ein (dd-mm-yyyy): ";
    Date date;
    if (!readDate(in, date)) {
        err << kUnreadable << std::endl;
        return 1;
    }
    date = foldDate(date);
    const std::optional<int> days = calcDays(date);
    if (!days) {
        err << kOutOfRange << std::endl;
        return 1;
    }
    printResults(out, date, *days);
    return 0;
}
