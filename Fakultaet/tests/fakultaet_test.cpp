#include "fakultaet.h"

#include <gtest/gtest.h>

namespace {

struct FakultaetCase {
    int n;
    int value;
};

constexpr FakultaetCase kCases[] = {
    {0, 1},  {1, 1},      {2, 2},
    {3, 6},  {9, 362880}, {12, 479001600}, // 12! is the largest that fits an int
    {-1, 1}, {-5, 1},                      // anything below 2 is the empty product
};

TEST(Fakultaet, MatchesKnownValues) {
    for (const FakultaetCase& c : kCases) {
        EXPECT_EQ(fakultaet(c.n), c.value) << "n = " << c.n;
    }
}

TEST(Fakultaet, EachValueIsNTimesThePrevious) {
    for (int n = 2; n <= 12; ++n) {
        EXPECT_EQ(fakultaet(n), fakultaet(n - 1) * n) << "n = " << n;
    }
}

} // namespace
