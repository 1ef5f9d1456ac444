/*
 * Feeds typed text to runStackMenu through string streams and checks what its observer is told. A
 * Session pairs that text with the expected list of Seen entries, and run plays it and returns the
 * written output. One test compares the recorded entries, the other compares the output with and
 * without an observer.
 */
#include "stackmenu/Stack.h"
#include "stackmenu/StackMenu.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// One call of the observer: the answer or choice it came after, the number on top then (0
/// for an empty stack), and the member function the step called ("" for none).
struct Seen {
    char abfrage {0};
    int top {0};
    std::string call;
    bool operator==(const Seen& other) const {
        return abfrage == other.abfrage && top == other.top && call == other.call;
    }
};

// GoogleTest picks this up when it prints a mismatch, so a failure shows steps such as '2' top
// 23456 Stack::pop instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "'" << seen.abfrage << "' top " << seen.top << " " << seen.call;
}

struct Session {
    const char* what;
    std::string input;
    std::vector<Seen> seen;
};

// Answers for one entry dialogue after choice "1". It has to stay above sessions, which
// concatenates it during its own initialisation.
const std::string anna = "Anna Berg\n01.01.2000\nWeg 1\n4711\n";

// The sample fill leaves Ewald Kuhlmann (34567) over Volker Falkenberg (23456).
const std::vector<Session> sessions {
    {"sample fill, then 7", "n\n7\n", {{'n', 34567, "Stack::push"}, {'7', 34567, ""}}},
    {"own fill, pop on empty, wrong choice",
     "j\n2\nx\n3\n7\n",
     {{'j', 0, ""},
      {'2', 0, "Stack::pop"},
      {'x', 0, ""},
      {'3', 0, "Stack::ausgabe"},
      {'7', 0, ""}}},
    {"push, then two pops",
     "n\n1\n" + anna + "2\n2\n7\n",
     {{'n', 34567, "Stack::push"},
      {'1', 4711, "Stack::push"},
      {'2', 34567, "Stack::pop"},
      {'2', 23456, "Stack::pop"},
      {'7', 23456, ""}}},
    {"an entry cut off is no choice carried out",
     "n\n1\nAnna Berg\n",
     {{'n', 34567, "Stack::push"}}},
    {"end of input where a choice is read",
     "n\n2\n",
     {{'n', 34567, "Stack::push"}, {'2', 23456, "Stack::pop"}}},
    {"end of input before the fill answer", "", {}},
};

std::string run(const std::string& input, const StackObserver& observe) {
    std::istringstream in(input);
    std::ostringstream out;
    runStackMenu(in, out, observe);
    return out.str();
}

TEST(StackMenuObserver, SeesTheStackAfterTheFillAndAfterEachChoiceCarriedOut) {
    for (const Session& session : sessions) {
        std::vector<Seen> seen;
        run(session.input, [&](const Stack& stack, char abfrage, const char* call) {
            // The top has to be read inside the callback, because the next step changes the stack.
            // An empty stack has no head to follow, and a std::string cannot be built from a null
            // call, hence both fallbacks.
            seen.push_back(
                {abfrage, stack.empty() ? 0 : stack.head->data.matNr, call != nullptr ? call : ""});
        });
        EXPECT_EQ(seen, session.seen) << session.what;
    }
}

TEST(StackMenuObserver, ChangesNothingTheUserSees) {
    for (const Session& session : sessions) {
        // The braces in the second run make an empty std::function, the same as the default
        // argument.
        EXPECT_EQ(run(session.input, [](const Stack&, char, const char*) {}),
                  run(session.input, {}))
            << session.what;
    }
}

} // namespace
