#ifndef CHAINPICTURES_H_
#define CHAINPICTURES_H_

#include "Chain.h"
#include "PictureStream.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

/// "Name (matNr)" of box `id`; "?" for a box no walk read, empty for null.
std::string boxEntry(const Chain& chain, int id);

/// The entries of the boxes `walk` passed, in its order.
std::vector<std::string> walkEntries(const Chain& chain, const Chain::Walk& walk);

/// The first record `before`'s next walk met that `now`'s meets fewer times; empty when none.
std::string firstMissing(const Chain& before, const Chain& now);

/// `abfrage` as the user typed it; a byte that is no printable ASCII character as \xNN.
std::string shownChoice(char abfrage);

/// The label of picture `step` of a menu run: after the fill question (step 0) "own fill (j)"
/// or "sample fill (<answer>)"; after a choice "choice <abfrage>: " and `carriedOut`, what the
/// choice did, or "end" for "7" and "wrong input" when `carriedOut` is empty.
std::string stepLabel(int step, char abfrage, const std::string& carriedOut);

/// The pictures of a linked container through a menu run, one per state it is shown in.
/// Every state is walked (cheap); only the pictures `stream` wants are drawn.
class ChainPictures {
public:
    /// Pictures of `programName`'s container written to `pictureStream`, which must outlive this.
    ChainPictures(PictureStream& pictureStream, std::string programName);

    /// Whether the stream writes pictures at all.
    bool on() const { return stream.on(); }
    /// The number of the next picture.
    int count() const { return stream.count(); }
    /// Whether the picture after the next one is drawn: only then does the next one need a
    /// walk, as its chain is what that picture's choice started from.
    bool walkNeeded() const { return stream.wants(stream.count() + 1); }
    /// Counts the next picture without walking or drawing it.
    void skip();
    /// The chain of the last picture; an empty one before the first.
    const Chain& before() const { return last; }
    /// Adds the picture of `chain` titled `label`: its DOT, its next walk and, for a doubly
    /// linked chain, its prev walk.
    void add(Chain chain, const std::string& label);

private:
    PictureStream& stream;
    std::string program;
    Chain last;
};

/// Steps a walk of a container in the web pictures may take: far more records than anyone
/// types, so that only a broken chain is ever cut.
constexpr int kPictureWalkSteps = 1000;

/// The observer of a menu run over `Container` (members `head` and `tail`): after each step
/// that `pictures` draws, and the one before it, walks the container and adds its picture,
/// labelled by stepLabel with `carriedOut(abfrage, before, now)`, which is empty for a choice
/// the menu does not have; other steps are only counted. Empty when `pictures` writes none,
/// so that the run is the plain program's.
template <typename Container, typename CarriedOut>
std::function<void(const Container&, char)> observeChain(ChainPictures& pictures, bool doubly,
                                                         CarriedOut carriedOut) {
    if (!pictures.on()) {
        return {};
    }
    return [&pictures, doubly, carriedOut](const Container& container, char abfrage) {
        if (!pictures.walkNeeded()) {
            pictures.skip();
            return;
        }
        Chain now = walkChain(container.head, container.tail, doubly, kPictureWalkSteps);
        const std::string title =
            stepLabel(pictures.count(), abfrage, carriedOut(abfrage, pictures.before(), now));
        pictures.add(std::move(now), title);
    };
}

#endif // CHAINPICTURES_H_
