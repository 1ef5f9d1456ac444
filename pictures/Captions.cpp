#include "Captions.h"

namespace {

// Each caption beside its member's name, so that a caption cannot land on another member.
constexpr std::array<CaptionRow, kCaptionCount> kRows {{
    // The label of a menu program's picture: after the fill question, after a choice.
    {&Captions::ownFill, "own fill (j)", "selbst füllen (j)"},
    {&Captions::sampleFill, "sample fill ({1})", "Beispieldaten ({1})"},
    {&Captions::choice, "choice {1}: {2}", "Wahl {1}: {2}"},
    {&Captions::end, "end", "Ende"},
    {&Captions::wrongInput, "wrong input", "falsche Eingabe"},
    // What a choice of stackmenu did.
    {&Captions::push, "push of {1}", "push von {1}"},
    {&Captions::stackEmpty, "the stack is empty", "der Stack ist leer"},
    {&Captions::pop, "pop takes {1} off the top", "pop nimmt {1} oben ab"},
    {&Captions::stackPrinted, "stack printed", "Stack ausgegeben"},
    // What a choice of dlistmenu did.
    {&Captions::enqueuehead, "enqueuehead of {1}", "enqueuehead von {1}"},
    {&Captions::listEmpty, "the list is empty", "die Liste ist leer"},
    {&Captions::dequeue, "dequeue takes {1} off the tail", "dequeue nimmt {1} hinten ab"},
    {&Captions::printedForwards, "list printed forwards", "Liste vorwärts ausgegeben"},
    {&Captions::printedBackwards, "list printed backwards", "Liste rückwärts ausgegeben"},
    {&Captions::removed, "remove takes out {1}", "remove nimmt {1} heraus"},
    {&Captions::notFound, "no record with that number", "kein Datensatz mit dieser Nummer"},
    {&Captions::enqueuetail, "enqueuetail of {1}", "enqueuetail von {1}"},
    // What docs/draw says of the containers' own steps, beside the menus' words.
    {&Captions::newList, "a new list: head and tail are null",
     "eine neue Liste: head und tail sind null"},
    {&Captions::newStack, "a new stack: head and tail are null",
     "ein neuer Stack: head und tail sind null"},
    {&Captions::fillEach, "sample fill: records 1, 2, 3 each added with {1}",
     "Beispieldaten: die Datensätze 1, 2, 3, jeder mit {1} ergänzt"},
    {&Captions::fillStep, "sample fill: {1}", "Beispieldaten: {1}"},
    {&Captions::removeHead, "remove({1}) takes out the head", "remove({1}) nimmt head heraus"},
    {&Captions::removeMiddle, "remove({1}) takes out a middle element",
     "remove({1}) nimmt ein Element aus der Mitte heraus"},
    {&Captions::removeTail, "remove({1}) takes out the tail", "remove({1}) nimmt tail heraus"},
    // A linked chain's drawing and the faults under it.
    {&Captions::notWalked, "not walked", "nicht erreicht"},
    {&Captions::cutLink, "cut", "abgebrochen"},
    {&Captions::unreached, "an element no walk reached", "ein Element, das kein Weg erreicht"},
    {&Captions::nextWalk, "the next walk from head", "der Weg über next ab head"},
    {&Captions::prevWalk, "the prev walk from tail", "der Weg über prev ab tail"},
    {&Captions::walkCycle, "{1} comes back to {2}: a cycle, the walk stops there",
     "{1} kommt zurück zu {2}: ein Kreis, der Weg endet dort"},
    {&Captions::walkCut, "{1} was cut after {2} elements",
     "{1} wurde nach {2} Elementen abgebrochen"},
    {&Captions::walkEnds, "{1} ends at {2}, but {3} points at {4}",
     "{1} endet bei {2}, aber {3} zeigt auf {4}"},
    {&Captions::linkNull, "{1}{2} is null, but it is not the {3}",
     "{1}{2} ist null, aber {1} ist nicht {3}"},
    {&Captions::linkUnreached, "{1}{2} points at an element no walk reached",
     "{1}{2} zeigt auf ein Element, das kein Weg erreicht"},
    {&Captions::linkDisagrees, "{1}{2} points at {3}, but its {4} points at {5}",
     "{1}{2} zeigt auf {3}, dessen {4} aber auf {5}"},
    {&Captions::headNull, "head is null, but tail is not", "head ist null, tail aber nicht"},
    {&Captions::tailNull, "tail is null, but head is not", "tail ist null, head aber nicht"},
    // stacksort's slots and the quicksort's steps.
    {&Captions::slot, "slot {1}", "Platz {1}"},
    {&Captions::top, "{1} (top)", "{1} (oben)"},
    {&Captions::slotsHeading, "slots", "Plätze"},
    {&Captions::beforeHeading, "before the step", "vor dem Schritt"},
    {&Captions::afterHeading, "after the step", "nach dem Schritt"},
    {&Captions::popOrder, "pop {1}", "pop {1}"},
    {&Captions::scansNothing, "the scans exchange nothing", "die Suchläufe tauschen nichts"},
    {&Captions::scansExchange, "the scans exchange slots {1}",
     "die Suchläufe tauschen die Plätze {1}"},
    {&Captions::exchangePair, "{1} and {2}", "{1} und {2}"},
    {&Captions::exchangeThen, ", then ", ", dann "},
    {&Captions::pivotStays, "the pivot stays in slot {1}", "das Pivot bleibt auf Platz {1}"},
    {&Captions::pivotMoves, "the pivot goes from slot {1} to slot {2}",
     "das Pivot wandert von Platz {1} auf Platz {2}"},
    {&Captions::slotRange, "slots {1} to {2}", "Plätze {1} bis {2}"},
    {&Captions::below, "{1} below it: keys ≥ {2}", "{1} darunter: Schlüssel ≥ {2}"},
    {&Captions::above, "{1} above it: keys ≤ {2}", "{1} darüber: Schlüssel ≤ {2}"},
    {&Captions::nothingLeft, "nothing is left on either side of the pivot",
     "neben dem Pivot bleibt nichts übrig"},
    {&Captions::bothSides, "{1}; {2}", "{1}; {2}"},
    {&Captions::filledLabel, "after the eight pushes", "nach den acht push-Aufrufen"},
    {&Captions::filledTitle, "after the eight pushes: stud1 in slot 0, stud8 on top",
     "nach den acht push-Aufrufen: stud1 auf Platz 0, stud8 oben"},
    {&Captions::stepTitle, "step {1}: sort({2}, {3}), pivot {4}",
     "Schritt {1}: sort({2}, {3}), Pivot {4}"},
    {&Captions::sortedTitle, "after sort(0, -1)", "nach sort(0, -1)"},
    {&Captions::popFirst, "pop takes the top slot first:", "pop nimmt den obersten Platz zuerst:"},
    {&Captions::ascending, "the numbers come out ascending",
     "die Nummern kommen aufsteigend heraus"},
}};

/// Whether every member of Captions has exactly one row: as many rows as members (the
/// array's size), none without a member and no member named twice.
constexpr bool everyCaptionOnce() noexcept {
    Captions named {};
    for (const CaptionRow& row : kRows) {
        if (row.caption == nullptr || named.*row.caption != nullptr) {
            return false;
        }
        named.*row.caption = "";
    }
    return true;
}
static_assert(everyCaptionOnce(), "a member of Captions has no row in kRows, or two");

/// The table of one language: each member its row's pattern in `language`.
constexpr Captions inLanguage(const char* CaptionRow::*language) noexcept {
    Captions table {};
    for (const CaptionRow& row : kRows) {
        table.*row.caption = row.*language;
    }
    return table;
}

} // namespace

const Captions kEnglish = inLanguage(&CaptionRow::english);
const Captions kGerman = inLanguage(&CaptionRow::german);

const std::array<CaptionRow, kCaptionCount>& captionRows() {
    return kRows;
}

// Goes through the pattern only, so braces inside an inserted part are copied as they are and
// never filled again. With the one part "A", the pattern "{1}{2}" gives "A{2}".
std::string fill(const char* pattern, const std::vector<std::string>& parts) {
    std::string text;
    for (const char* at = pattern; *at != '\0'; ++at) {
        // The tests run left to right and stop at the first mismatch, so a "{" at the end of the
        // pattern meets the terminator and nothing behind it is read.
        const bool placeholder = at[0] == '{' && at[1] >= '1' && at[1] <= '9' && at[2] == '}';
        // parts.size() serves as the index for "no part here"; it fails the next test, and the
        // character is copied.
        const auto part = placeholder ? static_cast<std::size_t>(at[1] - '1') : parts.size();
        if (part < parts.size()) {
            text += parts[part];
            // Skips the digit and the closing brace; the loop's own step passes the opening one.
            at += 2;
        } else {
            text += *at;
        }
    }
    return text;
}

std::string recordEntry(const std::string& name, int matNr) {
    return name + " (" + std::to_string(matNr) + ")";
}

// With a limit of 3, "Möhl" reaches its third character at byte 3, because ö takes two bytes. The
// cut is noted there, and the fourth character then triggers the return of "Mö…".
std::string shownName(const std::string& name, std::size_t limit) {
    const auto starts = [&](std::size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) != 0x80;
    };
    std::size_t characters = 0;
    std::size_t cutAt = name.size();
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!starts(at)) {
            continue;
        }
        // The cut leaves room for the ellipsis, but whether it is needed shows only once a
        // character beyond the limit turns up; a name of exactly limit characters is returned
        // whole.
        if (characters + 1 == limit) {
            cutAt = at;
        }
        if (++characters > limit) {
            return name.substr(0, cutAt) + "…";
        }
    }
    return name;
}
