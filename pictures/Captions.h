#ifndef CAPTIONS_H_
#define CAPTIONS_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/// Every word the pictures show, in one language: captions, headings and the sentences under a
/// picture. Each is a pattern whose {1}, {2} ... stand for what fills it (see fill), so that
/// each language keeps its own word order. The names of the code (head, tail, next, prev,
/// null, the member functions) stay as they are in both. Each member is filled from its row of
/// captionRows(), which names it beside its English and its German: kEnglish for the pictures
/// in docs/, kGerman for the web page's.
struct Captions {
    // The label of a menu program's picture: after the fill question, after a choice.
    const char* ownFill {nullptr};
    const char* sampleFill {nullptr};
    const char* choice {nullptr};
    const char* end {nullptr};
    const char* wrongInput {nullptr};
    // What a choice of stackmenu did.
    const char* push {nullptr};
    const char* stackEmpty {nullptr};
    const char* pop {nullptr};
    const char* stackPrinted {nullptr};
    // What a choice of dlistmenu did.
    const char* enqueuehead {nullptr};
    const char* listEmpty {nullptr};
    const char* dequeue {nullptr};
    const char* printedForwards {nullptr};
    const char* printedBackwards {nullptr};
    const char* removed {nullptr};
    const char* notFound {nullptr};
    const char* enqueuetail {nullptr};
    // What docs/draw says of the containers' own steps, beside the menus' words.
    const char* newList {nullptr};
    const char* newStack {nullptr};
    const char* fillEach {nullptr};
    const char* fillStep {nullptr};
    const char* removeHead {nullptr};
    const char* removeMiddle {nullptr};
    const char* removeTail {nullptr};
    // A linked chain's drawing and the faults under it.
    const char* notWalked {nullptr};
    const char* cutLink {nullptr};
    const char* unreached {nullptr};
    const char* nextWalk {nullptr};
    const char* prevWalk {nullptr};
    const char* walkCycle {nullptr};
    const char* walkCut {nullptr};
    const char* walkEnds {nullptr};
    const char* linkNull {nullptr};
    const char* linkUnreached {nullptr};
    const char* linkDisagrees {nullptr};
    const char* headNull {nullptr};
    const char* tailNull {nullptr};
    // stacksort's slots and the quicksort's steps.
    const char* slot {nullptr};
    const char* top {nullptr};
    const char* slotsHeading {nullptr};
    const char* beforeHeading {nullptr};
    const char* afterHeading {nullptr};
    const char* popOrder {nullptr};
    const char* scansNothing {nullptr};
    const char* scansExchange {nullptr};
    const char* exchangePair {nullptr};
    const char* exchangeThen {nullptr};
    const char* pivotStays {nullptr};
    const char* pivotMoves {nullptr};
    const char* slotRange {nullptr};
    const char* below {nullptr};
    const char* above {nullptr};
    const char* nothingLeft {nullptr};
    const char* bothSides {nullptr};
    const char* filledLabel {nullptr};
    const char* filledTitle {nullptr};
    const char* stepTitle {nullptr};
    const char* sortedTitle {nullptr};
    const char* popFirst {nullptr};
    const char* ascending {nullptr};
};

/// The number of captions: Captions holds nothing but patterns.
constexpr std::size_t kCaptionCount = sizeof(Captions) / sizeof(const char*);
static_assert(sizeof(Captions) == kCaptionCount * sizeof(const char*), "patterns only");

/// One caption: the member of Captions it fills, and its pattern in English and in German.
struct CaptionRow {
    const char* Captions::*caption;
    const char* english;
    const char* german;
};

/// Every caption, one row each; the build stops when a member of Captions has no row or two.
/// O(1); the rows are constant and live as long as the program.
const std::array<CaptionRow, kCaptionCount>& captionRows();

/// The docs pictures' words.
extern const Captions kEnglish;
/// The web page's words.
extern const Captions kGerman;

/// `pattern` with each {n} (n from 1 to 9) replaced by parts[n - 1]; a {n} without a part stays.
std::string fill(const char* pattern, const std::vector<std::string>& parts);

/// "Name (matNr)": how the pictures name a record, in every language.
std::string recordEntry(const std::string& name, int matNr);

/// recordEntry of a record with the members `name` and `matNr`.
template <typename Record>
std::string recordEntry(const Record& stud) {
    return recordEntry(stud.name, stud.matNr);
}

/// The longest name a drawing shows in full, in characters; a longer one is cut to this many.
constexpr std::size_t kShownNameLength = 24;

/// `name` as a drawing shows it: at most `limit` UTF-8 characters, a longer one cut to its
/// first limit - 1 and "…". Cut only before a character's first byte, never inside one.
std::string shownName(const std::string& name, std::size_t limit = kShownNameLength);

#endif // CAPTIONS_H_
