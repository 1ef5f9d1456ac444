#ifndef CHAIN_H_
#define CHAIN_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// A linked chain of records as two walks found it: `next` followed from the head and, for a
/// doubly linked chain, `prev` followed from the tail. Only what the walks read is recorded,
/// so a broken link shows up instead of being smoothed over. Elements are numbered in the
/// order the walks first met them; no address ends up here.
struct Chain {
    /// A link that leads nowhere.
    static constexpr int null = -1;

    /// One element, or the target of a link that no walk reached (`read` false: then it was
    /// never dereferenced and its record and links are unknown).
    struct Box {
        std::string name;
        int matNr {0};
        bool read {false};
        bool byNext {false};
        bool byPrev {false};
        int next {null};
        int prev {null};
    };

    /// How a walk stopped.
    enum class End { Null, Cycle, Cut };

    /// The boxes a walk passed, in its order, and how it stopped. On `Cycle` the last box's
    /// link leads back to a box of `order`; on `Cut` the step bound stopped it.
    struct Walk {
        std::vector<int> order;
        End end {End::Null};
    };

    bool doubly {false};
    int maxSteps {0};
    std::vector<Box> boxes;
    int head {null};
    int tail {null};
    Walk forward;
    Walk backward;

    /// The box numbered `id`, which must be one of `boxes` (never `null`). O(1).
    const Box& boxAt(int id) const { return boxes[static_cast<std::size_t>(id)]; }
    Box& boxAt(int id) { return boxes[static_cast<std::size_t>(id)]; }
};

/// Walks a chain of elements with members `data` (a record with `name` and `matNr`), `next`
/// and `prev` from `head` along `next` and, when `doubly`, from `tail` along `prev`. Each walk
/// takes at most `maxSteps` elements and stops early when it comes back to an element it has
/// passed, so a corrupted chain cannot hang it.
template <typename Elem>
class ChainWalker {
public:
    ChainWalker(bool doubly, int maxSteps) {
        chain.doubly = doubly;
        chain.maxSteps = maxSteps;
    }

    Chain walk(const Elem* head, const Elem* tail) {
        chain.forward = follow(head, &Elem::next, &Chain::Box::byNext);
        if (chain.doubly) {
            chain.backward = follow(tail, &Elem::prev, &Chain::Box::byPrev);
        }
        chain.head = idOf(head);
        chain.tail = idOf(tail);
        resolveLinks();
        return chain;
    }

private:
    using LinkMember = Elem* Elem::*;

    Chain::Walk follow(const Elem* start, LinkMember link, bool Chain::Box::*foundBy) {
        Chain::Walk walk;
        std::set<int> passed;
        for (const Elem* elem = start; elem != nullptr; elem = elem->*link) {
            if (static_cast<int>(walk.order.size()) == chain.maxSteps) {
                walk.end = Chain::End::Cut;
                break;
            }
            const int id = visit(elem);
            if (!passed.insert(id).second) {
                walk.end = Chain::End::Cycle;
                break;
            }
            chain.boxAt(id).*foundBy = true;
            walk.order.push_back(id);
        }
        return walk;
    }

    int visit(const Elem* elem) {
        const auto found = ids.find(elem);
        if (found != ids.end()) {
            return found->second;
        }
        Chain::Box box;
        box.name = elem->data.name;
        box.matNr = elem->data.matNr;
        box.read = true;
        return add(elem, box, elem->next, elem->prev);
    }

    int add(const Elem* elem, const Chain::Box& box, const Elem* next, const Elem* prev) {
        const int id = static_cast<int>(chain.boxes.size());
        ids.emplace(elem, id);
        chain.boxes.push_back(box);
        links.push_back({next, prev});
        return id;
    }

    /// The id of an element a link points at; a target no walk reached gets an unread box.
    int idOf(const Elem* elem) {
        if (elem == nullptr) {
            return Chain::null;
        }
        const auto found = ids.find(elem);
        return found != ids.end() ? found->second : add(elem, Chain::Box {}, nullptr, nullptr);
    }

    void resolveLinks() {
        // Unread boxes added while resolving have no links of their own to resolve.
        const std::size_t readBoxes = chain.boxes.size();
        for (std::size_t id = 0; id < readBoxes; ++id) {
            if (!chain.boxes[id].read) {
                continue;
            }
            const Elem* next = links[id].first;
            const Elem* prev = links[id].second;
            chain.boxes[id].next = idOf(next);
            chain.boxes[id].prev = chain.doubly ? idOf(prev) : Chain::null;
        }
    }

    Chain chain;
    std::map<const Elem*, int> ids;
    std::vector<std::pair<const Elem*, const Elem*>> links;
};

/// `head` and `tail` of a linked container walked as a chain; see ChainWalker.
template <typename Elem>
Chain walkChain(const Elem* head, const Elem* tail, bool doubly, int maxSteps = 64) {
    return ChainWalker<Elem>(doubly, maxSteps).walk(head, tail);
}

struct Captions;

/// What is wrong with the chain, one sentence each in the language of `words`; empty for a
/// sound chain. Names are cut as shownName cuts them.
std::vector<std::string> chainFaults(const Chain& chain, const Captions& words);

/// Whether a link of box `from` (its `next` when `isNext`, else its `prev`) agrees with the
/// rest: the link back from its target, or head and tail for a null link.
bool linkAgrees(const Chain& chain, int from, bool isNext);

/// The chain as a Graphviz graph named `name`, titled `title`: one box per element with its
/// name (cut by shownName) and number, its links as arrows, null links to a small "null",
/// head and tail as pointers, and the faults in red beneath, in the language of `words`.
std::string chainDot(const Chain& chain, const std::string& name, const std::string& title,
                     const Captions& words);

#endif // CHAIN_H_
