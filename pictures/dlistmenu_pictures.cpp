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

std::string taken(const Chain& before, const Chain& now) {
    const std::string gone = firstMissing(before, now);
    return gone.empty() ? "no record with that number" : "remove takes out " + gone;
}

/// What choice `abfrage` did to the list; empty for one the menu does not have.
std::string carriedOut(char abfrage, const Chain& before, const Chain& now) {
    switch (abfrage) {
    case '1':
        return "enqueuehead of " + boxEntry(now, now.head);
    case '2':
        return before.tail == Chain::null
                   ? "the list is empty"
                   : "dequeue takes " + boxEntry(before, before.tail) + " off the tail";
    case '3':
        return "list printed forwards";
    case '4':
        return "list printed backwards";
    case '5':
        return taken(before, now);
    case '6':
        return "enqueuetail of " + boxEntry(now, now.tail);
    default:
        return "";
    }
}

} // namespace

int main(int argc, char** argv) {
    return menuPicturesMain<List>(argc, argv, "dlistmenu", true, runListMenu, carriedOut);
}
