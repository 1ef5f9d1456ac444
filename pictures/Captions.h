#ifndef CAPTIONS_H_
#define CAPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

/// Every word the pictures show, in one language: captions, headings and the sentences under a
/// picture. Each is a pattern whose {1}, {2} ... stand for what fills it (see fill), so that
/// each language keeps its own word order. The names of the code (head, tail, next, prev,
/// null, the member functions) stay as they are in both. One table per language: kEnglish for
/// the pictures in docs/, kGerman for the web page's.
struct Captions {
    // The label of a menu program's picture: after the fill question, after a choice.
    const char* ownFill;
    const char* sampleFill;
    const char* choice;
    const char* end;
    const char* wrongInput;
    // What a choice of stackmenu did.
    const char* push;
    const char* stackEmpty;
    const char* pop;
    const char* stackPrinted;
    // What a choice of dlistmenu did.
    const char* enqueuehead;
    const char* listEmpty;
    const char* dequeue;
    const char* printedForwards;
    const char* printedBackwards;
    const char* removed;
    const char* notFound;
    const char* enqueuetail;
    // A linked chain's drawing and the faults under it.
    const char* notWalked;
    const char* cutLink;
    const char* unreached;
    const char* nextWalk;
    const char* prevWalk;
    const char* walkCycle;
    const char* walkCut;
    const char* walkEnds;
    const char* linkNull;
    const char* linkUnreached;
    const char* linkDisagrees;
    const char* headNull;
    const char* tailNull;
    // stacksort's slots and the quicksort's steps.
    const char* slot;
    const char* top;
    const char* slotsHeading;
    const char* beforeHeading;
    const char* afterHeading;
    const char* popOrder;
    const char* scansNothing;
    const char* scansExchange;
    const char* exchangePair;
    const char* exchangeThen;
    const char* pivotStays;
    const char* pivotMoves;
    const char* slotRange;
    const char* below;
    const char* above;
    const char* nothingLeft;
    const char* bothSides;
    const char* filledLabel;
    const char* filledTitle;
    const char* stepTitle;
    const char* sortedTitle;
    const char* popFirst;
    const char* ascending;
};

/// The docs pictures' words.
extern const Captions kEnglish;
/// The web page's words.
extern const Captions kGerman;

/// `pattern` with each {n} (n from 1 to 9) replaced by parts[n - 1]; a {n} without a part stays.
std::string fill(const char* pattern, const std::vector<std::string>& parts);

/// The longest name a drawing shows in full, in characters; a longer one is cut to this many.
constexpr std::size_t kShownNameLength = 24;

/// `name` as a drawing shows it: at most `limit` UTF-8 characters, a longer one cut to its
/// first limit - 1 and "…". Cut only before a character's first byte, never inside one.
std::string shownName(const std::string& name, std::size_t limit = kShownNameLength);

#endif // CAPTIONS_H_
