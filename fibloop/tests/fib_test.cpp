#include "fib.h"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(fib(c.n), c.value) << "n = " << c.n;
    }
}

TEST(FibLoop, EachValueIsTheSumOfTheTwoBefore) {
    for (int n = 2; n <= 46; ++n) {
        EXPECT_EQ(fib(n), fib(n - 1) + fib(n - 2)) << "n = " << n;
    }
}

} // namespace
