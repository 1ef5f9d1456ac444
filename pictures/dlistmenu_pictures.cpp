// dlistmenu for the web page: the same menu as dlistmenu/main.cpp, which it matches byte for
// byte on standard input, output and error and in its exit status, and the list drawn after
// every step on descriptor 3, as PictureStream.h describes ("next": the walk from head, "prev":
// the walk from tail).

#include "ChainPictures.h"
#include "MenuPictures.h"
#include "dlistmenu/List.h"
#include "dlistmenu/ListMenu.h"

#include <string>

namespace {

std::string taken(const Captions& words, const Chain& before, const Chain& now) {
    const std::string gone = firstMissing(before, now);
    return gone.empty() ? words.notFound : fill(words.removed, {gone});
}

/// What choice `abfrage` did to the list, in the language of `words`; empty for one the menu
/// does not have.
std::string carriedOut(const Captions& words, char abfrage, const Chain& before, const Chain& now) {
    switch (abfrage) {
    case '1':
        return fill(words.enqueuehead, {boxEntry(now, now.head)});
    case '2':
        return before.tail == Chain::null ? words.listEmpty
                                          : fill(words.dequeue, {boxEntry(before, before.tail)});
    case '3':
        return words.printedForwards;
    case '4':
        return words.printedBackwards;
    case '5':
        return taken(words, before, now);
    case '6':
        return fill(words.enqueuetail, {boxEntry(now, now.tail)});
    default:
        return "";
    }
}

} // namespace

int main(int argc, char** argv) {
    return menuPicturesMain<List>(argc, argv, "dlistmenu", true, runListMenu, carriedOut);
}
