// Runs the whole menu dialogue on the fuzzer's bytes as the user's input.

#include "dlistmenu/ListMenu.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    runListMenu(in, out);
    return 0;
}
