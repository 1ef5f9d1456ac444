#include "SortDot.h"

#include "Dot.h"

#include <sstream>
#include <vector>

namespace {

const char* const inRange = "#fff7d6";
const char* const pivotBefore = "#ffc98a";
const char* const pivotAfter = "#b9e8b9";

int key(const SortRun& run, int id) {
    return run.record(id).getMatNr();
}

std::string slotName(int slot, int top) {
    return "slot " + std::to_string(slot) + (slot == top ? " (top)" : "");
}

/// How a slot is shown: its background colour ("" for none) and whether it is greyed out.
struct Shade {
    std::string colour;
    bool grey {false};
};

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
    return td + (shade.grey ? "<font color=\"#9a9a9a\">" + body + "</font>" : body) + "</td>";
}

/// A column of slots, top first. `shadeOf` gives each slot's look; `extra` an optional
/// third cell (the pop order); `recordFirst` puts the record left of the slot number.
template <typename ShadeOf, typename Extra>
std::string slotTable(const SortRun& run, const std::vector<int>& ids, const std::string& heading,
                      ShadeOf shadeOf, Extra extra, bool recordFirst) {
    const int top = static_cast<int>(ids.size()) - 1;
    std::string rows =
        R"(<tr><td colspan="3" border="0"><b>)" + htmlEscaped(heading) + "</b></td></tr>";
    for (int slot = top; slot >= 0; --slot) {
        const Shade shade = shadeOf(slot);
        const std::string number = cell(slotName(slot, top), Shade {"", shade.grey}, "");
        const std::string record = cell(recordLine(run, ids[static_cast<std::size_t>(slot)]), shade,
                                        "s" + std::to_string(slot));
        rows += "<tr>" + (recordFirst ? record + number : number + record) + extra(slot) + "</tr>";
    }
    return "shape=plain, label=<<table border=\"0\" cellborder=\"1\" cellspacing=\"0\" "
           "cellpadding=\"4\">" +
           rows + "</table>>";
}

std::string header(const std::string& name) {
    return "digraph " + name + " {\n" + dotDefaults() +
           "  graph [rankdir=LR, ranksep=1.2, nodesep=0.3];\n";
}

std::string noExtra(int) {
    return "";
}

std::string exchangeWords(const SortStep& step) {
    std::string words;
    for (std::size_t k = 0; k + 1 < step.exchanges.size(); ++k) {
        words += (words.empty() ? "" : ", then ") + std::to_string(step.exchanges[k].first) +
                 " and " + std::to_string(step.exchanges[k].second);
    }
    return words.empty() ? "the scans exchange nothing" : "the scans exchange slots " + words;
}

std::string pivotWords(const SortStep& step) {
    const std::pair<int, int> last = step.exchanges.back();
    if (last.first == last.second) {
        return "the pivot stays in slot " + std::to_string(last.first);
    }
    return "the pivot goes from slot " + std::to_string(last.first) + " to slot " +
           std::to_string(last.second);
}

std::string slotsWords(int first, int last) {
    return first == last ? "slot " + std::to_string(first)
                         : "slots " + std::to_string(first) + " to " + std::to_string(last);
}

std::string partWords(const SortRun& run, const SortStep& step, int pivotSlot) {
    const std::string k = std::to_string(key(run, step.pivot));
    std::vector<std::string> parts;
    if (pivotSlot > step.start) {
        parts.push_back(slotsWords(step.start, pivotSlot - 1) + " below it: keys ≥ " + k);
    }
    if (pivotSlot < step.ende) {
        parts.push_back(slotsWords(pivotSlot + 1, step.ende) + " above it: keys ≤ " + k);
    }
    if (parts.empty()) {
        return "nothing is left on either side of the pivot";
    }
    return parts.size() == 1 ? parts[0] : parts[0] + "; " + parts[1];
}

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
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line;
}

std::string filledDot(const SortRun& run, const std::string& name) {
    std::ostringstream out;
    out << header(name)
        << dotTitle("after the eight pushes: stud1 in slot 0, stud8 on top",
                    std::vector<std::string> {}, "black")
        << "  slots ["
        << slotTable(
               run, run.filled, "slots", [](int) { return Shade {}; }, noExtra, false)
        << "];\n}\n";
    return out.str();
}

std::string stepDot(const SortRun& run, std::size_t k, const std::string& name) {
    const SortStep& step = run.steps[k];
    const int pivotSlot = slotOf(step.after, step.pivot);
    const auto shadeBefore = [&](int slot) {
        if (slot < step.start || slot > step.ende) {
            return Shade {"", true};
        }
        return Shade {slot == step.ende ? pivotBefore : inRange, false};
    };
    const auto shadeAfter = [&](int slot) {
        if (slot < step.start || slot > step.ende) {
            return Shade {"", true};
        }
        return Shade {slot == pivotSlot ? pivotAfter : inRange, false};
    };
    const std::string title = "step " + std::to_string(k + 1) + ": sort(" +
                              std::to_string(step.start) + ", " + std::to_string(step.ende) +
                              "), pivot " + recordLine(run, step.pivot);
    const std::vector<std::string> lines {exchangeWords(step), pivotWords(step),
                                          partWords(run, step, pivotSlot)};
    std::ostringstream out;
    out << header(name) << dotTitle(title, lines, "#333333") << "  before ["
        << slotTable(run, step.before, "before the step", shadeBefore, noExtra, false) << "];\n"
        << "  after [" << slotTable(run, step.after, "after the step", shadeAfter, noExtra, true)
        << "];\n";
    for (int slot = 0; slot < static_cast<int>(step.before.size()); ++slot) {
        const int id = step.before[static_cast<std::size_t>(slot)];
        const int to = slotOf(step.after, id);
        if (to != slot) {
            out << "  before:s" << slot << ":e -> after:s" << to << ":w [id=\"move_" << slot
                << "\", color=\"" << (id == step.pivot ? "#d07000" : "#1f5fbf") << "\"];\n";
        }
    }
    // Keeps the two columns side by side when no record moves.
    out << "  before -> after [style=invis];\n}\n";
    return out.str();
}

std::string sortedDot(const SortRun& run, const std::string& name) {
    const int top = static_cast<int>(run.sorted.size()) - 1;
    const auto popOrder = [top](int slot) {
        return "<td align=\"left\">pop " + std::to_string(top - slot + 1) + "</td>";
    };
    std::ostringstream out;
    out << header(name)
        << dotTitle("after sort(0, -1)",
                    std::vector<std::string> {"pop takes the top slot first:",
                                              "the numbers come out ascending"},
                    "#333333")
        << "  slots ["
        << slotTable(
               run, run.sorted, "slots", [](int) { return Shade {}; }, popOrder, false)
        << "];\n}\n";
    return out.str();
}
