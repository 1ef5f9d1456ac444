// Stacks the sample roster, sorts the stack with its own quicksort and lists the records as
// they are popped, in ascending order of matriculation number.

#include "OutputCheck.h"
#include "StackSort.h"

#include <iostream>

int main() {
    return finishOutput(runStackSort(std::cout), std::cerr, "stacksort");
}
