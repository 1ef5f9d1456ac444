/*
 * Checks the functions for `Person` records by feeding them text through string streams and
 * comparing everything they write. `readFrom` runs one read and checks its prompts, while `block`
 * builds the text expected for one printed record, which the drill tests repeat three times. The
 * last test goes through `main_f` and gets its input and output from `StreamRedirect`.
 */
#include "common/StreamRedirect.h"
#include "datecalc/Strukturen.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// All four prompts stand on one line, because the line ends the user types are in the input and
// never reach the output stream.
const std::string kPrompts = "Nachname: Vorname: Geburtsjahr: Alter: ";

// The leading line end closes the line of prompts before the first block and makes an empty line
// between two blocks in a row.
std::string block(const std::string& nachname, const std::string& vorname, int geburtsjahr,
                  int alter) {
    return "\nNachname: " + nachname + "\nVorname: " + vorname +
           "\nGeburtsjahr: " + std::to_string(geburtsjahr) + "\nAlter: " + std::to_string(alter) +
           "\n";
}

Person readFrom(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    Person person = readPerson(in, out);
    // A failed EXPECT lets the function go on, so the caller still gets the person and compares
    // its members.
    EXPECT_EQ(out.str(), kPrompts) << "every prompt is written, whatever was read";
    return person;
}

TEST(ReadPerson, ReadsTwoWordsThenTwoNumbers) {
    struct Case {
        const char* input;
        Person person;
    };
    // Words end at white space, so a space and a line end separate alike. On overflow a stream
    // extraction stores the nearest int limit, so the 0 expected for 99999999999 also shows that
    // this limit must not stay in the record.
    const Case cases[] = {
        {"Muster\nEva\n1990\n34\n", {"Muster", "Eva", 1990, 34}},
        {"von Goethe\n1749\n82\n", {"von", "Goethe", 1749, 82}}, // a surname of two words
        // A failed read leaves its member and every later one at the default.
        {"Muster Eva neunzehn 34", {"Muster", "Eva", 0, 0}},
        {"Muster Eva 1990 alt", {"Muster", "Eva", 1990, 0}},
        {"Muster Eva 99999999999 34", {"Muster", "Eva", 0, 0}}, // beyond the int range
        {"Muster Eva 1990", {"Muster", "Eva", 1990, 0}},
        {"Muster", {"Muster", "", 0, 0}},
        {"", {"", "", 0, 0}},
    };
    for (const Case& c : cases) {
        const Person person = readFrom(c.input);
        EXPECT_EQ(person.sNachname, c.person.sNachname) << c.input;
        EXPECT_EQ(person.sVorname, c.person.sVorname) << c.input;
        EXPECT_EQ(person.iGeburtsjahr, c.person.iGeburtsjahr) << c.input;
        EXPECT_EQ(person.iAlter, c.person.iAlter) << c.input;
    }
}

TEST(PrintPerson, WritesAnEmptyLineAndFourLabelledLines) {
    std::ostringstream out;
    // A negative year is printed as it stands: printing checks no range.
    printPerson(Person {"Müller", "Jörg", -12, 0}, out);
    EXPECT_EQ(out.str(), "\nNachname: Müller\nVorname: Jörg\nGeburtsjahr: -12\nAlter: 0\n");
}

TEST(PersonDrill, PrintsThePersonThreeTimesAlike) {
    struct Case {
        const char* input;
        std::string printed;
    };
    const Case cases[] = {
        {"Muster Eva 1990 34\n", block("Muster", "Eva", 1990, 34)},
        {"von Goethe 1749 82\n", block("von", "Goethe", 1749, 82)},
        {"Muster Eva x\n", block("Muster", "Eva", 0, 0)},
        {"", block("", "", 0, 0)},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        // The status is 0 even for an unreadable year or empty input.
        EXPECT_EQ(runPersonDrill(in, out), 0);
        EXPECT_EQ(out.str(), kPrompts + c.printed + c.printed + c.printed) << c.input;
    }
}

TEST(MainF, RunsTheDrillOnTheStandardStreams) {
    const StreamRedirect streams("Muster Eva 1990 34\n");
    char name[] = "main_f";
    // The null entry keeps the rule that argv[argc] is null.
    char* argv[] = {name, nullptr};
    EXPECT_EQ(main_f(1, argv), 0);
    const std::string printed = block("Muster", "Eva", 1990, 34);
    EXPECT_EQ(streams.out(), kPrompts + printed + printed + printed);
}

} // namespace
