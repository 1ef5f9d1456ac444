#ifndef STUDENTDIALOGUE_H_
#define STUDENTDIALOGUE_H_

#include "Student.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

// What both menu programs share besides the record: the entry dialogue and the reads it is
// built from. Every read reports the end of input as an empty optional (or false), so that a
// menu loop can end itself instead of asking for ever.

/// Reads one choice: skips white space and takes one character. Empty at end of input.
std::optional<char> readChoice(std::istream& in);

/// Reads one whole line without its newline; blanks belong to it. Empty at end of input.
std::optional<std::string> readLine(std::istream& in);

/// Writes `prompt` and reads an int. Text that is no number, or one outside the int range,
/// is dropped with the rest of its line, answered with a message and asked for again.
/// What follows a number on its line stays in the input. Empty at end of input.
std::optional<int> askForNumber(std::istream& in, std::ostream& out, const char* prompt);

/// Whether the entry dialogue begins with a line end (the stack menu's does).
enum class LeadingLineEnd { no, yes };

/// Asks for name, date of birth, address and number, in this order, and fills `stud` with
/// them. Returns false at end of input and leaves `stud` as it was: a cut-off entry is no
/// record.
bool eingabeStudent(std::istream& in, std::ostream& out, Student& stud, LeadingLineEnd lead);

#endif // STUDENTDIALOGUE_H_
