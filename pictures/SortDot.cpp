/*
 * Draws a recorded sort run as Graphviz graphs: the filled slots, one graph per partition step,
 * and the sorted slots. The three drawings share header, dotTitle and slotTable, and differ in the
 * shades, extra cells and column order they pass in. A step shows its slots before and after as
 * two tables joined by arrows, with three sentences above them made from the recorded exchanges
 * and the slot where the pivot ended. Slots are lists of record ids, and the record itself is
 * looked up in the run when its text or number is needed.
 */
#include "SortDot.h"

#include "Captions.h"
#include "Dot.h"

#include <sstream>
#include <vector>

namespace {

const char* const inRange = "#fff7d6";
const char* const pivotBefore = "#ffc98a";
const char* const pivotAfter = "#b9e8b9";
// Out of the range, yet legible: 4.95:1 on white, above the 4.5:1 that text needs.
const char* const outOfRange = "#707070";

int key(const SortRun& run, int id) {
    return run.record(id).getMatNr();
}

// With top 4, slot 4 gets its name wrapped in the wording for the top, and slot 3 the plain name.
std::string slotName(int slot, int top, const Captions& words) {
    const std::string name = fill(words.slot, {std::to_string(slot)});
    return slot == top ? fill(words.top, {name}) : name;
}

/// How a slot is shown: its background colour ("" for none) and whether it is greyed out.
struct Shade {
    // Written into the bgcolor attribute as it stands, without escaping.
    std::string colour;
    bool grey {false};
};

// Only text is escaped; port goes into the markup unchanged, and an empty one leaves the attribute
// out.
std::string cell(const std::string& text, const Shade& shade, const std::string& port) {
    std::string td = "<td";
    if (!port.empty()) {
        td += " port=\"" + port + "\"";
    }
    if (!shade.colour.empty()) {
        td += " bgcolor=\"" + shade.colour + "\"";
    }
    td += " align=\"left\">";
    const std::string body = htmlEscaped(text);
    return td +
           (shade.grey ? "<font color=\"" + std::string(outOfRange) + "\">" + body + "</font>"
                       : body) +
           "</td>";
}

/// A column of slots, top first. `shadeOf` gives each slot's look; `extra` an optional
/// third cell (the pop order); `recordFirst` puts the record left of the slot number.
template <typename ShadeOf, typename Extra>
std::string slotTable(const SortRun& run, const std::vector<int>& ids, const std::string& heading,
                      ShadeOf shadeOf, Extra extra, bool recordFirst, const Captions& words) {
    // For an empty list top is -1, the loop does not run and just the heading row remains. The
    // signed type also lets the loop count down past 0 and stop.
    const int top = static_cast<int>(ids.size()) - 1;
    std::string rows =
        R"(<tr><td colspan="3" border="0"><b>)" + htmlEscaped(heading) + "</b></td></tr>";
    for (int slot = top; slot >= 0; --slot) {
        const Shade shade = shadeOf(slot);
        // The number cell takes over the grey but not the background, so the colour marks the
        // record alone.
        const std::string number = cell(slotName(slot, top, words), Shade {"", shade.grey}, "");
        // The port name, s and the slot number, is what the arrows in stepDot attach to; the two
        // must change together.
        const std::string record = cell(recordLine(run, ids[static_cast<std::size_t>(slot)]), shade,
                                        "s" + std::to_string(slot));
        // extra has to return a complete cell or nothing, as its text goes straight into the row.
        rows += "<tr>" + (recordFirst ? record + number : number + record) + extra(slot) + "</tr>";
    }
    // The result is a node's attribute list without its brackets, which the caller adds. With
    // shape=plain the node has the size of its table.
    return "shape=plain, label=<<table border=\"0\" cellborder=\"1\" cellspacing=\"0\" "
           "cellpadding=\"4\">" +
           rows + "</table>>";
}

// Leaves the graph open, so each caller writes the closing brace. name is put in unquoted and must
// therefore be a valid DOT identifier. With rankdir=LR, an edge from before to after sets the two
// tables side by side.
std::string header(const std::string& name) {
    return "digraph " + name + " {\n" + dotDefaults() +
           "  graph [rankdir=LR, ranksep=1.2, nodesep=0.3];\n";
}

std::string noExtra(int) {
    return "";
}

std::string exchangeWords(const SortStep& step, const Captions& words) {
    std::string pairs;
    // The last exchange is left out because pivotWords reports it: of (0,3), (1,2), (2,4) only the
    // first two are named here. Adding 1 to k, rather than subtracting 1 from the size, keeps an
    // empty list from wrapping around.
    for (std::size_t k = 0; k + 1 < step.exchanges.size(); ++k) {
        pairs += (pairs.empty() ? "" : words.exchangeThen) +
                 fill(words.exchangePair, {std::to_string(step.exchanges[k].first),
                                           std::to_string(step.exchanges[k].second)});
    }
    return pairs.empty() ? words.scansNothing : fill(words.scansExchange, {pairs});
}

std::string pivotWords(const SortStep& step, const Captions& words) {
    // The last exchange is the one that puts the pivot in place, and equal slots mean it stayed.
    // exchanges must not be empty, as back() has no defined result then.
    const std::pair<int, int> last = step.exchanges.back();
    if (last.first == last.second) {
        return fill(words.pivotStays, {std::to_string(last.first)});
    }
    return fill(words.pivotMoves, {std::to_string(last.first), std::to_string(last.second)});
}

std::string slotsWords(int first, int last, const Captions& words) {
    return first == last ? fill(words.slot, {std::to_string(first)})
                         : fill(words.slotRange, {std::to_string(first), std::to_string(last)});
}

// Describes what lies on either side of the pivot. For start 0 and ende 4, a pivot in slot 2 gives
// slots 0 to 1 below and 3 to 4 above; in slot 0 only 1 to 4 above. A range of one slot leaves no
// part at all.
std::string partWords(const SortRun& run, const SortStep& step, int pivotSlot,
                      const Captions& words) {
    const std::string k = std::to_string(key(run, step.pivot));
    std::vector<std::string> parts;
    if (pivotSlot > step.start) {
        parts.push_back(fill(words.below, {slotsWords(step.start, pivotSlot - 1, words), k}));
    }
    if (pivotSlot < step.ende) {
        parts.push_back(fill(words.above, {slotsWords(pivotSlot + 1, step.ende, words), k}));
    }
    if (parts.empty()) {
        return words.nothingLeft;
    }
    // Both sides are filled in with the lower part first, the order in which they were pushed.
    return parts.size() == 1 ? parts[0] : fill(words.bothSides, parts);
}

// Compares ids and not matNr, so records with the same number are told apart by their ids. An id
// that is not in the list gives -1.
int slotOf(const std::vector<int>& ids, int id) {
    for (std::size_t slot = 0; slot < ids.size(); ++slot) {
        if (ids[slot] == id) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

} // namespace

std::string recordLine(const SortRun& run, int id) {
    Student stud = run.record(id);
    std::ostringstream out;
    out << stud;
    std::string line = out.str();
    // Removes a single line end, which would otherwise get into the table cell or title. The test
    // for empty has to come first, since back() needs a character.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

std::string stepTitle(const SortRun& run, std::size_t k, const Captions& words) {
    // k counts from 0 and is not checked against steps, while the title counts from 1: k = 0 is
    // shown as step 1.
    const SortStep& step = run.steps[k];
    return fill(words.stepTitle, {std::to_string(k + 1), std::to_string(step.start),
                                  std::to_string(step.ende), recordLine(run, step.pivot)});
}

std::string filledDot(const SortRun& run, const std::string& name, const Captions& words) {
    std::ostringstream out;
    // There are no lines beneath this title, so the colour passed here does not appear.
    out << header(name) << dotTitle(words.filledTitle, std::vector<std::string> {}, "black")
        << "  slots ["
        << slotTable(
               run, run.filled, words.slotsHeading, [](int) { return Shade {}; }, noExtra, false,
               words)
        << "];\n}\n";
    return out.str();
}

std::string stepDot(const SortRun& run, std::size_t k, const std::string& name,
                    const Captions& words) {
    const SortStep& step = run.steps[k];
    // Where the pivot ended is not recorded as such but found by its id in the slots after the
    // step.
    const int pivotSlot = slotOf(step.after, step.pivot);
    const auto shadeBefore = [&](int slot) {
        if (slot < step.start || slot > step.ende) {
            return Shade {"", true};
        }
        // Before the step the pivot is marked in slot ende; shadeAfter marks it in pivotSlot, so
        // the same record stands out in both tables.
        return Shade {slot == step.ende ? pivotBefore : inRange, false};
    };
    const auto shadeAfter = [&](int slot) {
        if (slot < step.start || slot > step.ende) {
            return Shade {"", true};
        }
        return Shade {slot == pivotSlot ? pivotAfter : inRange, false};
    };
    const std::vector<std::string> lines {exchangeWords(step, words), pivotWords(step, words),
                                          partWords(run, step, pivotSlot, words)};
    std::ostringstream out;
    out << header(name) << dotTitle(stepTitle(run, k, words), lines, "#333333") << "  before ["
        << slotTable(run, step.before, words.beforeHeading, shadeBefore, noExtra, false, words)
        << "];\n"
        << "  after ["
        << slotTable(run, step.after, words.afterHeading, shadeAfter, noExtra, true, words)
        << "];\n";
    // Goes through all slots, not only the range, and draws an arrow for each record that moved.
    // With ids 5, 7, 9 before and 5, 9, 7 after, slot 0 gets none, and arrows run from s1 to s2
    // and from s2 to s1. Each id in before must also be in after, or the target would be slot -1.
    for (int slot = 0; slot < static_cast<int>(step.before.size()); ++slot) {
        const int id = step.before[static_cast<std::size_t>(slot)];
        const int to = slotOf(step.after, id);
        if (to != slot) {
            // The edge id is built from the starting slot, which makes it unique within the graph.
            // The pivot's arrow has a colour of its own.
            out << "  before:s" << slot << ":e -> after:s" << to << ":w [id=\"move_" << slot
                << "\", color=\"" << (id == step.pivot ? "#d07000" : "#1f5fbf") << "\"];\n";
        }
    }
    // Keeps the two columns side by side when no record moves.
    out << "  before -> after [style=invis];\n}\n";
    return out.str();
}

std::string sortedDot(const SortRun& run, const std::string& name, const Captions& words) {
    const int top = static_cast<int>(run.sorted.size()) - 1;
    const auto popOrder = [top, &words](int slot) {
        // The top slot is popped first: with top 4, slot 4 gets 1 and slot 0 gets 5.
        return "<td align=\"left\">" + fill(words.popOrder, {std::to_string(top - slot + 1)}) +
               "</td>";
    };
    std::ostringstream out;
    out << header(name)
        << dotTitle(words.sortedTitle, std::vector<std::string> {words.popFirst, words.ascending},
                    "#333333")
        << "  slots ["
        << slotTable(
               run, run.sorted, words.slotsHeading, [](int) { return Shade {}; }, popOrder, false,
               words)
        << "];\n}\n";
    return out.str();
}
