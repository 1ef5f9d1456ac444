// A learner's Fakultaet that does not compile: it calls a function it never declares.
#include <iostream>

int main() {
    std::cout << "Fakultaeten:" << std::endl;
    std::cout << "Die Fakultaet von 3 ist " << fakultaet(3) << std::endl;
    return 0;
}
