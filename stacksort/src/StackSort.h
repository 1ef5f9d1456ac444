#ifndef STACKSORT_H_
#define STACKSORT_H_

#include "StackSpeicher.h"
#include "Student.h"

#include <ostream>

/// The whole of stacksort: stacks the sample roster, sorts the stack with its own quicksort
/// and writes the records as they are popped, in ascending order of matriculation number.
/// Returns `out`, for the caller to check that everything written reached it.
inline std::ostream& runStackSort(std::ostream& out) {
    const auto [stud1, stud2, stud3, stud4, stud5, stud6, stud7, stud8] = sampleRoster();
    Student stud;

    out << "stud1 und stud2 sind " << (stud1 == stud2 ? "gleich" : "ungleich") << std::endl
        << std::endl;

    // Exactly eight records on a stack of eight: every push fits.
    StackSpeicher<8, Student> students;
    students.push(stud1);
    students.push(stud2);
    students.push(stud3);
    students.push(stud4);
    students.push(stud5);
    students.push(stud6);
    students.push(stud7);
    students.push(stud8);
    students.sort(0, -1);

    while (students.pop(stud)) {
        out << stud;
    }
    return out;
}

#endif // STACKSORT_H_
