// A learner's Fakultaet in two files and a header, as it should be.
#include "fakultaet.h"

#include <iostream>

int main() {
    std::cout << "Fakultaeten:" << std::endl;
    for (int i = 0; i < 10; ++i) {
        std::cout << "Die Fakultaet von " << i << " ist " << fakultaet(i) << std::endl;
    }
    if (!std::cout) {
        std::cerr << "Fakultaet: Die Ausgabe konnte nicht geschrieben werden" << std::endl;
        return 1;
    }
    return 0;
}
