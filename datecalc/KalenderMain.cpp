// The weekday calculator on the terminal: one date in, eight lines out.

#include "Kalender.h"
#include "common/OutputCheck.h"

#include <iostream>

int main() {
    const int status = runWeekdayCalculator(std::cin, std::cout, std::cerr);
    const int written = finishOutput(std::cout, std::cerr, "datecalc");
    return status != 0 ? status : written;
}
