#include "Strukturen.h"

namespace {

/// Reads an int into `value`; when none can be read (no number, or one outside the int
/// range) `value` keeps what it had instead of the stream's substitute, 0 or the range's end.
void readOrKeep(std::istream& in, int& value) {
    int read = 0;
    if (in >> read) {
        value = read;
    }
}

} // namespace

Person readPerson(std::istream& in, std::ostream& out) {
    Person nPerson;
    out << "Nachname: ";
    in >> nPerson.sNachname;
    out << "Vorname: ";
    in >> nPerson.sVorname;
    out << "Geburtsjahr: ";
    readOrKeep(in, nPerson.iGeburtsjahr);
    out << "Alter: ";
    readOrKeep(in, nPerson.iAlter);
    return nPerson;
}

// The record comes by value on purpose: the drill shows a callee working on its own copy.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void printPerson(Person nPerson, std::ostream& out) {
    out << std::endl;
    out << "Nachname: " << nPerson.sNachname << std::endl;
    out << "Vorname: " << nPerson.sVorname << std::endl;
    out << "Geburtsjahr: " << nPerson.iGeburtsjahr << std::endl;
    out << "Alter: " << nPerson.iAlter << std::endl;
}

int runPersonDrill(std::istream& in, std::ostream& out) {
    const Person nBenutzer = readPerson(in, out);
    printPerson(nBenutzer, out);

    const Person nKopieGesamt = nBenutzer;
    printPerson(nKopieGesamt, out);

    Person nKopieEinzeln;
    nKopieEinzeln.sNachname = nBenutzer.sNachname;
    nKopieEinzeln.sVorname = nBenutzer.sVorname;
    nKopieEinzeln.iGeburtsjahr = nBenutzer.iGeburtsjahr;
    nKopieEinzeln.iAlter = nBenutzer.iAlter;
    printPerson(nKopieEinzeln, out);
    return 0;
}

int main_f(int /*argc*/, char** /*argv*/) {
    return runPersonDrill(std::cin, std::cout);
}
