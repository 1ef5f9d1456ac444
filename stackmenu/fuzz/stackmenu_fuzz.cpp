// Runs the whole menu dialogue on the fuzzer's bytes as the user's input.

#include "stackmenu/StackMenu.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    runStackMenu(in, out);
    return 0;
}
