/*
 * Turns walked chains into labels, entry lists and DOT pictures for a menu run. Records are
 * compared as the text boxEntry builds, so boxes with equal entries count as the same record.
 * ChainPictures::add passes the stream a callback that draws on demand, then keeps the chain,
 * which before() offers when the next step is labelled.
 */
#include "ChainPictures.h"

#include <algorithm>
#include <utility>

std::string boxEntry(const Chain& chain, int id) {
    if (id == Chain::null) {
        return "";
    }
    const Chain::Box& box = chain.boxAt(id);
    return box.read ? recordEntry(box.name, box.matNr) : "?";
}

std::vector<std::string> walkEntries(const Chain& chain, const Chain::Walk& walk) {
    std::vector<std::string> entries;
    for (const int id : walk.order) {
        entries.push_back(boxEntry(chain, id));
    }
    return entries;
}

std::string firstMissing(const Chain& before, const Chain& now) {
    const std::vector<std::string> was = walkEntries(before, before.forward);
    const std::vector<std::string> is = walkEntries(now, now.forward);
    for (const std::string& entry : was) {
        // Counting copies handles duplicates: with A, A, B before and A, B now, A is returned
        // because 2 > 1.
        if (std::count(was.begin(), was.end(), entry) > std::count(is.begin(), is.end(), entry)) {
            return entry;
        }
    }
    return "";
}

std::string shownChoice(char abfrage) {
    const auto byte = static_cast<unsigned char>(abfrage);
    // A space falls outside the range and is shown as \x20, so it stays visible in a label.
    if (byte > 0x20 && byte < 0x7F) {
        return {abfrage};
    }
    const char* const digits = "0123456789ABCDEF";
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
}

std::string stepLabel(const Captions& words, int step, char abfrage,
                      const std::string& carriedOut) {
    if (step == 0) {
        return abfrage == 'j' ? words.ownFill : fill(words.sampleFill, {shownChoice(abfrage)});
    }
    const std::string what = abfrage == '7'       ? words.end
                             : carriedOut.empty() ? words.wrongInput
                                                  : carriedOut;
    return fill(words.choice, {shownChoice(abfrage), what});
}

Chain withShownNames(Chain chain) {
    for (Chain::Box& box : chain.boxes) {
        box.name = shownName(box.name);
    }
    return chain;
}

ChainPictures::ChainPictures(PictureStream& pictureStream, std::string programName,
                             const Captions& words)
    : stream(pictureStream), program(std::move(programName)), captions(words) {}

void ChainPictures::add(Chain chain, const std::string& label, const std::string& title,
                        const char* call) {
    // Named before stream.add advances the count, so the number in the graph name equals the
    // picture's step.
    const std::string name = program + "_" + std::to_string(stream.count());
    stream.add([&] {
        Picture picture {label,
                         chainDot(chain, name, title, captions),
                         {{"next", walkEntries(chain, chain.forward)}},
                         call != nullptr ? call : ""};
        if (chain.doubly) {
            picture.lists.emplace_back("prev", walkEntries(chain, chain.backward));
        }
        return picture;
    });
    // Moved only after stream.add returns, because the callback reads chain by reference. This
    // happens for undrawn pictures too.
    last = std::move(chain);
}

void ChainPictures::skip() {
    stream.add([] { return Picture {}; });
}
