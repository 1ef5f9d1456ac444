// stackmenu for the web page: the same menu as stackmenu/main.cpp, which it matches byte for
// byte on standard input, output and error and in its exit status, and the stack drawn after
// every step on descriptor 3, as PictureStream.h describes ("next": the walk from head, top
// first).

#include "ChainPictures.h"
#include "MenuPictures.h"
#include "stackmenu/Stack.h"
#include "stackmenu/StackMenu.h"

#include <string>

namespace {

/// What choice `abfrage` did to the stack, in the language of `words`; empty for one the menu
/// does not have.
std::string carriedOut(const Captions& words, char abfrage, const Chain& before, const Chain& now) {
    switch (abfrage) {
    case '1':
        return fill(words.push, {boxEntry(now, now.head)});
    case '2':
        return before.head == Chain::null ? words.stackEmpty
                                          : fill(words.pop, {boxEntry(before, before.head)});
    case '3':
        return words.stackPrinted;
    default:
        return "";
    }
}

} // namespace

int main(int argc, char** argv) {
    return menuPicturesMain<Stack>(argc, argv, "stackmenu", false, runStackMenu, carriedOut);
}
