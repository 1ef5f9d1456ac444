#ifndef STACKSPEICHER_H_
#define STACKSPEICHER_H_

#include <cassert>
#include <cstddef>

/// A last-in, first-out store of at most N records of T, held by value inside the object.
/// Records enter and leave as copies; the stack allocates nothing. It is a value itself:
/// copying a stack copies all N slots.
template <int N, typename T>
class StackSpeicher {
    static_assert(N > 0, "a stack needs at least one slot");

public:
    /// An empty stack; all N slots default-constructed. O(N).
    StackSpeicher() = default;

    /// Stores a copy of `e` on top; false (nothing stored) when all N slots are taken. O(1).
    bool push(const T& e) {
        if (index > N - 2) {
            return false;
        }
        ++index;
        space[index] = e;
        return true;
    }

    /// Copies the top record into `e` and removes it; false (and `e` untouched) when empty.
    /// O(1).
    bool pop(T& e) {
        if (index < 0) {
            return false;
        }
        e = space[index];
        --index;
        return true;
    }

    /// Orders slots `start` to `ende` in place, greatest key at the bottom, so that pops
    /// return ascending keys; a negative `ende` stands for the top, so sort(0, -1) sorts the
    /// whole stack. Quicksort with the last slot of each range as pivot, not stable; O(n^2)
    /// comparisons at worst, recursion at most one level per slot.
    void sort(int start, int ende) {
        assert(start >= 0 && "sort: start lies below the bottom slot");
        assert((ende < 0 || ende <= index) && "sort: ende lies above the top of the stack");
        if (ende < 0) {
            ende = index;
        }
        int i = start;
        int j = ende - 1;
        const int trenn = ende;
        if (start >= ende) {
            return;
        }
        for (;;) {
            // Pass over keys greater than or equal to the pivot; the pivot's own slot stops i.
            while ((!(space[i] < space[trenn]) || space[i] == space[trenn]) && i < ende) {
                ++i;
            }
            // Pass over keys less than or equal to the pivot, never below start.
            while (j >= start && (space[j] < space[trenn] || space[j] == space[trenn])) {
                --j;
            }
            if (i >= j) {
                break;
            }
            exchange(i, j);
        }
        exchange(trenn, i);
        // The left part is skipped when empty: sort(start, -1) would mean the whole stack.
        if (i > start) {
            sort(start, i - 1);
        }
        sort(i + 1, ende);
    }

private:
    /// Swaps two slots through a temporary copy: slot a takes slot b, slot b the old slot a.
    void exchange(int a, int b) {
        T tmp(space[a]);
        space[a] = space[b];
        space[b] = tmp;
    }

    // The capacity N is an int, and positive (asserted above), so as a size it keeps its value.
    T space[static_cast<std::size_t>(N)] {};
    int index {-1};
};

#endif // STACKSPEICHER_H_
