// Sorts the sample roster, lists it, deletes one record after a yes/no question and lists
// the rest.

#include "Roster.h"
#include "common/OutputCheck.h"

#include <iostream>

int main() {
    return finishOutput(rosterDialogue(std::cin, std::cout), std::cerr, "rostersort");
}
