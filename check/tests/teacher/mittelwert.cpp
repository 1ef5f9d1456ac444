// The model solution of a teacher's own exercise, the worked example of the checker's docs:
// reads whole numbers up to the end of input and writes their sum and their mean.
#include <iomanip>
#include <iostream>
#include <string>

int main() {
    std::cout << "Zahlen eingeben (Ende mit Strg+D):" << std::endl;
    long long sum = 0;
    long long count = 0;
    std::string word;
    while (std::cin >> word) {
        std::size_t used = 0;
        long long number = 0;
        try {
            number = std::stoll(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != word.size()) {
            std::cerr << "Fehler: keine Zahl: " << word << std::endl;
            return 1;
        }
        sum += number;
        ++count;
    }
    if (count == 0) {
        std::cerr << "Fehler: keine Zahlen" << std::endl;
        return 1;
    }
    std::cout << "Summe: " << sum << '\n'
              << "Mittelwert: " << std::fixed << std::setprecision(2)
              << static_cast<double>(sum) / static_cast<double>(count) << std::endl;
    return 0;
}
