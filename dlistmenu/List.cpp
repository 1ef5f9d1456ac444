/*
 * Links heap-allocated copies of records into a chain that can be walked both ways. Every change
 * keeps `head` and `tail` either both null or both set, with null links at the outer ends. The
 * menu-facing operations rely on this, testing only one end to learn whether the list is empty.
 */
#include "List.h"

#include <cassert>

void List::enqueuehead(const Student& stud) {
    auto* elem = new ListElem;
    elem->data = stud;
    elem->prev = nullptr;
    if (tail == nullptr) {
        elem->next = nullptr;
        tail = elem;
    } else {
        elem->next = head;
        head->prev = elem;
    }
    // Moved last, because the branch above still needs the old first element.
    head = elem;
}

void List::enqueuetail(const Student& stud) {
    auto* elem = new ListElem;
    elem->data = stud;
    elem->next = nullptr;
    if (tail == nullptr) {
        elem->prev = nullptr;
        head = elem;
    } else {
        elem->prev = tail;
        tail->next = elem;
    }
    tail = elem;
}

bool List::dequeue(Student& stud) {
    if (head == nullptr) {
        return false;
    }
    assert(tail != nullptr && "a list with a head has a tail");
    stud = tail->data;
    // A single element has no predecessor, so the walk below would run past the end of the chain.
    if (head == tail) {
        delete tail;
        head = nullptr;
        tail = nullptr;
        return true;
    }
    ListElem* beforeTail = head;
    // With elements 1, 2, 3 this stops at 2, the new tail.
    while (beforeTail->next != tail) {
        beforeTail = beforeTail->next;
    }
    delete tail;
    tail = beforeTail;
    tail->next = nullptr;
    return true;
}

void List::ausgabevorwaerts(std::ostream& out) const {
    for (const ListElem* elem = head; elem != nullptr; elem = elem->next) {
        ausgabeZeile(out, elem->data);
    }
}

void List::ausgaberueckwaerts(std::ostream& out) const {
    for (const ListElem* elem = tail; elem != nullptr; elem = elem->prev) {
        ausgabeZeile(out, elem->data);
    }
}

bool List::remove(int matNr) {
    for (ListElem* elem = head; elem != nullptr; elem = elem->next) {
        if (elem->data.matNr == matNr) {
            unlink(elem);
            // `elem` is gone now, so the loop must not step on from it.
            return true;
        }
    }
    return false;
}

void List::unlink(ListElem* elem) {
    if (elem == head && elem == tail) {
        head = nullptr;
        tail = nullptr;
    } else if (elem == head) {
        head = elem->next;
        head->prev = nullptr;
    } else if (elem == tail) {
        tail = elem->prev;
        tail->next = nullptr;
    } else {
        elem->prev->next = elem->next;
        elem->next->prev = elem->prev;
    }
    delete elem;
}

void List::clear() {
    while (head != nullptr) {
        ListElem* old = head;
        head = old->next;
        delete old;
    }
    // Otherwise the next enqueue would take the list for a filled one.
    tail = nullptr;
}
