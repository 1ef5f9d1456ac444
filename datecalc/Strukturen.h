#ifndef STRUKTUREN_H
#define STRUKTUREN_H

#include <iostream>
#include <string>

/// One person as entered; a plain value, copied member by member. The numbers start at 0,
/// so a person whose numbers could not be read still prints defined values.
struct Person {
    std::string sNachname;
    std::string sVorname;
    int iGeburtsjahr {0};
    int iAlter {0};
};

/// Reads surname and first name (one word each), year of birth and age from `in`, each after
/// its prompt on `out`. A read that fails leaves its member and every later one at the
/// default. Returns the record by value.
Person readPerson(std::istream& in = std::cin, std::ostream& out = std::cout);

/// Writes the record as an empty line and four labelled lines to `out`.
void printPerson(Person nPerson, std::ostream& out = std::cout);

/// Reads one person and prints it three times: as entered, as a copy of the whole record and
/// as a copy made member by member. Returns 0.
int runPersonDrill(std::istream& in, std::ostream& out);

/// runPersonDrill on the standard streams; the arguments are not read.
int main_f(int argc, char** argv);

#endif // STRUKTUREN_H
