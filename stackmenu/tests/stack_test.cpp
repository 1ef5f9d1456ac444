/*
 * Checks the linked stack through its public head and tail as well as through push, pop, clear and
 * ausgabe. The helper record builds students that differ in name and number, walk turns the chain
 * into a list of numbers while checking its end, and listing captures the printed text. The tests
 * therefore see both the links and what a user would read.
 */
#include "stackmenu/Stack.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

Student record(const char* name, int matNr) {
    return Student {name, matNr, "01.01.2000", "Weg 1"};
}

/// The numbers met walking `next` from `head`; fails the test when the walk does not end
/// at `tail` or when `head` and `tail` disagree about emptiness.
std::vector<int> walk(const Stack& stack) {
    // Top comes first: pushing 1, 2, 3 gives {3, 2, 1}.
    std::vector<int> numbers;
    const Stack::ListElem* last = nullptr;
    for (const Stack::ListElem* elem = stack.head; elem != nullptr; elem = elem->next) {
        numbers.push_back(elem->data.matNr);
        last = elem;
    }
    // On an empty stack the loop does not run and last stays null, so tail has to be null too. A
    // mismatch is recorded without stopping, and the numbers are still returned.
    EXPECT_EQ(last, stack.tail) << "the chain from head does not end at tail";
    return numbers;
}

std::string listing(const Stack& stack) {
    std::ostringstream out;
    stack.ausgabe(out);
    return out.str();
}

TEST(Stack, NewStackIsEmptyAndSaysSo) {
    const Stack stack;
    EXPECT_EQ(stack.head, nullptr);
    EXPECT_EQ(stack.tail, nullptr);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(listing(stack), "Der Stack ist leer.\n");
}

TEST(Stack, PushLinksNewTopAboveTheOthers) {
    Stack stack;
    stack.push(record("A", 1));
    // A single element is top and bottom at once. Later pushes move head only, so tail still holds
    // number 1 at the end.
    ASSERT_EQ(stack.head, stack.tail);
    EXPECT_EQ(walk(stack), (std::vector<int> {1}));
    stack.push(record("B", 2));
    stack.push(record("C", 3));
    EXPECT_EQ(walk(stack), (std::vector<int> {3, 2, 1}));
    EXPECT_EQ(stack.tail->data.matNr, 1);
    EXPECT_EQ(stack.tail->next, nullptr);
}

TEST(Stack, ListsTopToBottomInListingLines) {
    Stack stack;
    stack.push(Student {"Hanno Zimmermann", 12345, "23.04.1983", "Birkenst.8"});
    // Leading and double blanks, a negative number and an empty date show that the fields are
    // printed unaltered. The empty date leaves two blanks between "am" and "wohnhaft".
    stack.push(Student {" Anna  Berg", -7, "", "Am Hang 3 b"});
    EXPECT_EQ(listing(stack), " Anna  Berg, MatNr. -7 geb. am  wohnhaft in Am Hang 3 b\n"
                              "Hanno Zimmermann, MatNr. 12345 geb. am 23.04.1983 wohnhaft in "
                              "Birkenst.8\n");
}

TEST(Stack, PopsLastInFirstOutAndKeepsTheArgumentWhenEmpty) {
    Stack stack;
    stack.push(record("A", 1));
    stack.push(record("B", 2));
    stack.push(record("C", 3));
    Student out;
    const int expected[] = {3, 2, 1};
    for (int matNr : expected) {
        ASSERT_TRUE(stack.pop(out));
        EXPECT_EQ(out.matNr, matNr);
    }
    EXPECT_EQ(stack.head, nullptr);
    EXPECT_EQ(stack.tail, nullptr);
    EXPECT_FALSE(stack.pop(out));
    // The third pop copied record A into out, so finding A here shows that the failed fourth pop
    // wrote nothing.
    EXPECT_EQ(out.name, "A");
    EXPECT_EQ(out.matNr, 1);
}

TEST(Stack, PoppingDownToOneLeavesTheFirstPushedAsHeadAndTail) {
    Stack stack;
    stack.push(record("A", 1));
    stack.push(record("B", 2));
    stack.push(record("C", 3));
    Student out;
    ASSERT_TRUE(stack.pop(out));
    ASSERT_TRUE(stack.pop(out));
    // An assertion that ends the test, because the lines below dereference head.
    ASSERT_NE(stack.head, nullptr);
    EXPECT_EQ(stack.head, stack.tail);
    EXPECT_EQ(stack.head->data.matNr, 1);
    EXPECT_EQ(stack.head->next, nullptr);
}

// Removing the last element has to reset tail along with head. Otherwise the next push would not
// make its element the new bottom, and head and tail would differ below.
TEST(Stack, EmptiedStackTakesANewBottom) {
    Stack stack;
    stack.push(record("A", 1));
    Student out;
    ASSERT_TRUE(stack.pop(out));
    EXPECT_EQ(out.name, "A");
    EXPECT_EQ(listing(stack), "Der Stack ist leer.\n");
    stack.push(record("B", 2));
    ASSERT_NE(stack.head, nullptr);
    EXPECT_EQ(stack.head, stack.tail);
    EXPECT_EQ(walk(stack), (std::vector<int> {2}));
}

TEST(Stack, StoresCopiesIndependentOfTheCaller) {
    Stack stack;
    Student stud = record("A", 1);
    stack.push(stud);
    stack.push(stud); // the same record twice: two separate elements
    // Changing the source after both pushes would show up in the walk if the elements referred to
    // it instead of holding copies.
    stud.name = "changed";
    stud.matNr = 99;
    EXPECT_EQ(walk(stack), (std::vector<int> {1, 1}));
    EXPECT_NE(stack.head, stack.tail);
    EXPECT_EQ(stack.head->data.name, "A");

    Student popped;
    ASSERT_TRUE(stack.pop(popped));
    popped.name = "changed too";
    // The element still on the stack is the other copy of A, so editing the popped record must not
    // reach it.
    EXPECT_EQ(stack.head->data.name, "A");
}

TEST(Stack, ClearReleasesEverythingAndLeavesAUsableStack) {
    Stack stack;
    stack.push(record("A", 1));
    stack.push(record("B", 2));
    stack.clear();
    EXPECT_EQ(stack.head, nullptr);
    EXPECT_EQ(stack.tail, nullptr);
    // Pushing after clear shows that no link to the released elements is left: the walk finds 3
    // alone.
    stack.push(record("C", 3));
    EXPECT_EQ(walk(stack), (std::vector<int> {3}));
    // The destructor releases C; the sanitizer and valgrind runs would report a leak.
}

TEST(Stack, SampleListPutsRecordThreeOnTop) {
    Stack stack;
    Student stud1;
    // fillSampleList reuses stud1 for all three records, so the walk gives three different numbers
    // only because push copies. Record 2 lies directly below the top and carries the address
    // passed in here.
    fillSampleList(stud1, "Möhlenstr.4", [&](const Student& stud) { stack.push(stud); });
    EXPECT_EQ(walk(stack), (std::vector<int> {34567, 23456, 12345}));
    EXPECT_EQ(stack.head->next->data.adresse, "Möhlenstr.4");
    EXPECT_EQ(stud1.name, "Ewald Kuhlmann");
}

} // namespace
