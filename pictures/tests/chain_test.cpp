/*
 * Checks how a linked chain is walked, which faults are reported for it and how it is drawn. Each
 * test passes the head and tail pointers to walkChain, then gives the resulting Chain to
 * chainFaults for the messages and to chainDot for the DOT text. Sound chains come from the real
 * List and Stack, broken ones from three elements linked by hand. The drawings are read back as
 * text: drawn picks the line of one item by its id, and pointsAt and red examine that line.
 */
#include "Contrast.h"
#include "dlistmenu/List.h"
#include "pictures/Captions.h"
#include "pictures/Chain.h"
#include "stackmenu/Stack.h"
#include "stackmenu/Student.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Elem = List::ListElem;

// The date and address are the same for all records, so tests tell elements apart by name and
// number, which is also how the faults print them: "Anna Alt (1)".
Student record(const char* name, int matNr) {
    return Student {name, matNr, "01.01.1990", "Hauptstr. 1"};
}

/// The line of `dot` that draws the item with this id; empty when there is none.
std::string drawn(const std::string& dot, const std::string& id) {
    // The closing quote belongs to the mark, so that looking for e1 does not stop at e1_next.
    const std::string mark = "[id=\"" + id + "\"";
    const std::size_t at = dot.find(mark);
    if (at == std::string::npos) {
        return "";
    }
    // On the first line rfind finds no line end and returns npos; adding 1 wraps it to 0, the
    // start of the text.
    const std::size_t begin = dot.rfind('\n', at) + 1;
    return dot.substr(begin, dot.find('\n', at) - begin);
}

// True if the edge on `line` ends at exactly `node`. The character after the name must be a space
// or the colon before a port; otherwise "-> e1_next_null" would count as pointing at e1. An empty
// line, which drawn returns for a missing item, gives false.
bool pointsAt(const std::string& line, const std::string& node) {
    const std::size_t arrow = line.find("-> ");
    return arrow != std::string::npos && line.compare(arrow + 3, node.size(), node) == 0 &&
           (line[arrow + 3 + node.size()] == ' ' || line[arrow + 3 + node.size()] == ':');
}

// Looks for the colour that marks a fault, anywhere in the line. An empty line is not red, so a
// missing item gives false as well.
bool red(const std::string& line) {
    return line.find("#d00000") != std::string::npos;
}

// Three elements A, B, C linked by hand, so that a test can break a link the containers
// never would. Boxes are numbered e1, e2, ... in the order the walks meet them.
struct HandMade : ::testing::Test {
    Elem a {record("Anna Alt", 1), nullptr, nullptr};
    Elem b {record("Bert Bach", 2), nullptr, nullptr};
    Elem c {record("Cora Cramer", 3), nullptr, nullptr};

    // Sets the four inner links only. The outer ones, a.prev and c.next, are null from the
    // initializers above, and a repeated call does not reset them.
    void SetUp() override {
        a.next = &b;
        b.prev = &a;
        b.next = &c;
        c.prev = &b;
    }
};

TEST(ChainDrawing, EmptyContainersPointHeadAndTailAtNull) {
    List list;
    Stack stack;
    // The last argument says whether the elements have prev links to follow: true for the list,
    // false for the stack.
    const Chain chains[] = {walkChain(list.head, list.tail, true),
                            walkChain(stack.head, stack.tail, false)};
    for (const Chain& chain : chains) {
        EXPECT_TRUE(chain.boxes.empty());
        EXPECT_TRUE(chainFaults(chain, kEnglish).empty());
        const std::string dot = chainDot(chain, "g", "empty", kEnglish);
        EXPECT_TRUE(pointsAt(drawn(dot, "head"), "null_head")) << dot;
        EXPECT_TRUE(pointsAt(drawn(dot, "tail"), "null_tail")) << dot;
    }
}

TEST(ChainDrawing, NullLinksOfTheOnlyElementAreDrawnAsNull) {
    List list;
    list.enqueuetail(record("Anna Alt", 1));
    Stack stack;
    stack.push(record("Anna Alt", 1));

    const std::string listDot =
        chainDot(walkChain(list.head, list.tail, true), "g", "one", kEnglish);
    EXPECT_TRUE(pointsAt(drawn(listDot, "e1_next"), "e1_next_null")) << listDot;
    EXPECT_TRUE(pointsAt(drawn(listDot, "e1_prev"), "e1_prev_null")) << listDot;
    // With a single element head and tail meet in one box and are drawn as one item, head_tail,
    // instead of the separate head and tail of the empty chain.
    EXPECT_TRUE(pointsAt(drawn(listDot, "head_tail"), "e1")) << listDot;
    EXPECT_FALSE(red(drawn(listDot, "e1_next")));

    const std::string stackDot =
        chainDot(walkChain(stack.head, stack.tail, false), "g", "one", kEnglish);
    EXPECT_TRUE(pointsAt(drawn(stackDot, "e1_next"), "e1_next_null")) << stackDot;
    EXPECT_EQ(drawn(stackDot, "e1_prev"), "") << "the stack keeps no prev links";
}

TEST(ChainDrawing, SoundListIsWalkedBothWaysWithoutFaults) {
    List list;
    Student stud1;
    fillSampleList(stud1, "Mühlenstr.4", [&](const Student& stud) { list.enqueuehead(stud); });
    const Chain chain = walkChain(list.head, list.tail, true);

    ASSERT_EQ(chain.boxes.size(), 3U);
    EXPECT_EQ(chain.boxes[0].name, "Ewald Kuhlmann");
    // The orders hold indices into boxes, which count from 0, while the ids in the drawing count
    // from 1: index 0 is e1. The next walk numbers the boxes, so the prev walk over a sound list
    // gives the same indices reversed.
    EXPECT_EQ(chain.forward.order, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(chain.backward.order, (std::vector<int> {2, 1, 0}));
    EXPECT_TRUE(chainFaults(chain, kEnglish).empty());
    const std::string dot = chainDot(chain, "g", "fill", kEnglish);
    EXPECT_TRUE(pointsAt(drawn(dot, "e1_next"), "e2"));
    EXPECT_TRUE(pointsAt(drawn(dot, "e2_prev"), "e1"));
    EXPECT_EQ(dot.find("#d00000"), std::string::npos) << dot;
}

TEST(ChainDrawing, SamePictureWhereverTheElementsLie) {
    // Two lists of the same records sit at different addresses; none may reach the picture.
    List first;
    List second;
    for (int k = 1; k <= 3; ++k) {
        first.enqueuetail(record("Anna Alt", k));
        second.enqueuetail(record("Anna Alt", k));
    }
    EXPECT_EQ(chainDot(walkChain(first.head, first.tail, true), "g", "t", kEnglish),
              chainDot(walkChain(second.head, second.tail, true), "g", "t", kEnglish));
}

TEST_F(HandMade, PrevChainThatDisagreesWithNextChainIsDrawnSo) {
    // B half taken out: A.next skips it, but C.prev still points at it. The next walk finds
    // A (e1) and C (e2), only the prev walk finds B (e3).
    a.next = &c;
    const Chain chain = walkChain(&a, &c, true);

    // The prev walk starts at C, already box 1, adds B as box 2 because the next walk never met
    // it, and ends at A, box 0.
    EXPECT_EQ(chain.forward.order, (std::vector<int> {0, 1}));
    EXPECT_EQ(chain.backward.order, (std::vector<int> {1, 2, 0}));
    EXPECT_FALSE(chain.boxes[2].byNext);
    EXPECT_EQ(
        chainFaults(chain, kEnglish),
        (std::vector<std::string> {
            "Anna Alt (1).next points at Cora Cramer (3), but its prev points at Bert Bach (2)",
            "Bert Bach (2).prev points at Anna Alt (1), but its next points at Cora Cramer (3)",
        }));
    // A link is red when the element it points at does not point back. A.next leads to C, but
    // C.prev is B; B.prev leads to A, but A.next is C.
    const std::string dot = chainDot(chain, "g", "broken", kEnglish);
    EXPECT_TRUE(red(drawn(dot, "e1_next")));
    EXPECT_TRUE(red(drawn(dot, "e3_prev")));
    EXPECT_TRUE(pointsAt(drawn(dot, "e2_prev"), "e3")) << "C.prev drawn to B, as it is";
    EXPECT_FALSE(red(drawn(dot, "e2_prev"))) << "C.prev to B is answered by B.next";
    EXPECT_NE(dot.find("#ffd6d6"), std::string::npos) << "B is marked as found one way only";
}

TEST_F(HandMade, WalkThatMissesTheOtherEndIsReported) {
    struct Case {
        const char* broken;
        // A pointer to a member lets each row name the link it breaks, next or prev, apart from
        // the element it breaks it in.
        Elem* Elem::*link;
        Elem* of;
        std::string fault;
    };
    const Case cases[] = {
        {"B.next null", &Elem::next, &b,
         "the next walk from head ends at Bert Bach (2), but tail points at Cora Cramer (3)"},
        {"B.prev null", &Elem::prev, &b,
         "the prev walk from tail ends at Bert Bach (2), but head points at Anna Alt (1)"},
    };
    for (const Case& entry : cases) {
        // Restores the link that the previous row set to null, so that each row breaks one link of
        // a sound chain.
        SetUp();
        (entry.of->*entry.link) = nullptr;
        const std::vector<std::string> faults = chainFaults(walkChain(&a, &c, true), kEnglish);
        ASSERT_FALSE(faults.empty()) << entry.broken;
        // Only the first message is compared: the fault of the walk comes before those of single
        // links, which the same null link can cause too.
        EXPECT_EQ(faults.front(), entry.fault) << entry.broken;
    }
}

TEST_F(HandMade, CycleIsCutWhereTheWalkComesBack) {
    // The walk goes A, B, C and then meets B again. B is not entered a second time, so the order
    // stays {0, 1, 2} and only the end tells of the cycle.
    c.next = &b;
    for (bool doubly : {false, true}) {
        const Chain chain = walkChain(&a, &c, doubly);
        EXPECT_EQ(chain.forward.order, (std::vector<int> {0, 1, 2}));
        EXPECT_EQ(chain.forward.end, Chain::End::Cycle);
        const std::vector<std::string> faults = chainFaults(chain, kEnglish);
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults.front(),
                  "the next walk from head comes back to Bert Bach (2): a cycle, the walk stops "
                  "there");
        const std::string dot = chainDot(chain, "g", "cycle", kEnglish);
        EXPECT_TRUE(pointsAt(drawn(dot, "e3_next"), "e2")) << dot;
        EXPECT_TRUE(red(drawn(dot, "e3_next")));
    }
}

TEST_F(HandMade, LongWalkIsCutByTheStepBound) {
    // The chain itself is sound; the bound of 2 ends the next walk after A and B, before it
    // reaches C. That must be told apart from a null link and from a cycle, hence the end Cut and
    // the label on B's next edge.
    const Chain chain = walkChain(&a, &c, true, 2);
    EXPECT_EQ(chain.forward.order, (std::vector<int> {0, 1}));
    EXPECT_EQ(chain.forward.end, Chain::End::Cut);
    EXPECT_EQ(chainFaults(chain, kEnglish).front(),
              "the next walk from head was cut after 2 elements");
    const std::string line = drawn(chainDot(chain, "g", "cut", kEnglish), "e2_next");
    EXPECT_NE(line.find("label=\"cut\""), std::string::npos) << line;
}

} // namespace

namespace {

TEST_F(HandMade, LongNamesAreCutInTheDrawingAndItsFaultsOnly) {
    const std::string longName(5000, 'x');
    b.data.name = longName;
    // Makes the next walk end at B, so that the long name has to appear in a fault message as well
    // as in its box.
    b.next = nullptr;
    const Chain chain = walkChain(&a, &c, true);
    EXPECT_EQ(chain.boxAt(1).name, longName) << "the walk keeps the name whole";
    const std::string shown = std::string(23, 'x') + "…";
    EXPECT_EQ(chainFaults(chain, kEnglish).front(), "the next walk from head ends at " + shown +
                                                        " (2), but tail points at Cora "
                                                        "Cramer (3)");
    const std::string dot = chainDot(chain, "g", "long", kEnglish);
    // The shortened name has 23 letters before the ellipsis, so 24 in a row anywhere would mean
    // that the full name got into the drawing.
    EXPECT_EQ(dot.find(std::string(24, 'x')), std::string::npos) << "no name past the limit";
    EXPECT_NE(dot.find(shown + "<br/>2</td>"), std::string::npos) << dot;
}

TEST_F(HandMade, EveryWordOfTheDrawingIsInTheLanguageAsked) {
    // One null link gives three faults, because C can still be reached from tail: the walk from
    // head misses tail, B ends without being tail, and C.prev gets no answer from B.next.
    b.next = nullptr;
    const Chain chain = walkChain(&a, &c, true);
    const std::vector<std::string> faults = chainFaults(chain, kGerman);
    EXPECT_EQ(faults, (std::vector<std::string> {
                          "der Weg über next ab head endet bei Bert Bach (2), aber tail zeigt auf "
                          "Cora Cramer (3)",
                          "Bert Bach (2).next ist null, aber Bert Bach (2) ist nicht tail",
                          "Cora Cramer (3).prev zeigt auf Bert Bach (2), dessen next aber auf "
                          "null"}));
    const std::string dot = chainDot(chain, "g", "Wahl 1", kGerman);
    for (const std::string& fault : faults) {
        EXPECT_NE(dot.find(fault), std::string::npos) << fault;
    }
    // The same chain described in English must leave no trace in the German drawing.
    for (const std::string& fault : chainFaults(chain, kEnglish)) {
        EXPECT_EQ(dot.find(fault), std::string::npos) << fault;
    }
}

} // namespace

namespace {

TEST_F(HandMade, EveryTextOfTheChainsPicturesHasAtLeastFourAndAHalfToOne) {
    for (const Captions* words : {&kEnglish, &kGerman}) {
        contrast::expectLegible(chainDot(walkChain(&a, &c, true), "g", "sound", *words));
        // Faults in red, a box found one way only, an element no walk reached.
        Elem stray {record("Dora Dorn", 4), nullptr, nullptr};
        // A.next still leads to B, but B.prev now leads to the stray element, which only the prev
        // walk finds.
        b.prev = &stray;
        contrast::expectLegible(chainDot(walkChain(&a, &c, true), "g", "broken", *words));
        // Must come before the end of the loop body, where `stray` is destroyed and b.prev would
        // be left dangling.
        b.prev = &a;
        // Without prev links the walk ends at A, so C is known only as the target of tail.
        a.next = nullptr;
        contrast::expectLegible(chainDot(walkChain(&a, &c, false), "g", "unreached", *words));
        // Makes the chain sound again for the next language.
        a.next = &b;
    }
}

} // namespace
