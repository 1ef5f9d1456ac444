#ifndef ROSTER_H
#define ROSTER_H

#include "Student.h"

#include <istream>
#include <ostream>
#include <vector>

/// Sorts `students` by number, lists them on `out`, asks for a number read from `in` and
/// offers each record carrying it for deletion, in sorted order, until one is confirmed with
/// "j"; then lists `students` again. At most one record is erased. A number that cannot be
/// read counts as 0 (the nearest int when out of range), a missing answer as a refusal.
void sortAndDelete(std::vector<Student>& students, std::istream& in, std::ostream& out);

/// The whole roster run: the sample roster through sortAndDelete. Returns `out`, for the
/// caller to check that everything written reached it.
std::ostream& rosterDialogue(std::istream& in, std::ostream& out);

#endif // ROSTER_H
