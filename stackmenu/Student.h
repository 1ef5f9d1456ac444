#ifndef STUDENT_H_
#define STUDENT_H_

#include <ostream>
#include <string>

/// A student with address: a plain value, copied member by member into and out of the
/// containers. `matNr` starts at 0 so that a record never carries an undefined number.
struct Student {
    std::string name;
    int matNr {0};
    std::string gebDatum;
    std::string adresse;
};

/// Writes `stud` as one listing line and a line end.
inline void ausgabeZeile(std::ostream& out, const Student& stud) {
    out << stud.name << ", MatNr. " << stud.matNr << " geb. am " << stud.gebDatum << " wohnhaft in "
        << stud.adresse << std::endl;
}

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

#endif // STUDENT_H_
