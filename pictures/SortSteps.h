#ifndef SORTSTEPS_H_
#define SORTSTEPS_H_

#include "rostersort/src/Student.h"
#include "stacksort/src/StackSpeicher.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class SortRecorder;

/// A roster record in a slot of the stack, carrying its place in the input (`id`) so that
/// it can be followed from slot to slot. Comparisons and copies are the record's own; each is
/// also reported to `recorder`, which is how the steps of `sort` become visible from outside.
struct TracedStudent {
    Student stud;
    int id {-1};
    SortRecorder* recorder {nullptr};

    TracedStudent() = default;
    TracedStudent(Student record, int inputId, SortRecorder* listener);
    TracedStudent(const TracedStudent& other);
    TracedStudent& operator=(const TracedStudent& other);
    ~TracedStudent() = default;

    bool operator<(const TracedStudent& pivot) const;
    bool operator==(const TracedStudent& pivot) const { return stud == pivot.stud; }
};

/// The stack stacksort sorts: eight slots.
constexpr int sortSlots = 8;
using TracedStack = StackSpeicher<sortSlots, TracedStudent>;

/// One partition step of `sort`: the range it orders, its pivot, the exchanges it makes and
/// the slots (by input id, bottom first) before and after it.
struct SortStep {
    int start {0};
    int ende {0};
    int pivot {-1};
    std::vector<int> before;
    std::vector<int> after;
    /// Slot pairs in the order they were exchanged; the last one puts the pivot in place.
    std::vector<std::pair<int, int>> exchanges;
};

/// A whole run: the records, the slots after the pushes, every step, the slots at the end.
struct SortRun {
    std::vector<Student> records;
    std::vector<int> filled;
    std::vector<SortStep> steps;
    std::vector<int> sorted;

    /// The record with input id `id`, one of `records`. O(1).
    const Student& record(int id) const { return records[static_cast<std::size_t>(id)]; }
};

/// Pushes `records` (at most eight) in order, calls sort(0, -1) and records what it did.
SortRun recordSort(const std::vector<Student>& records);

/// Listens to the traced records while `sort` runs. A step begins with the first comparison
/// against a new pivot (a pivot is never one again once placed); the slots are read then
/// from a copy of the stack, so every picture shows what the stack really held.
class SortRecorder {
public:
    explicit SortRecorder(const TracedStack& watched) : stack(watched) {}

    void compared(const TracedStudent& scanned, const TracedStudent& pivot);
    void copied(const TracedStudent& from);
    void assigned(const TracedStudent& from);

    /// Starts listening; `finish` stops and closes the last step.
    void start() { listening = true; }
    std::vector<SortStep> finish();

private:
    std::vector<int> slotsNow();
    void exchanged(int first, int second);

    const TracedStack& stack;
    bool listening {false};
    std::vector<SortStep> steps;
    /// The slots as the exchanges seen so far in this step have left them.
    std::vector<int> running;
    /// An exchange copies one record aside, then assigns twice; the first assignment names
    /// the partner.
    int copiedAside {-1};
};

/// The slots of `stack`, bottom first, read from a copy so that the stack stays as it is.
std::vector<int> slotIds(const TracedStack& stack);

#endif // SORTSTEPS_H_
