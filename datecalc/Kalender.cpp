#include "Kalender.h"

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

void printResults(std::ostream& out, Date date, const DayCount& count) {
    out << std::endl;
    out << "Berechnungen für den " << std::setfill('0') << std::setw(2) << date.day << "."
        << std::setw(2) << date.month << "." << std::setw(4) << date.year << std::endl;
    out << "Das Jahr " << std::setw(4) << date.year << " ist " << leapYearStr[count.bLeapYear]
        << " Schaltjahr." << std::endl;
    out << "Anzahl der Schaltjahre:\t\t" << count.leapDays << std::endl;
    out << "Anzahl normaler Jahre:\t\t" << count.commonYears << std::endl;
    out << "Anzahl der Tage:\t\t" << count.days << std::endl;
    out << "Wochentag (Modulo):\t\t" << count.weekday << std::endl;
    out << "Der Wochentag ist ein " << daynames[count.weekday] << "." << std::endl;
}

} // namespace

bool readDate(std::istream& in, Date& date) {
    // The stream's int extraction takes a number as "%d" does: white space, an optional sign,
    // the whole digit run; it fails when there is no digit or the value does not fit an int.
    return (in >> date.day) && readSeparator(in) && (in >> date.month) && readSeparator(in) &&
           (in >> date.year);
}

Date foldDate(Date date) {
    date.day = fold(date.day, 31);
    date.month = fold(date.month, 12);
    return date;
}

std::optional<DayCount> calcDays(Date date) {
    if (date.month < 1 || date.month > 12) {
        return std::nullopt;
    }
    const bool bLeapYear = isLeapYear(date);
    const int leapDays = calcLeapDays(date);
    const long long years = static_cast<long long>(date.year) - 1;
    long long days = 0;
    days += years * 365;
    days += daysofyear[bLeapYear ? 1 : 0][date.month - 1];
    days += date.day;
    days += leapDays;
    if (days < 0 || days > INT_MAX) {
        return std::nullopt;
    }
    // years - leapDays lies between 0 and years, and leapDays is below 0 wherever years is
    // near INT_MIN: the common years fit an int.
    return DayCount {bLeapYear, leapDays, static_cast<int>(years - leapDays),
                     static_cast<int>(days), static_cast<int>(days % 7)};
}

int runWeekdayCalculator(std::istream& in, std::ostream& out, std::ostream& err) {
    out << "Bitte gebe ein Datum ein (dd-mm-yyyy): ";
    Date date;
    if (!readDate(in, date)) {
        err << kUnreadable << std::endl;
        return 1;
    }
    date = foldDate(date);
    const std::optional<DayCount> count = calcDays(date);
    if (!count) {
        err << kOutOfRange << std::endl;
        return 1;
    }
    printResults(out, date, *count);
    return 0;
}
