#ifndef PICTURESTREAM_H_
#define PICTURESTREAM_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The picture protocol, the one description of it: the picture programs of the web build
// (pictures/*_pictures.cpp) write it, the page (web/) reads it.
//
// A picture program runs as its program does, byte for byte on standard input, output and
// error and in its exit status. Only when argv[1] is there does it draw: argv[1] is the
// decimal count N of pictures the page has from the run before, which replayed the same
// input (a count that is no number counts as 0). The program then writes every picture from
// number N on to descriptor 3, one JSON object per line (JSON Lines, UTF-8), each line whole
// before the program next reads standard input. Errors on descriptor 3 are ignored.
//
//   {"step": <number from 0>, "label": "<what made it>", "call": "<Class::member>" or null,
//    "dot": "<Graphviz source>", "lists": {<list>: ["<entry>", ...], ...}}
//
// "label" is German, as every text in "dot" (the table kGerman of Captions.h); the names of
// the code stay as they are. "call" is the member function of the container that the step
// called, as the program reports it to its observer ("List::enqueuehead", "Stack::pop",
// "StackSpeicher::sort"), null when it called none (a wrong choice, choice 7, the fill
// question answered "j"). In "dot" a name longer than kShownNameLength characters is cut with
// "…"; the lists keep every name whole.
//
// "lists" holds the picture's named lists, {} for none, in this order: for a linked container
// "next" (the records of the walk from head) and for a doubly linked one also "prev" (the walk
// from tail), each entry "<Name> (<matNr>)"; for stacksort "slots" (bottom slot first), each
// entry the record's own line. A menu program's picture 0 follows the fill question, and one
// follows every menu choice carried out; stacksort's picture 0 shows the slots after the pushes,
// then one picture follows each partition step of sort(0, -1), the last one the sorted slots.

/// One picture of a run: the step that made it, its DOT source, the records it shows as named
/// lists ("next", "prev" or "slots"), and the member function of the container that the step
/// called ("List::enqueuehead"; empty for none).
struct Picture {
    std::string label;
    std::string dot;
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    std::string call;
};

/// `text` as a JSON string, quotes included. Valid UTF-8 passes unchanged; a byte that is no
/// part of a UTF-8 character becomes U+FFFD, so the line stays valid JSON whatever was typed.
std::string jsonString(const std::string& text);

/// Picture number `step` of a run as one JSON object on one line, line end included.
std::string pictureLine(int step, const Picture& picture);

/// The pictures of one run, written as JSON Lines to a file descriptor. The reader already
/// has the first `known` pictures of the run (the run before replayed the same input), so
/// only the later ones are drawn and written; the earlier ones are only counted.
class PictureStream {
public:
    /// Counts pictures and writes none.
    PictureStream() = default;
    /// Writes the pictures from number `known` on to `fd`.
    PictureStream(int descriptor, int alreadyKnown) : fd(descriptor), known(alreadyKnown) {}
    /// A picture main's stream on descriptor 3: on when argv[1], the count of pictures the
    /// reader has, is there (a count that is no number counts as 0); off otherwise.
    static PictureStream fromArguments(int argc, char** argv);

    /// Whether any picture is written.
    bool on() const { return fd >= 0; }
    /// How many pictures the run has made so far.
    int count() const { return made; }
    /// Whether picture number `step` is one the stream draws and writes.
    bool wants(int step) const { return on() && step >= known; }
    /// Counts the next picture; only when the reader lacks it, builds it with `draw` and
    /// writes its line at once, unbuffered, so that it is complete before the program reads
    /// on. A failed write is ignored: the descriptor may not exist.
    void add(const std::function<Picture()>& draw);

private:
    int fd {-1};
    int known {0};
    int made {0};
};

#endif // PICTURESTREAM_H_
