/*
 * Runs the variables drill on given input and compares its status, output and error text. `drill`
 * collects the three results in a `DrillRun`, and the tests then look at different stretches of
 * the output: the whole session, the arithmetic after the prompts, the names, or the character
 * codes at the end. Refused numbers must give status 1, a message on the error stream and no
 * output after the last prompt. `main_d` is tested through redirected standard streams.
 */
#include "common/StreamRedirect.h"
#include "datecalc/Variablen.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

struct DrillRun {
    int status;
    std::string out;
    std::string err;
};

// Output and errors go to separate streams, so a message written to the wrong one makes a
// comparison fail.
DrillRun drill(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runVariablesDrill(in, out, err);
    return {status, out.str(), err.str()};
}

// The lines between the numbers' block and the character codes, the same for every run
// whose numbers are 7 and 2.
const char* const kArraysAfter7And2 = "iFeld[0] = 1\n"
                                      "iFeld[1] = 2\n"
                                      "\n"
                                      "spielfeld[0][0] = 1\n"
                                      "spielfeld[0][1] = 2\n"
                                      "spielfeld[0][2] = 3\n"
                                      "spielfeld[1][0] = 4\n"
                                      "spielfeld[1][1] = 5\n"
                                      "spielfeld[1][2] = 6\n"
                                      "spielfeld[2][0] = 7\n"
                                      "spielfeld[2][1] = 8\n"
                                      "spielfeld[2][2] = 9\n"
                                      "\n"
                                      "iZweite = 1\n"
                                      "iZweite = 2\n"
                                      "\n";

// The prompts end no line, so the first result follows them directly: "iErste = iZweite = iErste =
// 7". The same pair 7 and 2 gives a quotient of 3 when divided as integers, even if it is then
// kept as a double, and 3.5 when divided in floating point.
TEST(VariablesDrill, WritesTheWholeSession) {
    const DrillRun run = drill("7\n2\nEv\nMuster\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("iErste = iZweite = iErste = 7\n"
                                   "iZweite = 2\n"
                                   "iSumme = 9\n"
                                   "iQuotient = 3\n"
                                   "dSumme = 9\n"
                                   "dQuotient = 3\n"
                                   "dSummeCast = 9\n"
                                   "dQuotientCast = 3.5\n"
                                   "Vorname: Nachname: Ev Muster\n"
                                   "Muster, Ev\n"
                                   "\n") +
                           kArraysAfter7And2 +
                           "ASCII-Codierung: 69, 118\n"
                           "Position: 5, 22\n");
}

TEST(VariablesDrill, ComputesInIntegerAndInFloatingPoint) {
    struct Case {
        const char* numbers;
        const char* lines;
    };
    // Integer division cuts towards zero: -7 / 2 is -3, not -4, while the floating-point quotient
    // is -3.5. Doubles are printed with the stream's default of six significant digits, so 1234567
    // appears as 1.23457e+06 but -99999, with five digits, appears in full. A quotient of -0.00001
    // switches to the exponent form -1e-05.
    const Case cases[] = {
        {"-7 2", "iErste = -7\niZweite = 2\niSumme = -5\niQuotient = -3\ndSumme = -5\n"
                 "dQuotient = -3\ndSummeCast = -5\ndQuotientCast = -3.5\n"},
        {"1 3", "iErste = 1\niZweite = 3\niSumme = 4\niQuotient = 0\ndSumme = 4\n"
                "dQuotient = 0\ndSummeCast = 4\ndQuotientCast = 0.333333\n"},
        {"2 3", "iErste = 2\niZweite = 3\niSumme = 5\niQuotient = 0\ndSumme = 5\n"
                "dQuotient = 0\ndSummeCast = 5\ndQuotientCast = 0.666667\n"},
        {"1000000 234567", "iErste = 1000000\niZweite = 234567\niSumme = 1234567\n"
                           "iQuotient = 4\ndSumme = 1.23457e+06\ndQuotient = 4\n"
                           "dSummeCast = 1.23457e+06\ndQuotientCast = 4.26317\n"},
        {"1 -100000", "iErste = 1\niZweite = -100000\niSumme = -99999\niQuotient = 0\n"
                      "dSumme = -99999\ndQuotient = 0\ndSummeCast = -99999\n"
                      "dQuotientCast = -1e-05\n"},
        {"2147483647 -1", "iErste = 2147483647\niZweite = -1\niSumme = 2147483646\n"
                          "iQuotient = -2147483647\ndSumme = 2.14748e+09\n"
                          "dQuotient = -2.14748e+09\ndSummeCast = 2.14748e+09\n"
                          "dQuotientCast = -2.14748e+09\n"},
        // The sums at the very ends of the int range are still defined.
        {"2147483646 1", "iErste = 2147483646\niZweite = 1\niSumme = 2147483647\n"
                         "iQuotient = 2147483646\ndSumme = 2.14748e+09\n"
                         "dQuotient = 2.14748e+09\ndSummeCast = 2.14748e+09\n"
                         "dQuotientCast = 2.14748e+09\n"},
        {"-2147483647 -1", "iErste = -2147483647\niZweite = -1\niSumme = -2147483648\n"
                           "iQuotient = 2147483647\ndSumme = -2.14748e+09\n"
                           "dQuotient = 2.14748e+09\ndSummeCast = -2.14748e+09\n"
                           "dQuotientCast = 2.14748e+09\n"},
    };
    // Only the prompts and the lines right after them are compared here. The expected text sets
    // the length of the stretch, so the names and arrays that follow play no part.
    for (const Case& c : cases) {
        const DrillRun run = drill(std::string(c.numbers) + " Ev Muster");
        EXPECT_EQ(run.status, 0) << c.numbers;
        const std::string prompts = "iErste = iZweite = ";
        EXPECT_EQ(run.out.substr(0, prompts.size()), prompts) << c.numbers;
        EXPECT_EQ(run.out.substr(prompts.size(), std::string(c.lines).size()), c.lines)
            << c.numbers;
    }
}

// The expected positions agree with (code - 64) % 32, where the remainder takes the sign of the
// left side. 'v' is 118, giving 54 % 32 = 22; '0' is 48, giving -16; the end of the text is 0,
// giving -64 % 32 = 0. Upper and lower case letters lie 32 apart, so both give the same position.
TEST(VariablesDrill, TakesTheFirstNamesCharactersAsSigned8BitCodes) {
    struct Case {
        std::string vorname;
        const char* lines;
    };
    // The escapes spell the two UTF-8 bytes of one letter, 195 and 132. Read as signed 8-bit
    // values they are 195 - 256 = -61 and 132 - 256 = -124, so this row fails if the codes are
    // taken as unsigned.
    const Case cases[] = {
        {"Ev", "ASCII-Codierung: 69, 118\nPosition: 5, 22\n"},
        {"eV", "ASCII-Codierung: 101, 86\nPosition: 5, 22\n"}, // case does not change the position
        {"Za", "ASCII-Codierung: 90, 97\nPosition: 26, 1\n"},
        {"E", "ASCII-Codierung: 69, 0\nPosition: 5, 0\n"}, // the text's end is code 0
        {"0x", "ASCII-Codierung: 48, 120\nPosition: -16, 24\n"},
        {"\xC3\x84rger", "ASCII-Codierung: -61, -124\nPosition: -29, -28\n"}, // "Ärger"
        {"", "ASCII-Codierung: 0, 0\nPosition: 0, 0\n"}, // end of input: no first name at all
    };
    for (const Case& c : cases) {
        const DrillRun run = drill("7 2 " + c.vorname);
        EXPECT_EQ(run.status, 0) << c.vorname;
        const std::string tail = std::string(kArraysAfter7And2) + c.lines;
        // The sizes are unsigned, so with an output shorter than `tail` the subtraction below
        // would wrap to a huge position and `substr` would throw. ASSERT ends the test before
        // that.
        ASSERT_GE(run.out.size(), tail.size()) << c.vorname;
        EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << c.vorname;
    }
}

// The searched text runs on into "iFeld[0]", which pins the empty line between the names and the
// arrays. With no surname in the input the separators still appear: a space after the first name
// and a comma at the start of the next line.
TEST(VariablesDrill, JoinsTheNamesBothWays) {
    const DrillRun run = drill("7 2 Jörg Müller");
    EXPECT_NE(run.out.find("Vorname: Nachname: Jörg Müller\nMüller, Jörg\n\niFeld[0]"),
              std::string::npos);
    const DrillRun ended = drill("7 2 Jörg");
    EXPECT_NE(ended.out.find("Vorname: Nachname: Jörg \n, Jörg\n\niFeld[0]"), std::string::npos);
}

// The second prompt appears only once the first number has been read. For -2147483648 and -1 both
// results leave the int range, the sum being -2147483649 and the quotient 2147483648; the expected
// message names the quotient, so that check has to come before the one on the sum.
TEST(VariablesDrill, RefusesNumbersWithoutADefinedResult) {
    struct Case {
        const char* input;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"", "iErste = ", "Ungültige Eingabe: iErste muss eine ganze Zahl sein\n"},
        {"sieben 2", "iErste = ", "Ungültige Eingabe: iErste muss eine ganze Zahl sein\n"},
        {"2147483648 2", "iErste = ", "Ungültige Eingabe: iErste muss eine ganze Zahl sein\n"},
        {"7", "iErste = iZweite = ", "Ungültige Eingabe: iZweite muss eine ganze Zahl sein\n"},
        {"7 zwei", "iErste = iZweite = ", "Ungültige Eingabe: iZweite muss eine ganze Zahl sein\n"},
        {"7 0", "iErste = iZweite = ", "Division durch 0: iZweite darf nicht 0 sein\n"},
        {"-2147483648 -1",
         "iErste = iZweite = ", "Der Quotient liegt außerhalb des Zahlenbereichs von int\n"},
        {"2147483647 1",
         "iErste = iZweite = ", "Die Summe liegt außerhalb des Zahlenbereichs von int\n"},
        {"-2147483648 -2",
         "iErste = iZweite = ", "Die Summe liegt außerhalb des Zahlenbereichs von int\n"},
    };
    for (const Case& c : cases) {
        // The whole output is compared, which shows that no result line is written before the
        // numbers are accepted.
        const DrillRun run = drill(c.input);
        EXPECT_EQ(run.status, 1) << c.input;
        EXPECT_EQ(run.out, c.out) << c.input;
        EXPECT_EQ(run.err, c.err) << c.input;
    }
}

// Both limits are accepted together because their results fit: the sum is -1, and the quotient,
// just below -1, is cut to -1.
TEST(VariablesDrill, TakesTheEdgesOfTheIntRange) {
    const DrillRun run = drill("-2147483648 2147483647 A B");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("iSumme = -1\niQuotient = -1\n"), std::string::npos);
}

TEST(MainD, RunsTheDrillOnTheStandardStreams) {
    struct Case {
        const char* input;
        int status;
        bool errorLine;
    };
    const Case cases[] = {{"7 2 Ev Muster", 0, false}, {"7 0", 1, true}};
    for (const Case& c : cases) {
        // A new redirection for each case gives it its own input and keeps the output of one case
        // out of the next.
        const StreamRedirect streams(c.input);
        char name[] = "main_d";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(main_d(1, argv), c.status) << c.input;
        // Limiting `rfind` to position 0 makes this a test of how the output begins.
        EXPECT_EQ(streams.out().rfind("iErste = iZweite = ", 0), 0u) << c.input;
        // Only whether there is an error text matters here; its wording is compared in the test of
        // the refused numbers.
        EXPECT_EQ(streams.err().empty(), !c.errorLine) << c.input;
    }
}

} // namespace
