// Prints the Fibonacci numbers f(1) to f(42), each computed by a loop.

#include "common/OutputCheck.h"
#include "fibloop.h"

#include <iostream>

int main() {
    std::cout << "Fibonacci-Zahlen:" << std::endl;
    for (int i = 1; i <= 42; ++i) {
        const int value = fibloop::fib(i);
        std::cout << "f(" << i << ") = " << value << std::endl;
    }
    return finishOutput(std::cout, std::cerr, "fibloop");
}
