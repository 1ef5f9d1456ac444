/*
 * Runs the stack's sort on records that report their own comparisons and copies, and rebuilds the
 * partition steps from those reports. recordSort pushes the records, switches the recorder on for
 * the sort and collects the steps at the end. A comparison with a new pivot opens a step, and a
 * copy followed by an assignment counts as one exchange. Reading the slots copies the stack and
 * would set off the same reports, so it must happen while the recorder is not listening.
 */
#include "SortSteps.h"

#include <algorithm>
#include <cassert>

TracedStudent::TracedStudent(Student record, int inputId, SortRecorder* listener)
    : stud(std::move(record)), id(inputId), recorder(listener) {}

TracedStudent::TracedStudent(const TracedStudent& other)
    : stud(other.stud), id(other.id), recorder(other.recorder) {
    if (recorder != nullptr) {
        recorder->copied(other);
    }
}

// No guard against self-assignment: it is harmless here, and sort exchanging a slot with itself
// (the pivot already in place) must still be reported.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment,cert-oop54-cpp)
TracedStudent& TracedStudent::operator=(const TracedStudent& other) {
    stud = other.stud;
    id = other.id;
    recorder = other.recorder;
    // The listener comes from `other`, so a default-constructed slot starts reporting with the
    // assignment that fills it.
    if (recorder != nullptr) {
        recorder->assigned(other);
    }
    return *this;
}

bool TracedStudent::operator<(const TracedStudent& pivot) const {
    if (recorder != nullptr) {
        recorder->compared(*this, pivot);
    }
    return stud < pivot.stud;
}

std::vector<int> slotIds(const TracedStack& stack) {
    TracedStack copy = stack;
    std::vector<int> ids;
    for (TracedStudent slot; copy.pop(slot);) {
        ids.push_back(slot.id);
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

std::vector<int> SortRecorder::slotsNow() {
    listening = false;
    std::vector<int> ids = slotIds(stack);
    listening = true;
    return ids;
}

void SortRecorder::compared(const TracedStudent& scanned, const TracedStudent& pivot) {
    if (!listening || (!steps.empty() && steps.back().pivot == pivot.id)) {
        return;
    }
    const std::vector<int> now = slotsNow();
    if (!steps.empty()) {
        // The first comparison of a new step also closes the one before; finish does this for the
        // last step, which has no successor.
        steps.back().after = now;
    }
    const auto slotOf = [&](int id) {
        return static_cast<int>(std::find(now.begin(), now.end(), id) - now.begin());
    };
    SortStep step;
    // The left scan reads the range's first slot before anything else.
    step.start = slotOf(scanned.id);
    step.ende = slotOf(pivot.id);
    step.pivot = pivot.id;
    step.before = now;
    steps.push_back(step);
    running = now;
}

void SortRecorder::copied(const TracedStudent& from) {
    if (listening) {
        copiedAside = from.id;
    }
}

void SortRecorder::assigned(const TracedStudent& from) {
    // Only the first assignment after a copy counts: it clears copiedAside, so the second one of
    // the same exchange stops here.
    if (!listening || copiedAside < 0) {
        return;
    }
    exchanged(copiedAside, from.id);
    copiedAside = -1;
}

void SortRecorder::exchanged(int first, int second) {
    assert(!steps.empty() && "an exchange belongs to a step");
    const auto slotOf = [&](int id) {
        return static_cast<int>(std::find(running.begin(), running.end(), id) - running.begin());
    };
    // Both slots are looked up before the swap moves the ids. With running {0, 1, 2}, exchanged(2,
    // 0) finds slots 2 and 0, leaves {2, 1, 0} and notes the pair (2, 0).
    const int a = slotOf(first);
    const int b = slotOf(second);
    std::iter_swap(running.begin() + a, running.begin() + b);
    steps.back().exchanges.emplace_back(a, b);
}

std::vector<SortStep> SortRecorder::finish() {
    listening = false;
    if (!steps.empty()) {
        steps.back().after = slotIds(stack);
    }
    return steps;
}

SortRun recordSort(const std::vector<Student>& records) {
    SortRun run;
    run.records = records;
    TracedStack stack;
    SortRecorder recorder(stack);
    for (std::size_t id = 0; id < records.size(); ++id) {
        stack.push(TracedStudent(records[id], static_cast<int>(id), &recorder));
    }
    run.filled = slotIds(stack);
    recorder.start();
    stack.sort(0, -1);
    run.steps = recorder.finish();
    run.sorted = slotIds(stack);
    return run;
}
