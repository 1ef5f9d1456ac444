/*
 * Checks the English and German caption tables against the rows of captionRows() and against each
 * other, then pins down fill and shownName case by case. Three tests walk the rows: one reads both
 * tables through the row's member pointer, one compares the placeholders, and one compares the
 * meaning through kGlossary. A glossary that lacks a term would let a wrong translation pass, so a
 * further test hands it swapped captions and expects a complaint. A new caption that resembles its
 * neighbour therefore needs a glossary term that tells the two apart.
 */
#include "pictures/Captions.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Repeats are kept here, and callers that don't care about them go through `distinct`.
std::multiset<std::string> placeholders(const std::string& pattern) {
    std::multiset<std::string> found;
    for (std::size_t at = pattern.find('{'); at != std::string::npos;
         at = pattern.find('{', at + 1)) {
        // Three characters fit a one-digit placeholder: "Wahl {1}: {2}" gives "{1}" and "{2}". A
        // number of two digits would be cut short. Near the end of the pattern substr returns what
        // is left, so a stray brace does no harm.
        found.insert(pattern.substr(at, 3));
    }
    return found;
}

// Drops the repeat counts, so "{1}", "{1}", "{2}" compares equal to "{1}", "{2}".
std::set<std::string> distinct(const std::multiset<std::string>& all) {
    return {all.begin(), all.end()};
}

/// Terms that a caption says in English exactly when its German says the other: the names of
/// the code, which both keep, and the words that tell neighbouring captions apart.
const std::vector<std::pair<std::string, std::string>> kGlossary {
    {"push", "push"},
    {"pop", "pop"},
    {"enqueuehead", "enqueuehead"},
    {"enqueuetail", "enqueuetail"},
    {"dequeue", "dequeue"},
    {"remove", "remove"},
    {"sort(", "sort("},
    {"stud1", "stud1"},
    {"stud8", "stud8"},
    {"null", "null"},
    {"head is null", "head ist null"},
    {"tail is null", "tail ist null"},
    {"next walk", "über next"},
    {"prev walk", "über prev"},
    {"(j)", "(j)"},
    {"own", "selbst"},
    {"sample", "Beispiel"},
    {"choice", "Wahl"},
    {"wrong", "falsch"},
    {"stack", "Stack"},
    {"list", "Liste"},
    {"empty", "leer"},
    {"printed", "ausgegeben"},
    {"forwards", "vorwärts"},
    {"backwards", "rückwärts"},
    {"off the top", "oben ab"},
    {"(top)", "(oben)"},
    {"off the tail", "hinten ab"},
    {"out the head", "head heraus"},
    {"out the tail", "tail heraus"},
    {"middle", "Mitte"},
    {"number", "Nummer"},
    {"element", "Element"},
    {"no walk reached", "kein Weg erreicht"},
    {"points at", "zeigt auf"},
    {"cycle", "Kreis"},
    {"cut", "abgebrochen"},
    {"slots", "Plätze"},
    {"slot ", "Platz "},
    {"before the step", "vor dem Schritt"},
    {"after", "nach"},
    {"step {1}", "Schritt {1}"},
    {"scans", "Suchläufe"},
    {"exchange", "tausch"},
    {"nothing", "nichts"},
    {"pivot", "Pivot"},
    {"stays in", "bleibt auf"},
    {"goes from", "wandert von"},
    {"below", "darunter"},
    {"above", "darüber"},
    {"≥", "≥"},
    {"≤", "≤"},
    {"eight", "acht"},
    {"first", "zuerst"},
    {"ascending", "aufsteigend"},
};

/// The terms of kGlossary that one language of `english` / `german` says and the other does not.
std::vector<std::string> untranslated(const std::string& english, const std::string& german) {
    std::vector<std::string> terms;
    for (const auto& [inEnglish, inGerman] : kGlossary) {
        const bool saysEnglish = english.find(inEnglish) != std::string::npos;
        // A term is reported when exactly one side has it. English "printed forwards" against
        // German "rückwärts ausgegeben" gives "forwards", which the German lacks, and "rückwärts",
        // which the English lacks, while "printed" and "ausgegeben" cancel out. The search is for
        // case-sensitive substrings, so a term also counts inside a longer word.
        if (saysEnglish != (german.find(inGerman) != std::string::npos)) {
            terms.push_back(saysEnglish ? inEnglish : inGerman);
        }
    }
    return terms;
}

/// The row of `caption`, for a failure's message by its English.
const char* englishOf(const char* Captions::*caption) {
    // Pointers to members are equal when they name the same member, so the row is found without
    // comparing any caption text.
    for (const CaptionRow& row : captionRows()) {
        if (row.caption == caption) {
            return row.english;
        }
    }
    return "(no row)";
}

TEST(Captions, EachTableHoldsItsLanguagesPatternOfEveryRow) {
    for (const CaptionRow& row : captionRows()) {
        // The null checks must come first and must stop the test, because building a std::string
        // from a null pointer is undefined.
        ASSERT_NE(row.english, nullptr);
        ASSERT_NE(row.german, nullptr);
        EXPECT_NE(std::string(row.english), "") << row.german;
        EXPECT_NE(std::string(row.german), "") << row.english;
        // Both sides are plain character pointers, so this compares addresses: the table has to
        // hold the row's own pointer, not just equal text.
        EXPECT_EQ(kEnglish.*row.caption, row.english);
        EXPECT_EQ(kGerman.*row.caption, row.german);
    }
}

TEST(Captions, EveryLanguageFillsEachPatternWithTheSameParts) {
    for (const CaptionRow& row : captionRows()) {
        // German may say a part twice ("{1}.next ist null, aber {1} ist nicht tail").
        EXPECT_EQ(distinct(placeholders(row.english)), distinct(placeholders(row.german)))
            << row.english << " / " << row.german;
    }
}

TEST(Captions, EveryGermanCaptionSaysWhatItsEnglishSays) {
    for (const CaptionRow& row : captionRows()) {
        // Comparing with an empty vector, rather than asking empty(), makes a failure print the
        // terms that don't match.
        EXPECT_EQ(untranslated(row.english, row.german), std::vector<std::string> {})
            << row.english << " / " << row.german;
    }
}

TEST(Captions, TheGlossaryFindsCaptionsThatTradedPlaces) {
    // Neighbours whose German, swapped, would still fill the same parts.
    const std::vector<std::pair<const char * Captions::*, const char * Captions::*>> neighbours {
        {&Captions::printedForwards, &Captions::printedBackwards},
        {&Captions::headNull, &Captions::tailNull},
        {&Captions::nextWalk, &Captions::prevWalk},
        {&Captions::below, &Captions::above},
        {&Captions::beforeHeading, &Captions::afterHeading},
        {&Captions::stackEmpty, &Captions::listEmpty},
        {&Captions::pop, &Captions::dequeue},
        {&Captions::removeHead, &Captions::removeTail},
        {&Captions::enqueuehead, &Captions::enqueuetail},
        {&Captions::slot, &Captions::top},
    };
    for (const auto& [one, other] : neighbours) {
        // Takes the English of the first with the German of the second; the reverse pairing isn't
        // tried. One differing term is enough to pass.
        EXPECT_NE(untranslated(kEnglish.*one, kGerman.*other), std::vector<std::string> {})
            << englishOf(one) << " with the German of " << englishOf(other);
    }
}

TEST(Captions, FillPutsEachPartInItsPlace) {
    struct Case {
        const char* pattern;
        std::vector<std::string> parts;
        std::string filled;
    };
    // A placeholder without a part stays as written, and so do "{x}" and an unclosed "{1".
    // Inserted text isn't scanned again: "{1}" filled with "{2}" stays "{2}" although a second
    // part exists, so a record's own braces can't pull in another part.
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
    // Counts pieces, not bytes: 24 times "ä" is 24 characters but 48 bytes in UTF-8, which is what
    // lets the cases below tell a character limit from a byte limit.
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
    // The limit without an argument is 24 characters, and the ellipsis takes one of them: 24 pass
    // unchanged, while 25 become 23 plus "…". Stray continuation bytes don't count: 23 times "a",
    // two bytes 0x80 and "bc" make 25 characters, and the cut keeps both bytes with the 23rd "a".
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
    // A limit of 4 leaves room for three characters and the ellipsis.
    EXPECT_EQ(shownName("Anna Berg", 4), "Ann…");
}

} // namespace
