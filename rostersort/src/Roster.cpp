#include "Roster.h"

#include <algorithm>

namespace {

/// The number to delete. A failed extraction stores 0 (or the nearest int for a number out
/// of range); at the end of input nothing is stored, and 0 matches no sample record.
int readMatNr(std::istream& in) {
    int matNr = 0;
    in >> matNr;
    return matNr;
}

/// The first non-blank character of the answer; the rest of its line stays unread. At the
/// end of input the answer counts as a refusal.
char readAnswer(std::istream& in) {
    char decission = 'n';
    in >> decission;
    return decission;
}

void listRoster(std::vector<Student>& students, std::ostream& out) {
    for (Student& stud : students) {
        out << stud;
    }
}

/// Shows every record carrying `matNr` and asks about it; erases the first one confirmed.
void deleteConfirmed(std::vector<Student>& students, int matNr, std::istream& in,
                     std::ostream& out) {
    for (auto it = students.begin(); it != students.end(); ++it) {
        if (it->getMatNr() != matNr) {
            continue;
        }
        out << "Gefunden: " << *it;
        out << "Soll dieser Student aus der Liste gelöscht werden? (j/n) ";
        if (readAnswer(in) == 'j') {
            students.erase(it);
            return;
        }
    }
}

} // namespace

void sortAndDelete(std::vector<Student>& students, std::istream& in, std::ostream& out) {
    std::sort(students.begin(), students.end());
    listRoster(students, out);
    out << std::endl;
    out << "Bitte gebe die Matrikelnr an, die du löschen willst: ";
    const int matNr = readMatNr(in);
    deleteConfirmed(students, matNr, in, out);
    out << std::endl;
    listRoster(students, out);
}

std::ostream& rosterDialogue(std::istream& in, std::ostream& out) {
    const std::array<Student, 8> roster = sampleRoster();
    std::vector<Student> students;
    students.reserve(roster.size());
    for (const Student& stud : roster) {
        students.push_back(stud);
    }
    sortAndDelete(students, in, out);
    return out;
}
