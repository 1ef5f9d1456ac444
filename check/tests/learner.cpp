// The greeting exercise of exercise/ as a learner might write it: built once as it should be,
// and once for each typical mistake, which a MISTAKE_<name> definition switches on.
#include <csignal>
#include <iostream>
#include <string>

#if defined(MISTAKE_LATIN1)
// The source saved as Latin-1: each umlaut is one byte.
#define SHARP_S "\xdf"
#define U_UMLAUT "\xfc"
#else
#define SHARP_S "ß"
#define U_UMLAUT "ü"
#endif

int main() {
#if defined(MISTAKE_NO_FLUSH)
    // Untied from the input, the output keeps the prompt in its buffer while the read waits.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
#endif
    std::string name;
    std::cout << "Wie hei" SHARP_S "t du? ";
#if defined(MISTAKE_PROMPT_NEWLINE)
    std::cout << std::endl;
#endif
    if (!(std::cin >> name)) {
        std::cerr << "Kein Name eingegeben\n";
        return 1;
    }
#if defined(MISTAKE_ON_STDERR)
    std::ostream& out = std::cerr;
#else
    std::ostream& out = std::cout;
#endif
    out << "Gr" U_UMLAUT SHARP_S " dich, " << name << "!" << std::endl;
#if defined(MISTAKE_ENDLESS)
    // Waits for the word "ende" and never looks at the end of input.
    while (name != "ende") {
        std::cin >> name;
    }
#endif
#if defined(MISTAKE_INVALID_READ)
    // The top of an empty stack read from below its array, then the crash such a pop often
    // ends in: valgrind reports the read, and the run ends by the signal, not by its status.
    int* stack = new int[2] {};
    const int top = static_cast<int>(name.size() > 100) - 1;
    const volatile int below = stack[top];
    delete[] stack;
    if (below != 12345) {
        std::raise(SIGSEGV);
    }
#endif
#if defined(MISTAKE_LEAK)
    // A copy of the name made with new and never deleted: valgrind's leak check finds it lost.
    static std::string* volatile copy = nullptr;
    copy = new std::string(name);
    copy = nullptr;
#endif
#if defined(MISTAKE_CRASH)
    // Stands for a write through a null pointer, raised so that every build crashes alike.
    std::raise(SIGSEGV);
#endif
#if defined(MISTAKE_WRONG_STATUS)
    return 1;
#else
    return 0;
#endif
}
