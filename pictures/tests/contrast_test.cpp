// Every text in every picture stands out from what lies behind it by at least 4.5:1, the
// contrast WCAG asks of text, in both languages: the grey of what a step leaves alone
// included. The chains' drawings are checked in chain_test.cpp, which has the menus' record.

#include "Contrast.h"
#include "pictures/Captions.h"
#include "pictures/SortDot.h"
#include "pictures/SortSteps.h"
#include "rostersort/src/Student.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using contrast::contrast;
using contrast::textColours;

TEST(Contrast, EveryTextOfTheSortsPicturesHasAtLeastFourAndAHalfToOne) {
    const auto roster = sampleRoster();
    const SortRun run = recordSort(std::vector<Student>(roster.begin(), roster.end()));
    for (const Captions* words : {&kEnglish, &kGerman}) {
        contrast::expectLegible(filledDot(run, "g", *words));
        contrast::expectLegible(sortedDot(run, "g", *words));
        for (std::size_t k = 0; k < run.steps.size(); ++k) {
            contrast::expectLegible(stepDot(run, k, "g", *words));
        }
    }
}

TEST(Contrast, TheMeasureFindsTheColoursThatFail) {
    // The grey the out-of-range slots once had, and a fault's red on a one-way cell's pink.
    EXPECT_LT(contrast("#9a9a9a", "white"), 4.5);
    EXPECT_LT(contrast("#d00000", "#ffd6d6"), 4.5);
    EXPECT_NEAR(contrast("black", "white"), 21.0, 1e-9);
    const auto pairs = textColours(R"(a [label=<<table><tr><td bgcolor="#eeeeee">x</td>)"
                                   R"(<td><font color="#9a9a9a">y</font></td></tr></table>>];)"
                                   "\n  n [shape=plaintext, fontcolor=gray40, label=\"null\"];\n"
                                   "  a -> b [id=\"e1_next\", label=\"cut\"];\n");
    EXPECT_EQ(
        pairs,
        (std::vector<std::pair<std::string, std::string>> {
            {"black", "#eeeeee"}, {"#9a9a9a", "white"}, {"gray40", "white"}, {"black", "white"}}));
}

} // namespace
