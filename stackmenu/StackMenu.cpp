#include "StackMenu.h"

#include "Stack.h"
#include "Student.h"
#include "StudentDialogue.h"

namespace {

/// What the menu loop does after a choice: go on, end (choice "7" or the end of input before
/// a choice), or end because the input ended inside the choice's own reads.
enum class Next { goOn, end, cutOff };

/// What a choice did: how the menu loop goes on, and the member function of Stack it called
/// (nullptr for none), for the observer.
struct Step {
    Next next;
    const char* call;
};

void writeMenu(std::ostream& out) {
    out << "\nMenue:" << std::endl;
    out << "----------------------------" << std::endl;
    out << "(1): Datenelement hinzufügen" << std::endl;
    out << "(2): Datenelement abhängen" << std::endl;
    out << "(3): Datenbank ausgeben" << std::endl;
    out << "(7): Beenden" << std::endl;
    out << "Ihre Wahl: ";
}

void notify(const StackObserver& observe, const Stack& testStack, char abfrage, const char* call) {
    if (observe) {
        observe(testStack, abfrage, call);
    }
}

/// The fill question. Loads the sample list unless the answer is "j", and shows the result to
/// `observe`; ends the run when the input ends before an answer.
Next fillQuestion(std::istream& in, std::ostream& out, Stack& testStack, Student& stud1,
                  const StackObserver& observe) {
    out << "Wollen sie den Stack selbst fuellen? (j)/(n) ";
    const std::optional<char> abfrage = readChoice(in);
    if (!abfrage) {
        return Next::end;
    }
    const char* call = nullptr;
    if (*abfrage != 'j') {
        fillSampleList(stud1, "Möhlenstr.4", [&](const Student& stud) { testStack.push(stud); });
        call = "Stack::push";
    }
    notify(observe, testStack, *abfrage, call);
    return Next::goOn;
}

/// Carries out one choice. An entry cut off by the end of input ends the run, as "7" does.
Step carryOut(char abfrage, std::istream& in, std::ostream& out, Stack& testStack, Student& stud1) {
    switch (abfrage) {
    case '1':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::yes)) {
            return {Next::cutOff, nullptr};
        }
        testStack.push(stud1);
        return {Next::goOn, "Stack::push"};
    case '2':
        // Announcing a removal from an empty stack would tell the user something untrue.
        if (testStack.pop(stud1)) {
            out << std::endl << "Das oberste Datenelemt wird entfernt" << std::endl;
        } else {
            out << std::endl << "Der Stack ist leer." << std::endl;
        }
        return {Next::goOn, "Stack::pop"};
    case '3':
        out << std::endl << "Inhalt des Stacks:" << std::endl;
        testStack.ausgabe(out);
        return {Next::goOn, "Stack::ausgabe"};
    case '7':
        return {Next::end, nullptr};
    default:
        out << "Falsche Eingabe, bitte nochmal" << std::endl;
        return {Next::goOn, nullptr};
    }
}

/// One pass of the menu loop: the menu, one choice read and carried out, and shown to
/// `observe` unless the input ended inside it.
Next menuPass(std::istream& in, std::ostream& out, Stack& testStack, Student& stud1,
              const StackObserver& observe) {
    writeMenu(out);
    const std::optional<char> abfrage = readChoice(in);
    if (!abfrage) {
        return Next::end;
    }
    const Step step = carryOut(*abfrage, in, out, testStack, stud1);
    if (step.next != Next::cutOff) {
        notify(observe, testStack, *abfrage, step.call);
    }
    return step.next;
}

} // namespace

std::ostream& runStackMenu(std::istream& in, std::ostream& out, const StackObserver& observe) {
    Stack testStack;
    Student stud1;
    Next next = fillQuestion(in, out, testStack, stud1, observe);
    while (next == Next::goOn) {
        next = menuPass(in, out, testStack, stud1, observe);
    }
    // Choice "7" and the end of input both end the run here.
    out << std::endl << "Das Programm wird nun beendet" << std::endl;
    return out;
}
