// stacksort for the web page: the same output as stacksort/src/main.cpp, byte for byte, and
// the quicksort's steps drawn as in docs/stacksort.md, on descriptor 3 as PictureStream.h
// describes ("slots": bottom slot first). Picture 0 shows the slots after the pushes, then
// one picture per partition step of sort(0, -1), the last one the sorted slots.

#include "Captions.h"
#include "PictureStream.h"
#include "SortDot.h"
#include "SortSteps.h"
#include "common/OutputCheck.h"
#include "rostersort/src/Student.h"
#include "stacksort/src/StackSort.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> slotLines(const SortRun& run, const std::vector<int>& ids) {
    std::vector<std::string> lines;
    lines.reserve(ids.size());
    for (const int id : ids) {
        lines.push_back(recordLine(run, id));
    }
    return lines;
}

std::string graphName(const PictureStream& stream) {
    return "stacksort_" + std::to_string(stream.count());
}

/// The pictures of the recorded run: the slots the pushes filled, each step of sort, and the
/// sorted slots that the pops then empty, each with the member function it shows.
void drawSort(PictureStream& stream, const Captions& words) {
    const auto roster = sampleRoster();
    const SortRun run = recordSort(std::vector<Student>(roster.begin(), roster.end()));
    const std::string filled = graphName(stream);
    stream.add([&] {
        return Picture {words.filledLabel,
                        filledDot(run, filled, words),
                        {{"slots", slotLines(run, run.filled)}},
                        "StackSpeicher::push"};
    });
    for (std::size_t k = 0; k < run.steps.size(); ++k) {
        const std::string name = graphName(stream);
        stream.add([&] {
            return Picture {stepTitle(run, k, words),
                            stepDot(run, k, name, words),
                            {{"slots", slotLines(run, run.steps[k].after)}},
                            "StackSpeicher::sort"};
        });
    }
    const std::string sorted = graphName(stream);
    stream.add([&] {
        return Picture {words.sortedTitle,
                        sortedDot(run, sorted, words),
                        {{"slots", slotLines(run, run.sorted)}},
                        "StackSpeicher::pop"};
    });
}

} // namespace

int main(int argc, char** argv) {
    PictureStream stream = PictureStream::fromArguments(argc, argv);
    if (stream.on()) {
        drawSort(stream, kGerman);
    }
    return finishOutput(runStackSort(std::cout), std::cerr, "stacksort");
}
