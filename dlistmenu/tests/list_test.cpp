/*
 * Tests the linked list directly, including the links between its elements. `links` is the common
 * check: it walks the chain in both directions, reports any disagreement and returns the numbers
 * for comparison with the expected order. `record` and `enqueue` build the lists, and the tests
 * call `links` after changes at the head, at the tail and in the middle, and on lists that have
 * become empty.
 */
#include "dlistmenu/List.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Only the name and the number vary; the date and address are fixed filler that shows up in the
// listing test.
Student record(const char* name, int matNr) {
    return Student {name, matNr, "01.01.2000", "Weg 1"};
}

/// The numbers from head to tail. Walks `next` from `head` and `prev` from `tail` and
/// fails the test unless both walks meet the same elements in opposite orders, starting
/// and ending at the ends, with every neighbour pointing back.
std::vector<int> links(const List& list) {
    std::vector<const List::ListElem*> forward;
    for (const List::ListElem* elem = list.head; elem != nullptr; elem = elem->next) {
        // The last element has no neighbour to ask, and its null `next` is checked further down.
        // These are EXPECT checks because ASSERT returns without a value, which a function
        // returning a vector cannot do.
        if (elem->next != nullptr) {
            EXPECT_EQ(elem->next->prev, elem) << "next of " << elem->data.matNr << " points back";
        }
        forward.push_back(elem);
    }
    std::vector<const List::ListElem*> backward;
    for (const List::ListElem* elem = list.tail; elem != nullptr; elem = elem->prev) {
        backward.push_back(elem);
    }
    std::reverse(backward.begin(), backward.end());
    // Addresses are compared, not numbers, so two records with the same number cannot be mistaken
    // for each other.
    EXPECT_EQ(forward, backward) << "the two directions disagree";
    EXPECT_EQ(list.head == nullptr, list.tail == nullptr);
    // `front` and `back` are undefined on an empty vector, and an empty list has no ends to look
    // at.
    if (!forward.empty()) {
        EXPECT_EQ(forward.front(), list.head);
        EXPECT_EQ(forward.back(), list.tail);
        EXPECT_EQ(list.head->prev, nullptr);
        EXPECT_EQ(list.tail->next, nullptr);
    }
    std::vector<int> numbers;
    for (const List::ListElem* elem : forward) {
        numbers.push_back(elem->data.matNr);
    }
    return numbers;
}

using Numbers = std::vector<int>;

/// The end of the list a record is added at.
enum class End { head, tail };

void enqueue(List& list, End end, const Student& stud) {
    if (end == End::head) {
        list.enqueuehead(stud);
    } else {
        list.enqueuetail(stud);
    }
}

const char* name(End end) {
    return end == End::head ? "head" : "tail";
}

TEST(List, NewListIsEmptyAndListsNothing) {
    const List list;
    EXPECT_EQ(links(list), Numbers {});
    std::ostringstream out;
    list.ausgabevorwaerts(out);
    list.ausgaberueckwaerts(out);
    EXPECT_EQ(out.str(), "");
}

// The steps build on one another in a single list, so each `after` holds everything added so far.
// The first step meets the empty list; the later ones take both ends in turn on a filled one.
TEST(List, EnqueueAtEitherEndLinksBothDirections) {
    struct Step {
        End end;
        int matNr;
        Numbers after;
    };
    const Step steps[] = {
        {End::head, 1, {1}},          {End::tail, 2, {1, 2}},          {End::head, 3, {3, 1, 2}},
        {End::tail, 4, {3, 1, 2, 4}}, {End::head, 5, {5, 3, 1, 2, 4}},
    };
    List list;
    for (const Step& step : steps) {
        enqueue(list, step.end, record("X", step.matNr));
        EXPECT_EQ(links(list), step.after) << "after adding " << step.matNr;
    }
}

// Covers the empty-list branch of `enqueuetail`, which the steps above never reach because they
// begin at the head.
TEST(List, FirstRecordAtTheTailIsHeadAndTail) {
    List list;
    list.enqueuetail(record("A", 1));
    EXPECT_EQ(list.head, list.tail);
    EXPECT_EQ(links(list), Numbers {1});
}

TEST(List, ListsForwardsAndBackwards) {
    List list;
    // An unusual record shows that the fields are written as they are: the leading space and the
    // minus sign stay, and the empty date leaves two spaces in a row.
    list.enqueuehead(Student {" Anna Berg", -7, "", "Am Hang 3 b"});
    list.enqueuetail(record("B", 2));
    std::ostringstream forward;
    std::ostringstream backward;
    list.ausgabevorwaerts(forward);
    list.ausgaberueckwaerts(backward);
    const std::string anna = " Anna Berg, MatNr. -7 geb. am  wohnhaft in Am Hang 3 b\n";
    const std::string b = "B, MatNr. 2 geb. am 01.01.2000 wohnhaft in Weg 1\n";
    EXPECT_EQ(forward.str(), anna + b);
    EXPECT_EQ(backward.str(), b + anna);
}

TEST(List, DequeueTakesFromTheTail) {
    // Added at the head they come out first in, first out; at the tail last in, first out.
    struct Case {
        End end;
        Numbers taken;
    };
    // Adding 1, 2, 3 at the head gives the chain 3, 2, 1, whose tail is 1, so they leave in the
    // order 1, 2, 3. Added at the tail, the 3 is last and leaves first.
    const Case cases[] = {{End::head, {1, 2, 3}}, {End::tail, {3, 2, 1}}};
    for (const Case& c : cases) {
        List list;
        for (int matNr : {1, 2, 3}) {
            enqueue(list, c.end, record("X", matNr));
        }
        Student out;
        for (int matNr : c.taken) {
            ASSERT_TRUE(list.dequeue(out));
            EXPECT_EQ(out.matNr, matNr) << name(c.end);
            // Called for its checks alone: the chain must be whole after each removal.
            links(list);
        }
        EXPECT_EQ(links(list), Numbers {});
        EXPECT_FALSE(list.dequeue(out));
        // The failed call must leave the last record taken in place.
        EXPECT_EQ(out.matNr, c.taken.back()) << "the argument stays as it was";
    }
}

TEST(List, RemoveUnlinksAtEveryPosition) {
    struct RemoveCase {
        const char* what;
        Numbers before;
        int matNr;
        bool found;
        Numbers after;
    };
    // The rows reach each branch of `unlink`: the only element, the head, the tail and one in
    // between. The row 5, 7, 5 shows that one call removes one record, even if another has the
    // same number.
    const RemoveCase cases[] = {
        {"head", {1, 2, 3}, 1, true, {2, 3}},
        {"tail", {1, 2, 3}, 3, true, {1, 2}},
        {"middle", {1, 2, 3}, 2, true, {1, 3}},
        {"only element", {1}, 1, true, {}},
        {"absent", {1, 2, 3}, 9, false, {1, 2, 3}},
        {"empty list", {}, 1, false, {}},
        {"first of two equal", {5, 7, 5}, 5, true, {7, 5}},
        {"negative", {-1, 0, 1}, -1, true, {0, 1}},
    };
    for (const RemoveCase& c : cases) {
        List list;
        for (int matNr : c.before) {
            // Adding at the tail keeps the chain in the order in which `before` is written.
            list.enqueuetail(record("X", matNr));
        }
        EXPECT_EQ(list.remove(c.matNr), c.found) << c.what;
        EXPECT_EQ(links(list), c.after) << c.what;
    }
}

TEST(List, EqualNumbersAreRemovedNearestTheHeadFirst) {
    List list;
    list.enqueuetail(record("first", 5));
    list.enqueuetail(record("other", 6));
    list.enqueuetail(record("second", 5));
    ASSERT_TRUE(list.remove(5));
    // The names tell the two records numbered 5 apart: with "other" now at the head, it was the
    // front one that went.
    EXPECT_EQ(list.head->data.name, "other");
    ASSERT_TRUE(list.remove(5));
    EXPECT_EQ(list.tail->data.name, "other");
    EXPECT_FALSE(list.remove(5));
    EXPECT_EQ(links(list), Numbers {6});
}

TEST(List, EmptiedListTakesNewRecordsAtEitherEnd) {
    for (End end : {End::head, End::tail}) {
        List list;
        list.enqueuehead(record("A", 1));
        // Removing the only element must clear both ends. A `tail` left behind would send the next
        // enqueue into the branch for a filled list, where it would use a released element.
        ASSERT_TRUE(list.remove(1));
        enqueue(list, end, record("B", 2));
        EXPECT_EQ(list.head, list.tail) << name(end);
        EXPECT_EQ(links(list), Numbers {2}) << name(end);
    }
}

TEST(List, StoresCopiesIndependentOfTheCaller) {
    List list;
    Student stud = record("A", 1);
    list.enqueuehead(stud);
    list.enqueuetail(stud);
    stud.name = "changed";
    // Adding the same record twice makes two elements, each with its own copy.
    EXPECT_NE(list.head, list.tail);
    EXPECT_EQ(list.head->data.name, "A");
    EXPECT_EQ(list.tail->data.name, "A");

    Student taken;
    ASSERT_TRUE(list.dequeue(taken));
    taken.name = "changed too";
    // The record taken out is also a copy, so changing it leaves the remaining element alone.
    EXPECT_EQ(list.head->data.name, "A");
}

TEST(List, ClearReleasesEverythingAndLeavesAUsableList) {
    List list;
    list.enqueuehead(record("A", 1));
    list.enqueuetail(record("B", 2));
    list.clear();
    EXPECT_EQ(links(list), Numbers {});
    // This works only if `clear` has reset `tail` as well as `head`.
    list.enqueuetail(record("C", 3));
    EXPECT_EQ(links(list), Numbers {3});
}

TEST(List, SampleListRunsThreeTwoOne) {
    List list;
    Student stud1;
    // Each record goes in at the head, so the list holds them in the reverse of the order in which
    // they are handed over: 12345 comes first and ends up at the tail.
    fillSampleList(stud1, "Mühlenstr.4", [&](const Student& stud) { list.enqueuehead(stud); });
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(links(list), (Numbers {34567, 23456, 12345}));
    EXPECT_EQ(list.head->next->data.adresse, "Mühlenstr.4");
}

} // namespace
