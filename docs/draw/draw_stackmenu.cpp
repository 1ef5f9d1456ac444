// Draws stackmenu's stack after each push of the sample fill and after a pop.

#include "pictures/Captions.h"
#include "pictures/Chain.h"
#include "pictures/PictureFolder.h"
#include "stackmenu/Stack.h"
#include "stackmenu/Student.h"

#include <string>

namespace {

void drawSession(PictureFolder& folder) {
    Stack testStack;
    Student stud1;
    const auto picture = [&](const std::string& step, const std::string& title) {
        const Chain chain = walkChain(testStack.head, testStack.tail, false);
        folder.add(step, chainDot(chain, folder.nextName(), title, kEnglish));
    };

    picture("empty", kEnglish.newStack);
    int pushed = 0;
    fillSampleList(stud1, "Möhlenstr.4", [&](const Student& stud) {
        testStack.push(stud);
        ++pushed;
        picture("push" + std::to_string(pushed),
                fill(kEnglish.fillStep, {fill(kEnglish.push, {recordEntry(stud)})}));
    });

    testStack.pop(stud1);
    picture("pop", fill(kEnglish.choice, {"2", fill(kEnglish.pop, {recordEntry(stud1)})}));
}

} // namespace

int main(int argc, char** argv) {
    return drawInto(argc, argv, "stackmenu", drawSession);
}
