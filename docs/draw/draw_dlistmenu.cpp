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

    picture("empty", kEnglish.newList);
    fillSampleList(stud1, "Mühlenstr.4", [&](const Student& stud) { testListe.enqueuehead(stud); });
    picture("fill", fill(kEnglish.fillEach, {"enqueuehead"}));

    stud1 = Student {"Corinna Hahn", 22222, "16.03.1986", "Lindenweg 3"};
    testListe.enqueuehead(stud1);
    picture("enqueuehead", choice("1", fill(kEnglish.enqueuehead, {recordEntry(stud1)})));

    stud1 = Student {"Udo Falkenberg", 24528, "09.02.1985", "Am Markt 7"};
    testListe.enqueuetail(stud1);
    picture("enqueuetail", choice("6", fill(kEnglish.enqueuetail, {recordEntry(stud1)})));

    testListe.dequeue(stud1);
    picture("dequeue", choice("2", fill(kEnglish.dequeue, {recordEntry(stud1)})));

    const auto removeNumber = [&](const char* step, int matNr, const char* caption) {
        testListe.remove(matNr);
        picture(step, choice("5", fill(caption, {std::to_string(matNr)})));
    };
    removeNumber("remove-head", 22222, kEnglish.removeHead);
    removeNumber("remove-middle", 23456, kEnglish.removeMiddle);
    removeNumber("remove-tail", 12345, kEnglish.removeTail);
}

} // namespace

int main(int argc, char** argv) {
    return drawInto(argc, argv, "dlistmenu", drawSession);
}
