// Draws dlistmenu's list after each step of one session on the sample records: the sample
// fill, a record added at each end, one taken off the tail, and the head, a middle element
// and the tail removed by number.

#include "dlistmenu/List.h"
#include "pictures/Captions.h"
#include "pictures/Chain.h"
#include "pictures/PictureFolder.h"
#include "stackmenu/Student.h"

#include <string>

namespace {

std::string shown(const Student& stud) {
    return stud.name + " (" + std::to_string(stud.matNr) + ")";
}

/// The label of a menu choice, from the same table as the web pictures' labels.
std::string choice(const std::string& abfrage, const std::string& what) {
    return fill(kEnglish.choice, {abfrage, what});
}

void drawSession(PictureFolder& folder) {
    List testListe;
    Student stud1;
    const auto picture = [&](const std::string& step, const std::string& title) {
        const Chain chain = walkChain(testListe.head, testListe.tail, true);
        folder.add(step, chainDot(chain, folder.nextName(), title, kEnglish));
    };

    picture("empty", "a new list: head and tail are null");
    fillSampleList(stud1, "Mühlenstr.4", [&](const Student& stud) { testListe.enqueuehead(stud); });
    picture("fill", "sample fill: records 1, 2, 3 each added with enqueuehead");

    stud1 = Student {"Corinna Hahn", 22222, "16.03.1986", "Lindenweg 3"};
    testListe.enqueuehead(stud1);
    picture("enqueuehead", choice("1", fill(kEnglish.enqueuehead, {shown(stud1)})));

    stud1 = Student {"Udo Falkenberg", 24528, "09.02.1985", "Am Markt 7"};
    testListe.enqueuetail(stud1);
    picture("enqueuetail", choice("6", fill(kEnglish.enqueuetail, {shown(stud1)})));

    testListe.dequeue(stud1);
    picture("dequeue", choice("2", fill(kEnglish.dequeue, {shown(stud1)})));

    testListe.remove(22222);
    picture("remove-head", choice("5", "remove(22222) takes out the head"));
    testListe.remove(23456);
    picture("remove-middle", choice("5", "remove(23456) takes out a middle element"));
    testListe.remove(12345);
    picture("remove-tail", choice("5", "remove(12345) takes out the tail"));
}

} // namespace

int main(int argc, char** argv) {
    return drawInto(argc, argv, "dlistmenu", drawSession);
}
