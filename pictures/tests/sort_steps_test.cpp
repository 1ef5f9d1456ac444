/*
 * Checks the record of a sort against a worked example and by replaying it. Slots hold record ids
 * rather than numbers, so `keys` translates them for comparison and `withKeys` builds records from
 * bare numbers. The replay starts at `filled`, applies the exchanges of each step and must end at
 * `sorted`.
 */
#include "pictures/SortSteps.h"
#include "rostersort/src/Student.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

std::vector<int> keys(const SortRun& run, const std::vector<int>& ids) {
    std::vector<int> result;
    for (int id : ids) {
        result.push_back(run.record(id).getMatNr());
    }
    return result;
}

std::vector<Student> withKeys(const std::vector<int>& keys) {
    std::vector<Student> records;
    for (int key : keys) {
        records.emplace_back(key, "N", "V", "D");
    }
    return records;
}

TEST(SortSteps, SampleRosterGivesTheStepsOfTheWorkedExample) {
    const auto roster = sampleRoster();
    const SortRun run = recordSort(std::vector<Student>(roster.begin(), roster.end()));

    // Both ends are inclusive. The first step puts its pivot in slot 4, leaving 0 to 3 and 5 to 7;
    // the left part is finished before the right one, and a part of one slot gets no step.
    const std::vector<std::pair<int, int>> ranges {{0, 7}, {0, 3}, {0, 2}, {1, 2}, {5, 7}, {5, 6}};
    ASSERT_EQ(run.steps.size(), ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        EXPECT_EQ(std::make_pair(run.steps[k].start, run.steps[k].ende), ranges[k]) << k;
    }
    const SortStep& first = run.steps.front();
    EXPECT_EQ(run.record(first.pivot).getMatNr(), 35484);
    // The last exchange moves the pivot 35484 from slot 7 to slot 4, with greater numbers before
    // it and smaller ones behind: the order is descending.
    EXPECT_EQ(first.exchanges, (std::vector<std::pair<int, int>> {{0, 6}, {1, 5}, {7, 4}}));
    EXPECT_EQ(keys(run, first.after),
              (std::vector<int> {54879, 81237, 95420, 44523, 35484, 24528, 22222, 12635}));
    EXPECT_EQ(keys(run, run.sorted),
              (std::vector<int> {95420, 81237, 54879, 44523, 35484, 24528, 22222, 12635}));
}

TEST(SortSteps, EachStepStartsFromTheSlotsThePreviousOneLeft) {
    // Besides the sample, these cover input in exactly the reverse of the wanted order, a repeated
    // number and all numbers equal.
    const std::vector<std::vector<int>> inputs {
        {22222, 24528, 95420, 44523, 12635, 81237, 54879, 35484},
        {1, 2, 3, 4, 5, 6, 7, 8},
        {3, 5, 5},
        {4, 4, 4, 4},
    };
    for (const std::vector<int>& input : inputs) {
        const SortRun run = recordSort(withKeys(input));
        std::vector<int> slots = run.filled;
        for (const SortStep& step : run.steps) {
            EXPECT_EQ(step.before, slots);
            // This must stop the test, since `back()` on an empty vector is undefined.
            ASSERT_FALSE(step.exchanges.empty()) << "every step places its pivot";
            EXPECT_EQ(step.exchanges.back().first, step.ende) << "the pivot sits at ende";
            for (const auto& [a, b] : step.exchanges) {
                std::iter_swap(slots.begin() + a, slots.begin() + b);
            }
            EXPECT_EQ(step.after, slots) << "the exchanges explain the slots after the step";
        }
        EXPECT_EQ(run.sorted, slots);
    }
}

TEST(SortSteps, NothingToSortRecordsNoStep) {
    EXPECT_TRUE(recordSort({}).steps.empty());
    EXPECT_TRUE(recordSort(withKeys({7})).steps.empty());
}

} // namespace
