// A doubly linked list of student records behind a text menu.

#include "ListMenu.h"
#include "OutputCheck.h"

#include <iostream>

int main() {
    const int status = runListMenu(std::cin, std::cout);
    const int outputStatus = finishOutput(std::cout, std::cerr, "dlistmenu");
    return status != 0 ? status : outputStatus;
}
