#ifndef LIST_H_
#define LIST_H_

#include "stackmenu/Student.h"

#include <ostream>

/// Student records in a doubly linked chain: added at either end, taken from the tail,
/// removed by number. The list owns its elements: the enqueue operations allocate one per
/// record, `dequeue`, `remove`, `clear` and the destructor release them.
class List {
public:
    /// An empty list.
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    /// Releases every element still in the list. O(n).
    ~List() { clear(); }

    /// Adds a copy of `stud` in front of the first element. O(1); the caller keeps `stud`.
    void enqueuehead(const Student& stud);
    /// Adds a copy of `stud` behind the last element. O(1); the caller keeps `stud`.
    void enqueuetail(const Student& stud);
    /// Copies the last record into `stud` and releases its element; on an empty list returns
    /// false and leaves `stud` untouched. O(n): the element before the tail is found by
    /// walking forward from the head.
    bool dequeue(Student& stud);
    /// Writes one listing line per record, head to tail; nothing for an empty list. O(n).
    void ausgabevorwaerts(std::ostream& out) const;
    /// Writes one listing line per record, tail to head; nothing for an empty list. O(n).
    void ausgaberueckwaerts(std::ostream& out) const;
    /// Releases the first element, counted from the head, whose record has `matNr`, and
    /// returns true; false when no record has it. O(n).
    bool remove(int matNr);
    /// Whether the list holds no record. O(1).
    bool empty() const { return head == nullptr; }
    /// Releases every element. O(n).
    void clear();

    /// One element, linked to both neighbours.
    struct ListElem {
        Student data;
        ListElem* prev {nullptr};
        ListElem* next {nullptr};
    };

    /// The first element; null when empty.
    ListElem* head {nullptr};
    /// The last element; null when empty.
    ListElem* tail {nullptr};

private:
    /// Takes `elem`, which is in this list, out of the chain and releases it.
    void unlink(ListElem* elem);
};

#endif // LIST_H_
