// Both tables' headers in one unit: each keeps its own guard and its own fib.
#include "Fibonacci/fibonacci.h"
#include "fibloop/fibloop.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace {

static_assert(std::is_same_v<decltype(&fibloop::fib), int (*)(int)>,
              "the loop counts in signed int");
static_assert(std::is_same_v<decltype(&fibonacci::fib), unsigned int (*)(unsigned int)>,
              "the recursion counts in unsigned int");

struct FibCase {
    int n;
    int value;
};

constexpr FibCase kCases[] = {
    {0, 0},
    {1, 1},
    {2, 1},
    {3, 2},
    {10, 55},
    {42, 267914296},
    // The largest value a signed 32-bit int holds.
    {46, 1836311903},
    // A negative n is returned unchanged, not treated as zero or one.
    {-1, -1},
    {-3, -3},
};

TEST(FibLoop, MatchesKnownValues) {
    for (const FibCase& c : kCases) {
        EXPECT_EQ(fibloop::fib(c.n), c.value) << "n = " << c.n;
    }
}

// The recursion is the definition itself, so it checks the loop's bookkeeping row by row;
// 30 keeps the recursion's 2·f(n + 1) − 1 calls per row cheap under the sanitizers.
TEST(FibLoop, AgreesWithTheRecursion) {
    for (int n = 0; n <= 30; ++n) {
        EXPECT_EQ(static_cast<unsigned int>(fibloop::fib(n)),
                  fibonacci::fib(static_cast<unsigned int>(n)))
            << "n = " << n;
    }
}

} // namespace
