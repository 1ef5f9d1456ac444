// stackmenu for the web page: the same menu as main.cpp, which it matches byte for byte on
// standard input, output and error and in its exit status, and the stack drawn after every
// step.
//
// Pictures: only when argv[1] is there. It is the decimal count N of pictures the page has
// from the run before (which replayed the same input); the program writes every picture from
// number N on to descriptor 3, one JSON object per line (JSON Lines, UTF-8), each line whole
// before the program next reads standard input. Errors on descriptor 3 are ignored.
//   {"step": <number from 0>, "label": "<what made it>", "dot": "<Graphviz source>",
//    "next": ["<Name> (<matNr>)", ...]}          the next walk from head (top first)
// Picture 0 follows the fill question; one follows every menu choice carried out.

#include "ChainPictures.h"
#include "OutputCheck.h"
#include "PictureStream.h"
#include "Stack.h"
#include "StackMenu.h"

#include <iostream>
#include <string>

namespace {

/// What choice `abfrage` did to the stack; empty for one the menu does not have.
std::string carriedOut(char abfrage, const Chain& before, const Chain& now) {
    switch (abfrage) {
    case '1':
        return "push of " + boxEntry(now, now.head);
    case '2':
        return before.head == Chain::null
                   ? "the stack is empty"
                   : "pop takes " + boxEntry(before, before.head) + " off the top";
    case '3':
        return "stack printed";
    default:
        return "";
    }
}

} // namespace

int main(int argc, char** argv) {
    PictureStream stream = PictureStream::fromArguments(argc, argv);
    ChainPictures pictures(stream, "stackmenu");
    const StackObserver observe = observeChain<Stack>(pictures, false, carriedOut);
    return finishOutput(runStackMenu(std::cin, std::cout, observe), std::cerr, "stackmenu");
}
