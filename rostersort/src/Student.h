#ifndef STUDENT_H
#define STUDENT_H

#include <array>
#include <ostream>
#include <string>

/// One student of the roster: a matriculation number and three texts. A plain value: copies
/// share nothing with their source. Equality and order look at the number alone, so two
/// records with the same number count as equal whatever their texts.
class Student {
public:
    /// An empty record with number 0, for slots that get a whole record assigned later.
    Student() = default;

    /// A record of `matrikelnummer`, surname `name2`, first name `vorname2` and date of birth
    /// `datum` (free text, never parsed).
    Student(int matrikelnummer, std::string name2, std::string vorname2, std::string datum);

    /// The matriculation number.
    int getMatNr() const { return matNr; }

    /// True when both records carry the same number; the texts play no part.
    bool operator==(const Student& stud) const;

    /// True when this record's number is less than that of `stud`, as signed integers.
    bool operator<(const Student& stud) const;

    /// Writes the record line "<matNr>: <vorname> <name> (<geburtsdatum>)" with its line end
    /// (newline and flush) and returns `out` for chaining.
    friend std::ostream& operator<<(std::ostream& out, Student& stud);

private:
    int matNr {0};
    std::string name;
    std::string vorname;
    std::string geburtsdatum;
};

/// The eight sample records stud1 to stud8, in construction order (not sorted).
std::array<Student, 8> sampleRoster();

#endif // STUDENT_H
