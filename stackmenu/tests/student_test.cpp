/*
 * Pins the exact text ausgabeZeile writes and the records fillSampleList hands on, so a change to
 * wording, field order or sample data fails here.
 */
#include "stackmenu/Student.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(Listing, WritesAllFourMembersInOrder) {
    std::ostringstream out;
    ausgabeZeile(out, Student {"Hanno Zimmermann", 12345, "23.04.1983", "Birkenst.8"});
    EXPECT_EQ(out.str(),
              "Hanno Zimmermann, MatNr. 12345 geb. am 23.04.1983 wohnhaft in Birkenst.8\n");
}

// Empty members leave the fixed words and their blanks in place, including one before the line
// end.
TEST(Listing, NewRecordListsNumberZero) {
    std::ostringstream out;
    ausgabeZeile(out, Student {});
    EXPECT_EQ(out.str(), ", MatNr. 0 geb. am  wohnhaft in \n");
}

TEST(SampleList, BuildsTheThreeRecordsInOrder) {
    Student stud1;
    std::ostringstream out;
    // Each record is written during its own call, because stud1 is overwritten for the next one.
    fillSampleList(stud1, "Mühlenstr.4", [&](const Student& stud) { ausgabeZeile(out, stud); });
    EXPECT_EQ(out.str(),
              "Hanno Zimmermann, MatNr. 12345 geb. am 23.04.1983 wohnhaft in Birkenst.8\n"
              "Volker Falkenberg, MatNr. 23456 geb. am 15.10.1963 wohnhaft in Mühlenstr.4\n"
              "Ewald Kuhlmann, MatNr. 34567 geb. am 19.06.1971 wohnhaft in Schlossweg 2\n");
}

} // namespace
