#ifndef CHAINPICTURES_H_
#define CHAINPICTURES_H_

#include "Captions.h"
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

/// The label of picture `step` of a menu run in the language of `words`: after the fill
/// question (step 0) words.ownFill or words.sampleFill with the answer; after a choice
/// words.choice with the choice and `carriedOut`, what the choice did, or words.end for "7"
/// and words.wrongInput when `carriedOut` is empty.
std::string stepLabel(const Captions& words, int step, char abfrage, const std::string& carriedOut);

/// `chain` with every name cut as a drawing shows it (shownName), for a title that names them.
Chain withShownNames(Chain chain);

/// The pictures of a linked container through a menu run, one per state it is shown in.
/// Every state is walked (cheap); only the pictures `stream` wants are drawn.
class ChainPictures {
public:
    /// Pictures of `programName`'s container written to `pictureStream`, in the language of
    /// `words`; both must outlive this.
    ChainPictures(PictureStream& pictureStream, std::string programName, const Captions& words);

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
    /// The words of the pictures.
    const Captions& words() const { return captions; }
    /// Adds the picture of `chain` labelled `label`, after a step that called the member
    /// function `call` (nullptr for none): its DOT titled `title` (the label with the names cut
    /// as the drawing cuts them), its next walk and, for a doubly linked chain, its prev walk.
    void add(Chain chain, const std::string& label, const std::string& title, const char* call);

private:
    PictureStream& stream;
    std::string program;
    const Captions& captions;
    Chain last;
};

/// Steps a walk of a container in the web pictures may take: far more records than anyone
/// types, so that only a broken chain is ever cut.
constexpr int kPictureWalkSteps = 1000;

/// The observer of a menu run over `Container` (members `head` and `tail`), told after each
/// step the choice and the member function it called: after each step that `pictures` draws,
/// and the one before it, walks the container and adds its picture, labelled by stepLabel
/// with `carriedOut(words, abfrage, before, now)`, which is empty for a choice the menu does
/// not have; other steps are only counted. Empty when `pictures` writes none, so that the run
/// is the plain program's.
template <typename Container, typename CarriedOut>
std::function<void(const Container&, char, const char*)>
observeChain(ChainPictures& pictures, bool doubly, CarriedOut carriedOut) {
    if (!pictures.on()) {
        return {};
    }
    return [&pictures, doubly, carriedOut](const Container& container, char abfrage,
                                           const char* call) {
        if (!pictures.walkNeeded()) {
            pictures.skip();
            return;
        }
        Chain now = walkChain(container.head, container.tail, doubly, kPictureWalkSteps);
        const Captions& words = pictures.words();
        const int step = pictures.count();
        const std::string label =
            stepLabel(words, step, abfrage, carriedOut(words, abfrage, pictures.before(), now));
        const std::string title = stepLabel(
            words, step, abfrage,
            carriedOut(words, abfrage, withShownNames(pictures.before()), withShownNames(now)));
        pictures.add(std::move(now), label, title, call);
    };
}

#endif // CHAINPICTURES_H_
