#include "Fakultaet/fakultaet.h"

#include <gtest/gtest.h>

namespace {

struct FakultaetCase {
    int n;
    int value;
};

// Every factorial up to 12!, the largest that fits an int, written out.
constexpr FakultaetCase kCases[] = {
    {0, 1},
    {1, 1},
    {2, 2},
    {3, 6},
    {4, 24},
    {5, 120},
    {6, 720},
    {7, 5040},
    {8, 40320},
    {9, 362880},
    {10, 3628800},
    {11, 39916800},
    {12, 479001600},
    // Anything below 2 is the empty product.
    {-1, 1},
    {-5, 1},
};

TEST(Fakultaet, MatchesTheTableOfFactorials) {
    for (const FakultaetCase& c : kCases) {
        EXPECT_EQ(fakultaet(c.n), c.value) << "n = " << c.n;
    }
}

} // namespace
