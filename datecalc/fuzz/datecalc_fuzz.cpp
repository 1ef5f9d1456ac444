// Runs the weekday calculator and both drills on the fuzzer's bytes as their input.

#include "datecalc/Kalender.h"
#include "datecalc/Strukturen.h"
#include "datecalc/Variablen.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Each target gets a fresh stream over the same bytes, so neither a consumed prefix nor a failed
// read carries over to the next. The returned statuses are dropped, because refusing an input is a
// normal outcome here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with the explicit size, since the bytes carry no terminator and may contain zeros.
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        runWeekdayCalculator(in, out, err);
    }
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        runVariablesDrill(in, out, err);
    }
    {
        std::istringstream in(input);
        std::ostringstream out;
        runPersonDrill(in, out);
    }
    return 0;
}
