/*
 * Checks the record's comparisons, its printed line, its copying and the sample roster. Printed
 * text is compared through `line`, which also reveals the three texts that have no getter.
 */
#include "rostersort/src/Student.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Taking the record by value gives `operator<<` the modifiable object it asks for, so callers may
// pass temporaries and const records.
std::string line(Student stud) {
    std::ostringstream out;
    out << stud;
    return out.str();
}

TEST(Student, EqualityAndOrderLookAtTheNumberOnly) {
    const Student a(100, "Hahn", "Corinna", "16.03.1986");
    const Student sameNumber(100, "Nord", "Freddy", "24.12.1980");
    const Student greater(101, "Hahn", "Corinna", "16.03.1986");

    // Equality and order must agree: records that are equal are less in neither direction, as
    // sorting expects.
    EXPECT_TRUE(a == sameNumber);
    EXPECT_FALSE(a < sameNumber);
    EXPECT_FALSE(sameNumber < a);

    EXPECT_FALSE(a == greater);
    EXPECT_TRUE(a < greater);
    EXPECT_FALSE(greater < a);
}

TEST(Student, OrderIsSignedAndNegativeNumbersComeFirst) {
    const Student negative(-1, "N", "V", "D");
    // Compared as unsigned values, -1 would come last instead.
    EXPECT_TRUE(negative < Student(0, "N", "V", "D"));
    EXPECT_TRUE(negative < Student(12635, "N", "V", "D"));
    EXPECT_FALSE(Student(0, "N", "V", "D") < negative);
}

TEST(Student, DefaultRecordIsEmptyWithNumberZero) {
    EXPECT_EQ(Student().getMatNr(), 0);
    // The three spaces are the fixed separators: after the colon, between the empty names and
    // before the bracket.
    EXPECT_EQ(line(Student()), "0:   ()\n");
}

TEST(Student, RecordLineShowsFirstNameBeforeSurname) {
    struct LineCase {
        Student stud;
        const char* expected;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    const LineCase cases[] = {
        {Student(22222, "Hahn", "Corinna", "16.03.1986"), "22222: Corinna Hahn (16.03.1986)\n"},
        {Student(-42, "Nord", "Freddy", "24.12.1980"), "-42: Freddy Nord (24.12.1980)\n"},
        {Student(7, "", "", ""), "7:   ()\n"},
        {Student(-2147483647 - 1, "Zöllner", "Jürgen", "x"), "-2147483648: Jürgen Zöllner (x)\n"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(line(c.stud), c.expected);
    }
}

TEST(Student, RecordLineEndsItsOwnLineAndChains) {
    Student stud(1, "B", "A", "C");
    std::ostringstream out;
    out << "Gefunden: " << stud << "next";
    EXPECT_EQ(out.str(), "Gefunden: 1: A B (C)\nnext");
}

TEST(Student, CopyIsIndependentOfItsSource) {
    Student source(22222, "Hahn", "Corinna", "16.03.1986");
    Student copy(source);
    // Overwriting the copy must not reach the source; below, the source is overwritten and the
    // assigned record must stay.
    copy = Student(1, "X", "Y", "Z");
    EXPECT_EQ(line(source), "22222: Corinna Hahn (16.03.1986)\n");

    Student assigned;
    assigned = source;
    source = Student(2, "P", "Q", "R");
    EXPECT_EQ(line(assigned), "22222: Corinna Hahn (16.03.1986)\n");
}

TEST(Student, SampleRosterInConstructionOrder) {
    const std::array<Student, 8> roster = sampleRoster();
    const int numbers[] = {22222, 24528, 95420, 44523, 12635, 81237, 54879, 35484};
    for (std::size_t k = 0; k < roster.size(); ++k) {
        EXPECT_EQ(roster[k].getMatNr(), numbers[k]) << "stud" << k + 1;
    }
    EXPECT_EQ(line(roster[4]), "12635: Ronja Zimmermann (07.06.1982)\n");
    EXPECT_FALSE(roster[3] == roster[4]) << "stud4 and stud5 share only the surname";
    EXPECT_TRUE(roster[4] < roster[3]);
}

} // namespace
