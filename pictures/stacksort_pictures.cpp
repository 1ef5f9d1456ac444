// stacksort for the web page: the same output as stacksort/src/main.cpp, byte for byte, and
// the quicksort's steps drawn as in docs/stacksort.md, on descriptor 3 as PictureStream.h
// describes ("slots": bottom slot first). Picture 0 shows the slots after the pushes, then
// one picture per partition step of sort(0, -1), the last one the sorted slots.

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

void drawSort(PictureStream& stream) {
    const auto roster = sampleRoster();
    const SortRun run = recordSort(std::vector<Student>(roster.begin(), roster.end()));
    const std::string filled = graphName(stream);
    stream.add([&] {
        return Picture {"after the eight pushes",
                        filledDot(run, filled),
                        {{"slots", slotLines(run, run.filled)}}};
    });
    for (std::size_t k = 0; k < run.steps.size(); ++k) {
        const SortStep& step = run.steps[k];
        const std::string name = graphName(stream);
        stream.add([&] {
            return Picture {"step " + std::to_string(k + 1) + ": sort(" +
                                std::to_string(step.start) + ", " + std::to_string(step.ende) +
                                "), pivot " + recordLine(run, step.pivot),
                            stepDot(run, k, name),
                            {{"slots", slotLines(run, step.after)}}};
        });
    }
    const std::string sorted = graphName(stream);
    stream.add([&] {
        return Picture {
            "after sort(0, -1)", sortedDot(run, sorted), {{"slots", slotLines(run, run.sorted)}}};
    });
}

} // namespace

int main(int argc, char** argv) {
    PictureStream stream = PictureStream::fromArguments(argc, argv);
    if (stream.on()) {
        drawSort(stream);
    }
    return finishOutput(runStackSort(std::cout), std::cerr, "stacksort");
}
