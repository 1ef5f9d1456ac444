// A learner's Fakultaet whose table starts at 1 instead of 0.
#include <iostream>

int fakultaet(int n) {
    return n <= 1 ? 1 : n * fakultaet(n - 1);
}

int main() {
    std::cout << "Fakultaeten:" << std::endl;
    for (int i = 1; i <= 10; ++i) {
        std::cout << "Die Fakultaet von " << i << " ist " << fakultaet(i) << std::endl;
    }
    if (!std::cout) {
        std::cerr << "Fakultaet: Die Ausgabe konnte nicht geschrieben werden" << std::endl;
        return 1;
    }
    return 0;
}
