// A linked stack of student records behind a text menu.

#include "StackMenu.h"
#include "common/OutputCheck.h"

#include <iostream>

int main() {
    return finishOutput(runStackMenu(std::cin, std::cout), std::cerr, "stackmenu");
}
