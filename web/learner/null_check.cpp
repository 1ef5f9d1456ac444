// What a null dereference in a learner's file ends in. Those files are compiled with
// -fsanitize=null -fno-sanitize-recover=null: each dereference is checked, and one through a
// null pointer calls this instead of reading address 0, which WebAssembly allows. It traps,
// so the run ends with a RuntimeError whose stack holds this function above the learner's,
// and the call's own location, unlike a trap the optimiser may merge, has its source line.
#include <cstdint>

extern "C" [[noreturn]] void __ubsan_handle_type_mismatch_v1_abort(void* /*check*/,
                                                                   std::uintptr_t /*pointer*/) {
    __builtin_trap();
}
