// Prints the Fibonacci numbers f(1) to f(42), each computed anew by recursion.

#include "common/OutputCheck.h"
#include "fibonacci.h"

#include <iostream>

int main() {
    std::cout << "Fibonacci-Zahlen:" << std::endl;
    for (int i = 1; i <= 42; ++i) {
        const unsigned int value = fibonacci::fib(static_cast<unsigned int>(i));
        std::cout << "f(" << i << ") = " << value << std::endl;
    }
    return finishOutput(std::cout, std::cerr, "Fibonacci");
}
