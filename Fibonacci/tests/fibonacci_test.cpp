#include "Fibonacci/fibonacci.h"

#include <gtest/gtest.h>

namespace {

struct FibCase {
    unsigned int n;
    unsigned int value;
};

// Known values of the sequence; 42 is the last row of the table.
constexpr FibCase kCases[] = {{0, 0},   {1, 1},     {2, 1},       {3, 2},         {4, 3},
                              {10, 55}, {20, 6765}, {30, 832040}, {42, 267914296}};

TEST(FibRecursive, MatchesKnownValues) {
    for (const FibCase& c : kCases) {
        EXPECT_EQ(fibonacci::fib(c.n), c.value) << "n = " << c.n;
    }
}

} // namespace
