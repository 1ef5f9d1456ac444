// A linked stack of student records behind a text menu.

#include "OutputCheck.h"
#include "StackMenu.h"

#include <iostream>

int main() {
    const int status = runStackMenu(std::cin, std::cout);
    const int outputStatus = finishOutput(std::cout, std::cerr, "stackmenu");
    return status != 0 ? status : outputStatus;
}
