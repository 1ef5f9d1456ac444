#include "ListMenu.h"

#include "List.h"
#include "stackmenu/Student.h"
#include "stackmenu/StudentDialogue.h"

namespace {

/// What the menu loop does after a choice: go on, end (choice "7" or the end of input before
/// a choice), or end because the input ended inside the choice's own reads.
enum class Next { goOn, end, cutOff };

/// What a choice did: how the menu loop goes on, and the member function of List it called
/// (nullptr for none), for the observer.
struct Step {
    Next next;
    const char* call;
};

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

void notify(const ListObserver& observe, const List& testListe, char abfrage, const char* call) {
    if (observe) {
        observe(testListe, abfrage, call);
    }
}

/// The fill question. Loads the sample list unless the answer is "j", and shows the result to
/// `observe`; ends the run when the input ends before an answer.
Next fillQuestion(std::istream& in, std::ostream& out, List& testListe, Student& stud1,
                  const ListObserver& observe) {
    out << "Wollen sie die Liste selbst fuellen? (j)/(n) ";
    const std::optional<char> abfrage = readChoice(in);
    if (!abfrage) {
        return Next::end;
    }
    const char* call = nullptr;
    if (*abfrage != 'j') {
        fillSampleList(stud1, "Mühlenstr.4",
                       [&](const Student& stud) { testListe.enqueuehead(stud); });
        call = "List::enqueuehead";
    }
    notify(observe, testListe, *abfrage, call);
    return Next::goOn;
}

/// Choice "5": removes the record with the number asked for. The end of input before a
/// number ends the run.
Step loeschen(std::istream& in, std::ostream& out, List& testListe) {
    const std::optional<int> matNr = askForNumber(in, out, "Bitte geben sie eine Matrikelnr an: ");
    if (!matNr) {
        return {Next::cutOff, nullptr};
    }
    if (testListe.remove(*matNr)) {
        out << "Student wurde erfolgreich aus der Liste entfernt" << std::endl;
    } else {
        out << "Matrikel Nr wurde nciht gefunden!" << std::endl;
    }
    return {Next::goOn, "List::remove"};
}

/// Carries out one choice. An entry cut off by the end of input ends the run, as "7" does.
Step carryOut(char abfrage, std::istream& in, std::ostream& out, List& testListe, Student& stud1) {
    switch (abfrage) {
    case '1':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::no)) {
            return {Next::cutOff, nullptr};
        }
        testListe.enqueuehead(stud1);
        return {Next::goOn, "List::enqueuehead"};
    case '2':
        // Announcing a removal from an empty list would tell the user something untrue.
        if (testListe.dequeue(stud1)) {
            out << "Das hintere Datenelemt wird abgehangen" << std::endl;
        } else {
            out << "Die Liste ist leer." << std::endl;
        }
        return {Next::goOn, "List::dequeue"};
    case '3':
        out << "Inhalt der Liste von vorne nach hinten" << std::endl;
        testListe.ausgabevorwaerts(out);
        return {Next::goOn, "List::ausgabevorwaerts"};
    case '4':
        out << "Inhalt der Liste von hinten nach vorne" << std::endl;
        testListe.ausgaberueckwaerts(out);
        return {Next::goOn, "List::ausgaberueckwaerts"};
    case '5':
        return loeschen(in, out, testListe);
    case '6':
        if (!eingabeStudent(in, out, stud1, LeadingLineEnd::no)) {
            return {Next::cutOff, nullptr};
        }
        testListe.enqueuetail(stud1);
        return {Next::goOn, "List::enqueuetail"};
    case '7':
        return {Next::end, nullptr};
    default:
        // No line end: the newline that opens the next menu ends this line.
        out << "Falsche Eingabe, bitte nochmal";
        return {Next::goOn, nullptr};
    }
}

/// One pass of the menu loop: the menu, one choice read and carried out, and shown to
/// `observe` unless the input ended inside it.
Next menuPass(std::istream& in, std::ostream& out, List& testListe, Student& stud1,
              const ListObserver& observe) {
    writeMenu(out);
    const std::optional<char> abfrage = readChoice(in);
    if (!abfrage) {
        return Next::end;
    }
    const Step step = carryOut(*abfrage, in, out, testListe, stud1);
    if (step.next != Next::cutOff) {
        notify(observe, testListe, *abfrage, step.call);
    }
    return step.next;
}

} // namespace

std::ostream& runListMenu(std::istream& in, std::ostream& out, const ListObserver& observe) {
    List testListe;
    Student stud1;
    Next next = fillQuestion(in, out, testListe, stud1, observe);
    while (next == Next::goOn) {
        next = menuPass(in, out, testListe, stud1, observe);
    }
    // Choice "7" and the end of input both end the run here.
    out << "Das Programm wird nun beendet" << std::endl;
    return out;
}
