#include "rostersort/src/Student.h"
#include "stacksort/src/StackSpeicher.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string line(Student stud) {
    std::ostringstream out;
    out << stud;
    return out.str();
}

Student stud(int matNr) {
    return Student(matNr, "N", "V", "D");
}

// --- storage ------------------------------------------------------------------------------

TEST(StackSpeicherStorage, PopOnEmptyLeavesTheArgumentUntouched) {
    StackSpeicher<8, Student> stack;
    Student kept(5, "Hahn", "Corinna", "16.03.1986");
    EXPECT_FALSE(stack.pop(kept));
    EXPECT_EQ(line(kept), "5: Corinna Hahn (16.03.1986)\n");
}

TEST(StackSpeicherStorage, NinthPushIsRefusedAndPopsRunLastInFirstOut) {
    StackSpeicher<8, Student> stack;
    for (int k = 1; k <= 8; ++k) {
        EXPECT_TRUE(stack.push(stud(k))) << "push " << k;
    }
    EXPECT_FALSE(stack.push(stud(9)));

    Student out;
    for (int k = 8; k >= 1; --k) {
        ASSERT_TRUE(stack.pop(out));
        EXPECT_EQ(out.getMatNr(), k);
    }
    EXPECT_FALSE(stack.pop(out));
    EXPECT_EQ(out.getMatNr(), 1) << "the failed pop keeps the last record popped";
}

TEST(StackSpeicherStorage, RefillAfterEmptyingOverwritesStaleSlots) {
    StackSpeicher<8, Student> stack;
    Student out;
    ASSERT_TRUE(stack.push(stud(1)));
    ASSERT_TRUE(stack.pop(out));
    ASSERT_TRUE(stack.push(stud(2)));
    ASSERT_TRUE(stack.pop(out));
    EXPECT_EQ(out.getMatNr(), 2);

    for (int round = 0; round < 2; ++round) {
        for (int k = 10; k < 18; ++k) {
            EXPECT_TRUE(stack.push(stud(k + round)));
        }
        EXPECT_FALSE(stack.push(stud(99)));
        for (int k = 17; k >= 10; --k) {
            ASSERT_TRUE(stack.pop(out));
            EXPECT_EQ(out.getMatNr(), k + round);
        }
        EXPECT_FALSE(stack.pop(out));
    }
}

TEST(StackSpeicherStorage, SlotsHoldCopies) {
    StackSpeicher<2, Student> stack;
    Student source(1, "Hahn", "Corinna", "16.03.1986");
    ASSERT_TRUE(stack.push(source));
    source = stud(2);
    Student out;
    ASSERT_TRUE(stack.pop(out));
    EXPECT_EQ(line(out), "1: Corinna Hahn (16.03.1986)\n");
    out = stud(3);
    EXPECT_EQ(source.getMatNr(), 2);
}

// --- sort ---------------------------------------------------------------------------------

// A record that writes every comparison made on it into a shared log, as "a<d" or "a==d"
// with the scanned record first, and that knows its place in the input by `id`.
struct Probe {
    int key {0};
    char id {'?'};
    std::vector<std::string>* log {nullptr};

    bool operator<(const Probe& other) const { return note("<", other), key < other.key; }
    bool operator==(const Probe& other) const { return note("==", other), key == other.key; }

private:
    void note(const char* op, const Probe& other) const {
        if (log != nullptr) {
            log->push_back(std::string(1, id) + op + other.id);
        }
    }
};

constexpr int kSlots = 8;
using ProbeStack = StackSpeicher<kSlots, Probe>;

// Pushes `keys` with ids a, b, c... in that order.
void fill(ProbeStack& stack, const std::vector<int>& keys, std::vector<std::string>* log) {
    char id = 'a';
    for (int key : keys) {
        ASSERT_TRUE(stack.push(Probe {key, id++, log}));
    }
}

// Empties the stack and returns its records slot by slot, bottom first.
std::vector<Probe> slots(ProbeStack& stack) {
    std::vector<Probe> result;
    for (Probe p; stack.pop(p);) {
        result.push_back(p);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

std::vector<int> keysOf(const std::vector<Probe>& probes) {
    std::vector<int> keys;
    for (const Probe& p : probes) {
        keys.push_back(p.key);
    }
    return keys;
}

std::string idsOf(const std::vector<Probe>& probes) {
    std::string ids;
    for (const Probe& p : probes) {
        ids += p.id;
    }
    return ids;
}

std::vector<Probe> sortWhole(const std::vector<int>& keys) {
    ProbeStack stack;
    fill(stack, keys, nullptr);
    stack.sort(0, -1);
    return slots(stack);
}

TEST(StackSpeicherSort, WholeStackEndsInDescendingOrder) {
    struct SortCase {
        std::vector<int> keys;
        std::vector<int> sorted;
    };
    const SortCase cases[] = {
        {{}, {}},
        {{42}, {42}},
        {{10, 20}, {20, 10}},
        {{20, 10}, {20, 10}},
        {{3, 5, 5}, {5, 5, 3}},
        {{-3, 0, -7}, {0, -3, -7}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {{8, 7, 6, 5, 4, 3, 2, 1}, {8, 7, 6, 5, 4, 3, 2, 1}},
        // The sample roster in push order gives the worked example's slots.
        {{22222, 24528, 95420, 44523, 12635, 81237, 54879, 35484},
         {95420, 81237, 54879, 44523, 35484, 24528, 22222, 12635}},
    };
    for (const SortCase& c : cases) {
        EXPECT_EQ(keysOf(sortWhole(c.keys)), c.sorted) << "input of " << c.keys.size();
    }
}

TEST(StackSpeicherSort, EqualKeysAreNeverMovedForTheirEquality) {
    EXPECT_EQ(idsOf(sortWhole({3, 5, 5})), "cba") << "the two 5s come out reversed";
    EXPECT_EQ(idsOf(sortWhole({4, 4, 4, 4, 4})), "abcde") << "all equal: nothing moves";
}

TEST(StackSpeicherSort, EveryOrderingOfSixKeysComesOutDescending) {
    std::vector<int> keys {1, 2, 2, 3, 5, 8};
    do {
        const std::vector<Probe> result = sortWhole(keys);
        std::vector<int> expected = keys;
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        EXPECT_EQ(keysOf(result), expected);
        std::string ids = idsOf(result);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, "abcdef") << "every record once";
    } while (std::next_permutation(keys.begin(), keys.end()));
}

TEST(StackSpeicherSort, RangeSortLeavesTheOtherSlotsUntouched) {
    struct RangeCase {
        int start;
        int ende;
        const char* ids;
    };
    // Keys 1..8 ascending, ids a..h: a range comes out reversed, the rest stays.
    const RangeCase cases[] = {
        {0, 3, "dcbaefgh"}, {2, 5, "abfedcgh"}, {4, 7, "abcdhgfe"},
        {3, 3, "abcdefgh"}, {5, 4, "abcdefgh"}, {0, -1, "hgfedcba"},
    };
    for (const RangeCase& c : cases) {
        ProbeStack stack;
        fill(stack, {1, 2, 3, 4, 5, 6, 7, 8}, nullptr);
        stack.sort(c.start, c.ende);
        EXPECT_EQ(idsOf(slots(stack)), c.ids) << "sort(" << c.start << ", " << c.ende << ")";
    }
}

TEST(StackSpeicherSort, ScansCompareAgainstThePivotInOrder) {
    struct LogCase {
        std::vector<int> keys;
        std::vector<std::string> comparisons;
        const char* ids;
    };
    const LogCase cases[] = {
        // Pivot d: the left scan stops at a, the right scan passes c and stops at b; a and b
        // are exchanged, both scans resume, the pivot goes to slot 1. Then sort(2, 3) with
        // pivot a; sort(0, 0) and sort(3, 3) compare nothing.
        {{2, 9, 1, 5},
         {"a<d", "a==d", "c<d", "b<d", "b==d",        // first scans
          "b<d", "a<d", "a==d", "a<d", "b<d", "b==d", // after the exchange
          "c<a", "c==a", "c<a"},                      // sort(2, 3)
         "bdac"},
        // Pivot c: the right scan passes the equal b and then a, ending below slot 0 without
        // reading it. In sort(1, 2) the left scan runs onto the pivot's own slot (a<a) before
        // its bound stops it.
        {{3, 5, 5},
         {"a<c", "a==c", "b<c", "b==c", "a<c", // pivot c
          "b<a", "a<a", "b<a", "b==a"},        // sort(1, 2)
         "cba"},
    };
    for (const LogCase& c : cases) {
        std::vector<std::string> log;
        ProbeStack stack;
        fill(stack, c.keys, &log);
        stack.sort(0, -1);
        EXPECT_EQ(log, c.comparisons);
        EXPECT_EQ(idsOf(slots(stack)), c.ids);
    }
}

TEST(StackSpeicherSort, EmptyStackReadsNoSlot) {
    std::vector<std::string> log;
    ProbeStack stack;
    // Stale copies that would log any comparison stay in the slots after the pops.
    fill(stack, {2, 1}, &log);
    slots(stack);
    stack.sort(0, -1);
    EXPECT_TRUE(log.empty()) << "first read: " << (log.empty() ? "" : log.front());
}

// Only builds with assertions (debug, asan, valgrind, coverage) have the check to test; the
// optimised builds do not register the test at all, so their runs show no skipped test.
#ifndef NDEBUG
TEST(StackSpeicherSortDeathTest, CallerLimitsAreAsserted) {
    ProbeStack stack;
    fill(stack, {1, 2, 3}, nullptr);
    EXPECT_DEATH(stack.sort(-1, 2), "start lies below the bottom slot");
    EXPECT_DEATH(stack.sort(0, 3), "ende lies above the top of the stack");
}
#endif

} // namespace
