/*
 * Holds the English and German caption tables and the two functions that make text for a drawing.
 * A caller picks a pattern from one table and passes it to fill with the values for its
 * placeholders; shownName shortens a long name before it goes into a caption or a node label. The
 * functions keep no state between calls.
 */
#include "Captions.h"

// The entries are matched to the fields of Captions by position alone. All are plain strings, so
// two swapped lines still compile and put the wrong words in a picture, and an entry left out
// shifts those after it and leaves the last field null. Add, remove or move a line in the struct
// and in both tables together.
const Captions kEnglish {
    "own fill (j)",
    "sample fill ({1})",
    "choice {1}: {2}",
    "end",
    "wrong input",
    "push of {1}",
    "the stack is empty",
    "pop takes {1} off the top",
    "stack printed",
    "enqueuehead of {1}",
    "the list is empty",
    "dequeue takes {1} off the tail",
    "list printed forwards",
    "list printed backwards",
    "remove takes out {1}",
    "no record with that number",
    "enqueuetail of {1}",
    "not walked",
    "cut",
    "an element no walk reached",
    "the next walk from head",
    "the prev walk from tail",
    "{1} comes back to {2}: a cycle, the walk stops there",
    "{1} was cut after {2} elements",
    "{1} ends at {2}, but {3} points at {4}",
    "{1}{2} is null, but it is not the {3}",
    "{1}{2} points at an element no walk reached",
    "{1}{2} points at {3}, but its {4} points at {5}",
    "head is null, but tail is not",
    "tail is null, but head is not",
    "slot {1}",
    "{1} (top)",
    "slots",
    "before the step",
    "after the step",
    "pop {1}",
    "the scans exchange nothing",
    "the scans exchange slots {1}",
    "{1} and {2}",
    ", then ",
    "the pivot stays in slot {1}",
    "the pivot goes from slot {1} to slot {2}",
    "slots {1} to {2}",
    "{1} below it: keys ≥ {2}",
    "{1} above it: keys ≤ {2}",
    "nothing is left on either side of the pivot",
    "{1}; {2}",
    "after the eight pushes",
    "after the eight pushes: stud1 in slot 0, stud8 on top",
    "step {1}: sort({2}, {3}), pivot {4}",
    "after sort(0, -1)",
    "pop takes the top slot first:",
    "the numbers come out ascending",
};

// Same order of entries as kEnglish. A pattern may use a placeholder in another place or more than
// once: the one for a null link names the element {1} twice here and once in English.
const Captions kGerman {
    "selbst füllen (j)",
    "Beispieldaten ({1})",
    "Wahl {1}: {2}",
    "Ende",
    "falsche Eingabe",
    "push von {1}",
    "der Stack ist leer",
    "pop nimmt {1} oben ab",
    "Stack ausgegeben",
    "enqueuehead von {1}",
    "die Liste ist leer",
    "dequeue nimmt {1} hinten ab",
    "Liste vorwärts ausgegeben",
    "Liste rückwärts ausgegeben",
    "remove nimmt {1} heraus",
    "kein Datensatz mit dieser Nummer",
    "enqueuetail von {1}",
    "nicht erreicht",
    "abgebrochen",
    "ein Element, das kein Weg erreicht",
    "der Weg über next ab head",
    "der Weg über prev ab tail",
    "{1} kommt zurück zu {2}: ein Kreis, der Weg endet dort",
    "{1} wurde nach {2} Elementen abgebrochen",
    "{1} endet bei {2}, aber {3} zeigt auf {4}",
    "{1}{2} ist null, aber {1} ist nicht {3}",
    "{1}{2} zeigt auf ein Element, das kein Weg erreicht",
    "{1}{2} zeigt auf {3}, dessen {4} aber auf {5}",
    "head ist null, tail aber nicht",
    "tail ist null, head aber nicht",
    "Platz {1}",
    "{1} (oben)",
    "Plätze",
    "vor dem Schritt",
    "nach dem Schritt",
    "pop {1}",
    "die Suchläufe tauschen nichts",
    "die Suchläufe tauschen die Plätze {1}",
    "{1} und {2}",
    ", dann ",
    "das Pivot bleibt auf Platz {1}",
    "das Pivot wandert von Platz {1} auf Platz {2}",
    "Plätze {1} bis {2}",
    "{1} darunter: Schlüssel ≥ {2}",
    "{1} darüber: Schlüssel ≤ {2}",
    "neben dem Pivot bleibt nichts übrig",
    "{1}; {2}",
    "nach den acht push-Aufrufen",
    "nach den acht push-Aufrufen: stud1 auf Platz 0, stud8 oben",
    "Schritt {1}: sort({2}, {3}), Pivot {4}",
    "nach sort(0, -1)",
    "pop nimmt den obersten Platz zuerst:",
    "die Nummern kommen aufsteigend heraus",
};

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
