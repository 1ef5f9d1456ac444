// Runs the roster dialogue on arbitrary bytes as its input.

#include "rostersort/src/Roster.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    rosterDialogue(in, out);
    return 0;
}
