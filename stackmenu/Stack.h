#ifndef STACK_H_
#define STACK_H_

#include "Student.h"

#include <ostream>

/// Student records, last in first out, in a singly linked chain. The stack owns its
/// elements: `push` allocates one per record, `pop`, `clear` and the destructor release them.
class Stack {
public:
    /// An empty stack.
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    /// Releases every element still on the stack. O(n).
    ~Stack() { clear(); }

    /// Writes the records from top to bottom, one listing line each, or "Der Stack ist
    /// leer." when there is none. O(n).
    void ausgabe(std::ostream& out) const;
    /// Puts a copy of `stud` on top. O(1); the caller keeps `stud`.
    void push(const Student& stud);
    /// Copies the top record into `stud` and releases its element; on an empty stack
    /// returns false and leaves `stud` untouched. O(1).
    bool pop(Student& stud);
    /// Whether the stack holds no record. O(1).
    bool empty() const { return head == nullptr; }
    /// Releases every element. O(n).
    void clear();

    /// One element; the stack links it through `next` only and leaves `prev` null.
    struct ListElem {
        Student data;
        ListElem* prev {nullptr};
        ListElem* next {nullptr};
    };

    /// The record pushed last; null when empty.
    ListElem* head {nullptr};
    /// The record pushed first; null when empty.
    ListElem* tail {nullptr};
};

#endif // STACK_H_
