#include "StackMenu.h"

#include "Stack.h"
#include "Student.h"
#include "StudentDialog.h"

namespace {

void writeMenu(std::ostream& out) {
    out << "\nMenue:" << std::endl;
    out << "----------------------------" << std::endl;
    out << "(1): Datenelement hinzufügen" << std::endl;
    out << "(2): Datenelement abhängen" << std::endl;
    out << "(3): Datenbank ausgeben" << std::endl;
    out << "(7): Beenden" << std::endl;
    out << "Ihre Wahl: ";
}

/// Choice "7", and also what the end of input leads to.
void writeEnd(std::ostream& out) {
    out << std::endl << "Das Programm wird nun beendet" << std::endl;
}

/// Carries out one choice other than "7". Returns false when the input ended during it.
bool carryOut(char abfrage, std::istream& in, std::ostream& out, Stack& testStack, Student& stud1) {
    switch (abfrage) {
    case '1':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::yes)) {
            return false;
        }
        testStack.push(stud1);
        break;
    case '2':
        // Announcing a removal from an empty stack would tell the user something untrue.
        if (testStack.empty()) {
            out << std::endl << "Der Stack ist leer." << std::endl;
        } else {
            out << std::endl << "Das oberste Datenelemt wird entfernt" << std::endl;
            testStack.pop(stud1);
        }
        break;
    case '3':
        out << std::endl << "Inhalt des Stacks:" << std::endl;
        testStack.ausgabe(out);
        break;
    default:
        out << "Falsche Eingabe, bitte nochmal" << std::endl;
        break;
    }
    return true;
}

} // namespace

int runStackMenu(std::istream& in, std::ostream& out) {
    Stack testStack;
    Student stud1;

    out << "Wollen sie den Stack selbst fuellen? (j)/(n) ";
    const std::optional<char> fill = readChoice(in);
    if (!fill) {
        writeEnd(out);
        return 0;
    }
    if (*fill != 'j') {
        fillSampleList(stud1, "Möhlenstr.4", [&](const Student& stud) { testStack.push(stud); });
    }

    for (;;) {
        writeMenu(out);
        const std::optional<char> abfrage = readChoice(in);
        if (!abfrage || *abfrage == '7' || !carryOut(*abfrage, in, out, testStack, stud1)) {
            break;
        }
    }
    writeEnd(out);
    return 0;
}
