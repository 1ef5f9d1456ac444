// Prints the factorials of 0 to 9 from a table filled by recursion.

#include "common/OutputCheck.h"
#include "fakultaet.h"

#include <iostream>

int main() {
    int fak[10] = {};
    std::cout << "Fakultaeten:" << std::endl;
    for (int i = 0; i < 10; ++i) {
        fak[i] = fakultaet(i);
        std::cout << "Die Fakultaet von " << i << " ist " << fak[i] << std::endl;
    }
    return finishOutput(std::cout, std::cerr, "Fakultaet");
}
