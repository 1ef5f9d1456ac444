// A linked stack of student records behind a text menu.

#include "OutputCheck.h"
#include "StackMenu.h"

#include <iostream>

int main() {
    return finishOutput(runStackMenu(std::cin, std::cout), std::cerr, "stackmenu");
}
