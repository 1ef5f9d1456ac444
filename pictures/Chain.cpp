#include "Chain.h"

#include "Captions.h"
#include "Dot.h"

#include <algorithm>
#include <sstream>

namespace {

const char* const nextColour = "#1f5fbf";
const char* const prevColour = "#c05000";
const char* const faultColour = "#d00000";

std::string describe(const Chain& chain, int id, const Captions& words) {
    if (id == Chain::null) {
        return "null";
    }
    const Chain::Box& box = chain.boxAt(id);
    if (!box.read) {
        return words.unreached;
    }
    return recordEntry(shownName(box.name), box.matNr);
}

// Callers pass !isNext to read the opposite link, which lets one piece of code check both
// directions.
int linkOf(const Chain::Box& box, bool isNext) {
    return isNext ? box.next : box.prev;
}

// Reports at most one fault for the walk as a whole. A walk that ended in a cycle or was cut has
// no last element to hold against head or tail, so those cases return before that comparison.
void walkFaults(const Chain& chain, const Chain::Walk& walk, bool isNext, const Captions& words,
                std::vector<std::string>& faults) {
    const std::string name = isNext ? words.nextWalk : words.prevWalk;
    const int goal = isNext ? chain.tail : chain.head;
    switch (walk.end) {
    case Chain::End::Cycle:
        faults.push_back(
            fill(words.walkCycle,
                 {name, describe(chain, linkOf(chain.boxAt(walk.order.back()), isNext), words)}));
        return;
    case Chain::End::Cut:
        faults.push_back(fill(words.walkCut, {name, std::to_string(walk.order.size())}));
        return;
    case Chain::End::Null:
        break;
    }
    // An empty walk counts as ending at null, so an empty list, whose goal is null too, yields no
    // fault. If the next walk visits 0, 1, 2 while tail is 1, last is 2 and the mismatch is
    // reported.
    const int last = walk.order.empty() ? Chain::null : walk.order.back();
    if (last != goal) {
        faults.push_back(
            fill(words.walkEnds, {name, describe(chain, last, words), isNext ? "tail" : "head",
                                  describe(chain, goal, words)}));
    }
}

// Expects a link that linkAgrees has rejected and only picks the sentence for it. In a singly
// linked chain a link to a read element always agrees, so the last sentence arises only in doubly
// linked ones.
std::string linkFault(const Chain& chain, int from, bool isNext, const Captions& words) {
    const std::string box = describe(chain, from, words);
    const char* link = isNext ? ".next" : ".prev";
    const int target = linkOf(chain.boxAt(from), isNext);
    if (target == Chain::null) {
        return fill(words.linkNull, {box, link, isNext ? "tail" : "head"});
    }
    const Chain::Box& other = chain.boxAt(target);
    if (!other.read) {
        return fill(words.linkUnreached, {box, link});
    }
    return fill(words.linkDisagrees,
                {box, link, describe(chain, target, words), isNext ? "prev" : "next",
                 describe(chain, linkOf(other, !isNext), words)});
}

/// Whether this link closes the cycle on which a walk stopped.
bool closesCycle(const Chain& chain, int from, bool isNext) {
    const Chain::Walk& walk = isNext ? chain.forward : chain.backward;
    return walk.end == Chain::End::Cycle && walk.order.back() == from;
}

/// Whether a walk was cut by its step bound at this link.
bool cutsWalk(const Chain& chain, int from, bool isNext) {
    const Chain::Walk& walk = isNext ? chain.forward : chain.backward;
    return walk.end == Chain::End::Cut && walk.order.back() == from;
}

/// The left-to-right order of the boxes: the next walk's, with what only the prev walk found
/// slotted in left of the element it was reached from, and unreached targets last.
std::vector<int> columnOrder(const Chain& chain) {
    // With a next walk of 0, 1, 3 and a prev walk of 3, 2, 1, 0, element 2 is missing here. It was
    // reached from 3, so it is inserted before 3, giving 0, 1, 2, 3.
    std::vector<int> order = chain.forward.order;
    const auto placed = [&](int id) { return std::find(order.begin(), order.end(), id); };
    int cameFrom = Chain::null;
    for (int id : chain.backward.order) {
        if (placed(id) == order.end()) {
            // A first element that is missing has no neighbour yet and goes to the end. Later ones
            // always find cameFrom, as it was already placed or has just been inserted.
            const auto right = cameFrom == Chain::null ? order.end() : placed(cameFrom);
            order.insert(right, id);
        }
        cameFrom = id;
    }
    for (int id = 0; id < static_cast<int>(chain.boxes.size()); ++id) {
        if (placed(id) == order.end()) {
            order.push_back(id);
        }
    }
    return order;
}

// Ids count from 0 and node names from e1. The leading "e" matters: place uses it to tell a box
// from a null node.
std::string nodeName(int id) {
    return "e" + std::to_string(id + 1);
}

/// One column of the picture: a pointer label above (or nothing) and a node below, with any
/// null node that does not fit at either end stacked under it.
struct Column {
    // Empty when neither head nor tail points here; place still writes a blank label node to keep
    // the row complete.
    std::string pointer;
    std::string node;
    std::vector<std::string> extras;
};

class ChainDot {
public:
    ChainDot(const Chain& walked, const std::string& name, const std::string& title,
             const Captions& captions)
        : chain(walked), words(captions) {
        out << "digraph " << name << " {\n"
            << dotDefaults() << "  graph [rankdir=LR, nodesep=0.25, ranksep=0.7];\n"
            << dotTitle(title, chainFaults(chain, words), faultColour);
    }

    // Meant for one call per object, since it appends to the stream the constructor began. Nodes
    // are written before links, so that each edge meets a node that already has its shape and
    // label.
    std::string text() {
        boxes();
        columns();
        links();
        out << "}\n";
        return out.str();
    }

private:
    void boxes() {
        for (int id = 0; id < static_cast<int>(chain.boxes.size()); ++id) {
            out << "  " << nodeName(id) << " [" << boxLabel(chain.boxAt(id)) << "];\n";
        }
    }

    std::string boxLabel(const Chain::Box& box) const {
        if (!box.read) {
            return std::string("shape=box, style=dashed, color=gray40, fontcolor=gray40, ") +
                   "label=\"" + words.notWalked + "\"";
        }
        // Found by one walk only: the data cell says so by its colour.
        const bool bothWays = !chain.doubly || (box.byNext && box.byPrev);
        // The ports p, d and n are where the edges attach. A singly linked box has no p cell,
        // which is why link aims at d in that case.
        std::string row;
        if (chain.doubly) {
            row += R"(<td port="p" bgcolor="#eeeeee">prev</td>)";
        }
        // The name is escaped because it stands inside an HTML-like label, where a bare "<" or "&"
        // would be read as markup.
        row += std::string(R"(<td port="d" bgcolor=")") + (bothWays ? "#fff7d6" : "#ffd6d6") +
               "\">" + htmlEscaped(shownName(box.name)) + "<br/>" + std::to_string(box.matNr) +
               "</td>";
        row += R"(<td port="n" bgcolor="#eeeeee">next</td>)";
        return "shape=plain, label=<<table border=\"0\" cellborder=\"1\" cellspacing=\"0\" "
               "cellpadding=\"4\"><tr>" +
               row + "</tr></table>>";
    }

    std::string nullNode(const std::string& name) {
        out << "  " << name << " [shape=plaintext, fontcolor=gray40, label=\"null\"];\n";
        return name;
    }

    // Collects the columns from left to right, then hands them to place. An intact doubly linked
    // list of two gives four: a null, e1 under "head", e2 under "tail" and another null. Null
    // nodes are written to the stream as they are met, before any column refers to them.
    void columns() {
        const std::vector<int> order = columnOrder(chain);
        std::vector<Column> cols;
        if (chain.head == Chain::null) {
            cols.push_back({"head", nullNode("null_head"), {}});
        }
        for (int id : order) {
            Column col {pointerLabel(id), nodeName(id), {}};
            const Chain::Box& box = chain.boxAt(id);
            if (box.read && chain.doubly && box.prev == Chain::null) {
                const std::string null = nullNode(nodeName(id) + "_prev_null");
                // Only the leftmost box can have its prev null as a column to its left, and that
                // column must be added before the box's own. Further in, it would part two
                // neighbours, so it is stacked below.
                if (id == order.front()) {
                    cols.push_back({"", null, {}});
                } else {
                    col.extras.push_back(null);
                }
            }
            cols.push_back(col);
            if (box.read && box.next == Chain::null) {
                const std::string null = nullNode(nodeName(id) + "_next_null");
                if (id == order.back()) {
                    cols.push_back({"", null, {}});
                } else {
                    // The last column is still the box's own here, so the null lands under the
                    // right element.
                    cols.back().extras.push_back(null);
                }
            }
        }
        if (chain.tail == Chain::null) {
            cols.push_back({"tail", nullNode("null_tail"), {}});
        }
        place(cols);
    }

    std::string pointerLabel(int id) const {
        if (id == chain.head && id == chain.tail) {
            return "head, tail";
        }
        return id == chain.head ? "head" : id == chain.tail ? "tail" : "";
    }

    /// Pointer labels in one row, nodes in the row beneath, each column in a rank of its own.
    void place(const std::vector<Column>& cols) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const Column& col = cols[k];
            const std::string ptr = "ptr" + std::to_string(k + 1);
            out << "  " << ptr << " [shape=plaintext, label=\"" << col.pointer << "\"];\n";
            out << "  {rank=same; " << ptr << "; " << col.node;
            for (const std::string& extra : col.extras) {
                out << "; " << extra;
            }
            out << "}\n";
            if (col.pointer.empty()) {
                out << "  " << ptr << " -> " << col.node << " [style=invis];\n";
            } else {
                // Only a box has the d port; null_head and null_tail do not. Null nodes named
                // after a box also begin with "e", but their columns have no pointer label and
                // never get here.
                const bool box = col.node.front() == 'e';
                out << "  " << ptr << " -> " << col.node << (box ? ":d:n" : "") << " [id=\""
                    << (col.pointer == "head, tail" ? "head_tail" : col.pointer) << "\"];\n";
            }
            if (k > 0) {
                out << "  ptr" << k << " -> " << ptr << " [style=invis];\n";
                out << "  " << cols[k - 1].node << " -> " << col.node
                    << " [style=invis, weight=10];\n";
            }
        }
    }

    void links() {
        for (int id = 0; id < static_cast<int>(chain.boxes.size()); ++id) {
            if (!chain.boxAt(id).read) {
                continue;
            }
            link(id, true);
            if (chain.doubly) {
                link(id, false);
            }
        }
    }

    // Draws one link of a box that was read. The null names built here must match those made in
    // columns, or Graphviz would add a stray default node.
    void link(int from, bool isNext) {
        const int target = linkOf(chain.boxAt(from), isNext);
        const bool cut = cutsWalk(chain, from, isNext);
        // A cut link keeps its normal colour and is dashed instead, as the walk merely stopped
        // there. A link that closes a cycle is marked even if it agrees: in a singly linked 0, 1,
        // 2 with 2 pointing back to 1, linkAgrees accepts that link and closesCycle catches it.
        const bool sound =
            cut || (linkAgrees(chain, from, isNext) && !closesCycle(chain, from, isNext));
        const std::string name = nodeName(from);
        out << "  " << name << (isNext ? ":n:c -> " : ":p:c -> ");
        if (target == Chain::null) {
            out << name << (isNext ? "_next_null" : "_prev_null");
        } else if (!chain.boxAt(target).read) {
            // A box that was not read is a plain node without cells, so the edge names no port.
            out << nodeName(target);
        } else if (isNext) {
            // Next links arrive at the target's upper left and prev links at its lower right,
            // which keeps the two arrows between neighbours apart.
            out << nodeName(target) << (chain.doubly ? ":p:nw" : ":d:w");
        } else {
            out << nodeName(target) << ":n:se";
        }
        out << " [id=\"" << name << (isNext ? "_next" : "_prev") << "\", color=\""
            << (sound ? (isNext ? nextColour : prevColour) : faultColour) << "\""
            << (sound ? "" : ", penwidth=2")
            << (cut ? std::string(", style=dashed, label=\"") + words.cutLink + "\"" : "")
            << ", tailclip=false, constraint=false];\n";
    }

    // Held by reference, so the chain and the captions must outlive this object.
    const Chain& chain;
    const Captions& words;
    std::ostringstream out;
};

} // namespace

// Expects a box that was read. A null next is right only at tail and a null prev only at head; in
// a doubly linked chain the target must also point back. If a.next is b but b.prev is c, the link
// from a does not agree.
bool linkAgrees(const Chain& chain, int from, bool isNext) {
    const int target = linkOf(chain.boxAt(from), isNext);
    if (target == Chain::null) {
        return from == (isNext ? chain.tail : chain.head);
    }
    const Chain::Box& other = chain.boxAt(target);
    if (!other.read) {
        return false;
    }
    return !chain.doubly || linkOf(other, !isNext) == from;
}

std::vector<std::string> chainFaults(const Chain& chain, const Captions& words) {
    std::vector<std::string> faults;
    // Exactly one of the two being null is a fault; both null is a proper empty list.
    if ((chain.head == Chain::null) != (chain.tail == Chain::null)) {
        faults.emplace_back(chain.head == Chain::null ? words.headNull : words.tailNull);
    }
    walkFaults(chain, chain.forward, true, words, faults);
    if (chain.doubly) {
        walkFaults(chain, chain.backward, false, words, faults);
    }
    for (int id = 0; id < static_cast<int>(chain.boxes.size()); ++id) {
        if (!chain.boxAt(id).read) {
            continue;
        }
        for (bool isNext : {true, false}) {
            // Links that close a cycle or were cut are left out because walkFaults has already
            // reported them.
            if ((isNext || chain.doubly) && !linkAgrees(chain, id, isNext) &&
                !closesCycle(chain, id, isNext) && !cutsWalk(chain, id, isNext)) {
                faults.push_back(linkFault(chain, id, isNext, words));
            }
        }
    }
    return faults;
}

std::string chainDot(const Chain& chain, const std::string& name, const std::string& title,
                     const Captions& words) {
    // The temporary lives until text has returned its string by value, so its references stay
    // valid throughout.
    return ChainDot(chain, name, title, words).text();
}
