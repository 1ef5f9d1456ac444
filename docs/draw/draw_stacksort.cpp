// Draws stacksort's quicksort on the eight sample records: the slots after the pushes, each
// partition step of sort(0, -1), and the slots the pops then empty.

#include "pictures/Captions.h"
#include "pictures/PictureFolder.h"
#include "pictures/SortDot.h"
#include "pictures/SortSteps.h"
#include "rostersort/src/Student.h"

#include <vector>

namespace {

void drawSort(PictureFolder& folder) {
    const auto roster = sampleRoster();
    const SortRun run = recordSort(std::vector<Student>(roster.begin(), roster.end()));
    folder.add("filled", filledDot(run, folder.nextName(), kEnglish));
    for (std::size_t k = 0; k < run.steps.size(); ++k) {
        folder.add("step" + std::to_string(k + 1), stepDot(run, k, folder.nextName(), kEnglish));
    }
    folder.add("sorted", sortedDot(run, folder.nextName(), kEnglish));
}

} // namespace

int main(int argc, char** argv) {
    return drawInto(argc, argv, "stacksort", drawSort);
}
