// A doubly linked list of student records behind a text menu.

#include "ListMenu.h"
#include "common/OutputCheck.h"

#include <iostream>

int main() {
    return finishOutput(runListMenu(std::cin, std::cout), std::cerr, "dlistmenu");
}
