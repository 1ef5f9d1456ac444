#include "rostersort/src/Roster.h"

#include <climits>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kPrompt = "Bitte gebe die Matrikelnr an, die du löschen willst: ";
const char* const kQuestion = "Soll dieser Student aus der Liste gelöscht werden? (j/n) ";

Student stud(int matNr, const char* vorname) {
    return Student(matNr, "N", vorname, "D");
}

// Runs the dialogue on `students` with `input`; returns what it wrote.
std::string run(std::vector<Student>& students, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    sortAndDelete(students, in, out);
    return out.str();
}

// The record lines that follow each "Gefunden: " (which shares its line with a prompt).
std::vector<std::string> shownRecords(const std::string& text) {
    const std::string mark = "Gefunden: ";
    std::vector<std::string> found;
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const auto from = at + mark.size();
        found.push_back(text.substr(from, text.find('\n', from) - from));
    }
    return found;
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<int> numbers(const std::vector<Student>& students) {
    std::vector<int> result;
    for (const Student& s : students) {
        result.push_back(s.getMatNr());
    }
    return result;
}

// Equal numbers leave the sort free to order them, so these tests name the records by what
// the dialogue showed rather than by their place.
TEST(RosterDuplicates, EachMatchIsAskedInTurnUntilOneIsConfirmed) {
    std::vector<Student> students {stud(7, "A"), stud(3, "X"), stud(7, "B"), stud(7, "C")};
    const std::string out = run(students, "7\nn\nj\nj\n");

    const std::vector<std::string> shown = shownRecords(out);
    ASSERT_EQ(shown.size(), 2U) << "the third match lies behind the deletion";
    EXPECT_EQ(count(out, kQuestion), 2U);
    EXPECT_EQ(numbers(students), (std::vector<int> {3, 7, 7}));

    const std::string after = out.substr(out.rfind(kQuestion));
    EXPECT_NE(after.find(shown[0]), std::string::npos) << "refused record stays";
    EXPECT_EQ(after.find(shown[1]), std::string::npos) << "confirmed record is erased";
}

TEST(RosterDuplicates, AllRefusedKeepsEveryRecord) {
    std::vector<Student> students {stud(7, "A"), stud(7, "B"), stud(7, "C")};
    const std::string out = run(students, "7 n J nein\n");
    EXPECT_EQ(count(out, kQuestion), 3U);
    EXPECT_EQ(students.size(), 3U);
}

// A failed number read stores 0 or the nearest int and leaves the stream failed, so a
// record carrying that number is shown, but its answer cannot be read and counts as a no.
TEST(RosterFailedRead, StoredValueMayMatchButNothingIsErased) {
    struct FailCase {
        const char* input;
        int stored;
    };
    const FailCase cases[] = {
        {"abc\nj\n", 0},
        {"99999999999\nj\n", INT_MAX},
        {"-99999999999\nj\n", INT_MIN},
        {"", 0}, // end of input before the number
    };
    for (const FailCase& c : cases) {
        std::vector<Student> students {stud(5, "A"), stud(c.stored, "Z")};
        const std::string out = run(students, c.input);
        EXPECT_EQ(count(out, kQuestion), 1U) << "input " << c.input;
        EXPECT_EQ(students.size(), 2U) << "input " << c.input;
    }
}

TEST(RosterDialogue, EmptyRosterAsksForTheNumberOnly) {
    std::vector<Student> students;
    EXPECT_EQ(run(students, "5 j\n"), std::string("\n") + kPrompt + "\n");
}

TEST(RosterDialogue, TheAnswerIsReadFromTheSameLineOrTheNext) {
    for (const char* input : {"24528 j", "24528\n\n   jawohl\n", "\t+24528j"}) {
        std::istringstream in(input);
        std::ostringstream out;
        rosterDialogue(in, out);
        EXPECT_EQ(count(out.str(), "24528: Udo Falkenberg"), 2U) << "input " << input;
    }
}

} // namespace
