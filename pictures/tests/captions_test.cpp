/*
 * Checks the English and German caption tables against each other, and the two helpers that shape
 * the texts, fill and shownName. The tables are compared by position: entries copies a Captions
 * object into an array of pointers, so that index k stands for the same member in both languages.
 * The helpers are run over lists of inputs with their expected results.
 */
#include "pictures/Captions.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

/// The entries of a table in their order: Captions holds nothing but patterns.
constexpr std::size_t kEntries = sizeof(Captions) / sizeof(const char*);
// entries copies the whole object into kEntries pointers. The division above rounds down, so a
// size that is no whole multiple of a pointer would overrun that array.
static_assert(sizeof(Captions) == kEntries * sizeof(const char*), "patterns only");

std::array<const char*, kEntries> entries(const Captions& words) {
    std::array<const char*, kEntries> all {};
    std::memcpy(all.data(), &words, sizeof words);
    return all;
}

std::multiset<std::string> placeholders(const std::string& pattern) {
    std::multiset<std::string> found;
    for (std::size_t at = pattern.find('{'); at != std::string::npos;
         at = pattern.find('{', at + 1)) {
        // Three characters hold a brace, one digit and a brace, so this reads part numbers from 1
        // to 9 only.
        found.insert(pattern.substr(at, 3));
    }
    return found;
}

TEST(Captions, EveryLanguageFillsEachPatternWithTheSameParts) {
    const auto english = entries(kEnglish);
    const auto german = entries(kGerman);
    for (std::size_t k = 0; k < kEntries; ++k) {
        // Stops the test before placeholders, whose std::string parameter must not be built from a
        // null pointer.
        ASSERT_NE(english[k], nullptr) << "entry " << k;
        ASSERT_NE(german[k], nullptr) << "entry " << k;
        const auto inEnglish = placeholders(english[k]);
        const auto inGerman = placeholders(german[k]);
        // German may say a part twice ("{1}.next ist null, aber {1} ist nicht tail").
        EXPECT_EQ(std::set<std::string>(inEnglish.begin(), inEnglish.end()),
                  std::set<std::string>(inGerman.begin(), inGerman.end()))
            << english[k] << " / " << german[k];
    }
}

TEST(Captions, FillPutsEachPartInItsPlace) {
    struct Case {
        const char* pattern;
        std::vector<std::string> parts;
        std::string filled;
    };
    // A number without a part stays as written, and inserted text is not searched again: {1}
    // filled with "{2}" gives "{2}", not the second part "no".
    const std::vector<Case> cases {
        {"Wahl {1}: {2}", {"2", "dequeue"}, "Wahl 2: dequeue"},
        {"{2} before {1}", {"a", "b"}, "b before a"},
        {"{1}.next, {1} again", {"X"}, "X.next, X again"},
        {"a part missing: {2}", {"one"}, "a part missing: {2}"},
        {"braces {x} and {1", {"p"}, "braces {x} and {1"},
        {"{1}", {"{2}", "no"}, "{2}"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill(c.pattern, c.parts), c.filled) << c.pattern;
    }
}

/// `count` copies of `piece`.
std::string times(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        text += piece;
    }
    return text;
}

TEST(Captions, ShownNameCutsLongNamesOnCharacterBoundaries) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    // The limit counts characters, not bytes, and the ellipsis is one of them: 24 characters stay
    // whole, while 25 become the first 23 and the ellipsis.
    const std::vector<Case> cases {
        {"short", "Zoë Ärmel", "Zoë Ärmel"},
        {"empty", "", ""},
        {"exactly the limit", times("a", 24), times("a", 24)},
        {"one over", times("a", 25), times("a", 23) + "…"},
        {"umlauts count as one character", times("ä", 24), times("ä", 24)},
        {"umlauts cut whole", times("ä", 25), times("ä", 23) + "…"},
        {"four-byte characters cut whole", times("\xF0\x9F\x98\x80", 30),
         times("\xF0\x9F\x98\x80", 23) + "…"},
        {"a multi-byte character at the cut", times("a", 22) + "éé" + times("b", 5),
         times("a", 22) + "é…"},
        {"5000 characters", times("x", 5000), times("x", 23) + "…"},
        {"bytes that are no UTF-8 stay with the character before them",
         times("a", 23) + "\x80\x80" + "bc", times("a", 23) + "\x80\x80…"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownName(c.name), c.shown) << c.what;
    }
    EXPECT_EQ(shownName("Anna Berg", 4), "Ann…");
}

} // namespace
