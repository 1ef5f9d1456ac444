// dlistmenu for the web page: the same menu as main.cpp, which it matches byte for byte on
// standard input, output and error and in its exit status, and the list drawn after every
// step.
//
// Pictures: only when argv[1] is there. It is the decimal count N of pictures the page has
// from the run before (which replayed the same input); the program writes every picture from
// number N on to descriptor 3, one JSON object per line (JSON Lines, UTF-8), each line whole
// before the program next reads standard input. Errors on descriptor 3 are ignored.
//   {"step": <number from 0>, "label": "<what made it>", "dot": "<Graphviz source>",
//    "next": ["<Name> (<matNr>)", ...],          the next walk from head
//    "prev": ["<Name> (<matNr>)", ...]}          the prev walk from tail
// Picture 0 follows the fill question; one follows every menu choice carried out.

#include "ChainPictures.h"
#include "List.h"
#include "ListMenu.h"
#include "OutputCheck.h"
#include "PictureStream.h"

#include <iostream>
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
    PictureStream stream = PictureStream::fromArguments(argc, argv);
    ChainPictures pictures(stream, "dlistmenu");
    const ListObserver observe = observeChain<List>(pictures, true, carriedOut);
    return finishOutput(runListMenu(std::cin, std::cout, observe), std::cerr, "dlistmenu");
}
