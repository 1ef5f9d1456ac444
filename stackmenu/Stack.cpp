/*
 * Keeps the chain running from the top at `head` down to `tail`. Both pointers are null together
 * when the stack is empty, which `push` relies on when it tests `tail`.
 */
#include "Stack.h"

#include <cassert>

void Stack::ausgabe(std::ostream& out) const {
    if (head == nullptr) {
        out << "Der Stack ist leer." << std::endl;
        return;
    }
    for (const ListElem* elem = head; elem != nullptr; elem = elem->next) {
        ausgabeZeile(out, elem->data);
    }
}

void Stack::push(const Student& stud) {
    auto* elem = new ListElem;
    elem->data = stud;
    if (tail == nullptr) {
        elem->next = nullptr;
        tail = elem;
    } else {
        elem->next = head;
    }
    head = elem;
}

bool Stack::pop(Student& stud) {
    if (head == nullptr) {
        return false;
    }
    assert(tail != nullptr && "a stack with a top has a bottom");
    stud = head->data;
    ListElem* old = head;
    // Removing the last element must reset `tail` too, or the next `push` would take the stack for
    // filled.
    if (head == tail) {
        head = nullptr;
        tail = nullptr;
    } else {
        head = old->next;
    }
    delete old;
    return true;
}

void Stack::clear() {
    while (head != nullptr) {
        ListElem* old = head;
        // The link is read before its element is freed.
        head = old->next;
        delete old;
    }
    tail = nullptr;
}
