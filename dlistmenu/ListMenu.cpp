#include "ListMenu.h"

#include "List.h"
#include "Student.h"
#include "StudentDialog.h"

namespace {

void writeMenu(std::ostream& out) {
    out << "\nMenue:" << std::endl;
    out << "-----------------------------" << std::endl;
    out << "(1): Datenelement vorne ergänzen" << std::endl;
    out << "(2): Datenelement abhängen" << std::endl;
    out << "(3): Datenbank ausgeben (vorwärts)" << std::endl;
    out << "(4): Datenbank ausgeben (rückwärts)" << std::endl;
    out << "(5): Datenelement löschen" << std::endl;
    out << "(6): Datenelement hinten gergänzen" << std::endl;
    out << "(7): Beenden" << std::endl;
}

/// Choice "7", and also what the end of input leads to.
void writeEnd(std::ostream& out) {
    out << "Das Programm wird nun beendet" << std::endl;
}

/// Choice "5". Returns false when the input ended before a number came.
bool loeschen(std::istream& in, std::ostream& out, List& testListe) {
    const std::optional<int> matNr = readNumber(in, out, "Bitte geben sie eine Matrikelnr an: ");
    if (!matNr) {
        return false;
    }
    if (testListe.remove(*matNr)) {
        out << "Student wurde erfolgreich aus der Liste entfernt" << std::endl;
    } else {
        out << "Matrikel Nr wurde nciht gefunden!" << std::endl;
    }
    return true;
}

/// Carries out one choice other than "7". Returns false when the input ended during it.
bool carryOut(char abfrage, std::istream& in, std::ostream& out, List& testListe, Student& stud1) {
    switch (abfrage) {
    case '1':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::no)) {
            return false;
        }
        testListe.enqueuehead(stud1);
        break;
    case '2':
        // Announcing a removal from an empty list would tell the user something untrue.
        if (testListe.empty()) {
            out << "Die Liste ist leer." << std::endl;
        } else {
            out << "Das hintere Datenelemt wird abgehangen" << std::endl;
            testListe.dequeue(stud1);
        }
        break;
    case '3':
        out << "Inhalt der Liste von vorne nach hinten" << std::endl;
        testListe.ausgabevorwaerts(out);
        break;
    case '4':
        out << "Inhalt der Liste von hinten nach vorne" << std::endl;
        testListe.ausgaberueckwaerts(out);
        break;
    case '5':
        return loeschen(in, out, testListe);
    case '6':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::no)) {
            return false;
        }
        testListe.enqueuetail(stud1);
        break;
    default:
        // No line end: the newline that opens the next menu ends this line.
        out << "Falsche Eingabe, bitte nochmal";
        break;
    }
    return true;
}

} // namespace

int runListMenu(std::istream& in, std::ostream& out) {
    List testListe;
    Student stud1;

    out << "Wollen sie die Liste selbst fuellen? (j)/(n) ";
    const std::optional<char> fill = readChoice(in);
    if (!fill) {
        writeEnd(out);
        return 0;
    }
    if (*fill != 'j') {
        fillSampleList(stud1, "Mühlenstr.4",
                       [&](const Student& stud) { testListe.enqueuehead(stud); });
    }

    for (;;) {
        writeMenu(out);
        const std::optional<char> abfrage = readChoice(in);
        if (!abfrage || *abfrage == '7' || !carryOut(*abfrage, in, out, testListe, stud1)) {
            break;
        }
    }
    writeEnd(out);
    return 0;
}
