// Stacks the sample roster, sorts the stack with its own quicksort and lists the records as
// they are popped, in ascending order of matriculation number.

#include "StackSort.h"
#include "common/OutputCheck.h"

#include <iostream>

int main() {
    return finishOutput(runStackSort(std::cout), std::cerr, "stacksort");
}
