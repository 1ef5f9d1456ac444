// The smallest C++ program that uses the streams as the programs do: one line, ended by
// std::endl. The yardstick for start-up time and memory.
#include <iostream>

int main() {
    std::cout << "Hallo" << std::endl;
    return 0;
}
