#ifndef STUDENTDIALOG_H_
#define STUDENTDIALOG_H_

#include "Student.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

// What both menu programs share: the listing line, the sample list, the entry dialogue and
// the reads they are built from. Every read reports the end of input as an empty optional
// (or false), so that a menu loop can end itself instead of asking for ever.

/// Writes `stud` as one listing line and a line end.
void ausgabeZeile(std::ostream& out, const Student& stud);

/// Reads one choice: skips white space and takes one character. Empty at end of input.
std::optional<char> readChoice(std::istream& in);

/// Reads one whole line without its newline; blanks belong to it. Empty at end of input.
std::optional<std::string> readLine(std::istream& in);

/// Writes `prompt` and reads an int. Text that is no number, or one outside the int range,
/// is dropped with the rest of its line, answered with a message and asked for again.
/// What follows a number on its line stays in the input. Empty at end of input.
std::optional<int> readNumber(std::istream& in, std::ostream& out, const char* prompt);

/// Whether the entry dialogue begins with a line end (the stack menu's does).
enum class LeadingLineEnd { no, yes };

/// Asks for name, date of birth, address and number, in this order, and fills `stud` with
/// them. Returns false at end of input and leaves `stud` as it was: a cut-off entry is no
/// record.
bool eingabeStudent(std::istream& in, std::ostream& out, Student& stud, LeadingLineEnd lead);

/// The three sample records, built one after another in `stud1` and each handed to `insert`,
/// which stores a copy. The programs differ only in the address of record 2, `adresse2`.
/// Afterwards `stud1` holds record 3.
template <typename Insert>
void fillSampleList(Student& stud1, const char* adresse2, Insert insert) {
    stud1.matNr = 12345;
    stud1.adresse = "Birkenst.8";
    stud1.gebDatum = "23.04.1983";
    stud1.name = "Hanno Zimmermann";
    insert(stud1);

    stud1.matNr = 23456;
    stud1.adresse = adresse2;
    stud1.gebDatum = "15.10.1963";
    stud1.name = "Volker Falkenberg";
    insert(stud1);

    stud1.matNr = 34567;
    stud1.adresse = "Schlossweg 2";
    stud1.gebDatum = "19.06.1971";
    stud1.name = "Ewald Kuhlmann";
    insert(stud1);
}

#endif // STUDENTDIALOG_H_
