/*
 * Tests the reads behind the entry dialogue from the smallest up: readChoice, readLine,
 * askForNumber, then eingabeStudent, which uses the latter two. Input comes from string streams,
 * and the checks cover the returned value, the exact prompts written and, through rest, what stays
 * unread for the next reader. That leftover matters because the menu goes on reading from the same
 * stream.
 */
#include "stackmenu/StudentDialogue.h"

#include <climits>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// No input here contains a NUL, so using it as the delimiter reads across newlines to the end. The
// result is empty when nothing is left.
std::string rest(std::istream& in) {
    std::string left;
    std::getline(in, left, '\0');
    return left;
}

TEST(ReadChoice, TakesOneCharacterAfterWhiteSpaceAndLeavesTheRest) {
    std::istringstream in(" \n 37\n");
    EXPECT_EQ(readChoice(in), '3');
    EXPECT_EQ(readChoice(in), '7');
    // The final newline is skipped as white space, which leaves no character to return.
    EXPECT_EQ(readChoice(in), std::nullopt);
}

TEST(ReadLine, KeepsBlanksAndReportsTheEnd) {
    std::istringstream in("  Anna Berg \n\nlast");
    EXPECT_EQ(readLine(in), "  Anna Berg ");
    EXPECT_EQ(readLine(in), "");
    EXPECT_EQ(readLine(in), "last"); // a last line without newline still counts
    EXPECT_EQ(readLine(in), std::nullopt);
}

// One input for askForNumber with its expected result; an empty number means the input ended
// first.
struct NumberCase {
    const char* input;
    std::optional<int> number;
    const char* output; // everything written, prompts included
    const char* left;   // what stays in the input
};

constexpr const char* kBad = "Ungültige Matrikelnummer, bitte nochmal\n";

TEST(AskForNumber, ReadsOrAsksAgain) {
    // Output of exactly one rejection: prompt, message, prompt. For "2147483648\n8\n" the first
    // number exceeds INT_MAX, its line is dropped, and the second prompt reads 8.
    const std::string again = std::string("? ") + kBad + "? ";
    const NumberCase cases[] = {
        {"42\n", 42, "? ", "\n"},
        {"\n\n  -17 x\n", -17, "? ", " x\n"},
        {"+5\n", 5, "? ", "\n"},
        {"12abc\n", 12, "? ", "abc\n"},
        {"2147483647\n", INT_MAX, "? ", "\n"},
        {"-2147483648\n", INT_MIN, "? ", "\n"},
        {"abc def\n7\n", 7, again.c_str(), "\n"},
        {"2147483648\n8\n", 8, again.c_str(), "\n"},
        {"-\n9", 9, again.c_str(), ""},
        {"", std::nullopt, "? ", ""},
        {" \n \n", std::nullopt, "? ", ""},
        {"abc", std::nullopt, again.c_str(), ""},
        {"99999999999", std::nullopt, again.c_str(), ""},
    };
    for (const NumberCase& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(askForNumber(in, out, "? "), c.number) << "input: " << c.input;
        EXPECT_EQ(out.str(), c.output) << "input: " << c.input;
        // Reaching the end of input sets state bits that would make rest return nothing, whatever
        // was left. Clearing them first makes the comparison meaningful.
        in.clear();
        EXPECT_EQ(rest(in), c.left) << "input: " << c.input;
    }
}

TEST(AskForNumber, KeepsAskingThroughSeveralBadLines) {
    std::istringstream in("x\ny\n3\n");
    std::ostringstream out;
    EXPECT_EQ(askForNumber(in, out, "? "), 3);
    EXPECT_EQ(out.str(), std::string("? ") + kBad + "? " + kBad + "? ");
}

// Typed text is not echoed into the output stream, so the prompts follow each other without line
// ends.
constexpr const char* kPrompts = "Bitte geben sie die Daten für den Studenten ein.\nName: "
                                 "Geburtsdatum: Adresse: Matrikelnummer: ";

TEST(Eingabe, ReadsTheFourFieldsAfterTheRestOfTheChoiceLine) {
    // Ten or more stray characters after the choice must not shift the fields.
    std::istringstream in("1 stray text longer than ten\n Anna Berg\n01.02.2003\nAm Hang 3\n"
                          "\n -4711 rest\n");
    // Leaves the stream where readChoice would, directly behind the choice character. The dialogue
    // then drops " stray text longer than ten" itself, and the empty line before the number is
    // skipped as white space.
    in.get(); // the choice
    std::ostringstream out;
    Student stud;
    ASSERT_TRUE(eingabeStudent(in, out, stud, LeadingLineEnd::no));
    EXPECT_EQ(stud.name, " Anna Berg");
    EXPECT_EQ(stud.gebDatum, "01.02.2003");
    EXPECT_EQ(stud.adresse, "Am Hang 3");
    EXPECT_EQ(stud.matNr, -4711);
    EXPECT_EQ(out.str(), kPrompts);
    EXPECT_EQ(rest(in), " rest\n");
}

TEST(Eingabe, LeadingLineEndOnlyWhenAsked) {
    // The first newline stands for the rest of the choice line; the fields start at A.
    std::istringstream in("\nA\nB\nC\n1\n");
    std::ostringstream out;
    Student stud;
    ASSERT_TRUE(eingabeStudent(in, out, stud, LeadingLineEnd::yes));
    EXPECT_EQ(out.str(), std::string("\n") + kPrompts);
}

// eingabeStudent assigns the members only after all four reads succeed, so stopping at any of
// these points keeps the old values. In the last input "keine Zahl" is rejected and the end is met
// at the repeated number prompt.
TEST(Eingabe, CutOffInsideAnyFieldLeavesTheRecordAlone) {
    const char* inputs[] = {
        "",                     // the choice was the last thing typed
        "\n",                   // before the name
        "\nName\n",             // before the date
        "\nName\nDatum\n",      // before the address
        "\nName\nDatum\nAdr\n", // before the number
        "\nName\nDatum\nAdr\nkeine Zahl\n",
    };
    for (const char* input : inputs) {
        std::istringstream in(input);
        std::ostringstream out;
        Student stud {"old", 5, "old date", "old address"};
        EXPECT_FALSE(eingabeStudent(in, out, stud, LeadingLineEnd::no)) << input;
        EXPECT_EQ(stud.name, "old") << input;
        EXPECT_EQ(stud.matNr, 5) << input;
        EXPECT_EQ(stud.gebDatum, "old date") << input;
        EXPECT_EQ(stud.adresse, "old address") << input;
    }
}

} // namespace
