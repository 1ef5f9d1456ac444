/*
 * Implements the roster's record and its sample data. Both comparisons use `matNr` alone, so
 * sorting by them leaves the order of equal numbers open.
 */
#include "Student.h"

#include <utility>

// The texts arrive by value and are moved on, so a temporary is not copied again.
Student::Student(int matrikelnummer, std::string name2, std::string vorname2, std::string datum)
    : matNr(matrikelnummer), name(std::move(name2)), vorname(std::move(vorname2)),
      geburtsdatum(std::move(datum)) {}

bool Student::operator==(const Student& stud) const {
    return matNr == stud.matNr;
}

bool Student::operator<(const Student& stud) const {
    return matNr < stud.matNr;
}

// `stud` is a non-const reference, so neither a temporary nor a const record can be written
// directly.
std::ostream& operator<<(std::ostream& out, Student& stud) {
    out << stud.matNr << ": " << stud.vorname << " " << stud.name << " (" << stud.geburtsdatum
        << ")" << std::endl;
    return out;
}

std::array<Student, 8> sampleRoster() {
    return {
        Student(22222, "Hahn", "Corinna", "16.03.1986"),
        Student(24528, "Falkenberg", "Udo", "09.02.1985"),
        Student(95420, "Lindemann", "Greta", "29.12.1989"),
        Student(44523, "Zimmermann", "Hanno", "13.01.1979"),
        Student(12635, "Zimmermann", "Ronja", "07.06.1982"),
        Student(81237, "Kuhlmann", "Ewald", "30.10.1973"),
        Student(54879, "Pauly", "Elsbeth", "01.06.1983"),
        Student(35484, "Nord", "Freddy", "24.12.1980"),
    };
}
