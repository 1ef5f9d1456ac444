#ifndef DOT_H_
#define DOT_H_

#include <string>

/// `text` made safe for a Graphviz HTML-like label: &, <, > and " spelled as entities.
std::string htmlEscaped(const std::string& text);

/// The graph, node and edge defaults every picture shares: one font, so that the layout does
/// not depend on which fonts a machine happens to resolve a generic name to.
std::string dotDefaults();

/// A graph label: `title` in bold and beneath it each of `lines` in `colour`.
template <typename Lines>
std::string dotTitle(const std::string& title, const Lines& lines, const char* colour) {
    std::string label = R"(<table border="0" cellspacing="0" cellpadding="2"><tr><td><b>)" +
                        htmlEscaped(title) + "</b></td></tr>";
    for (const std::string& line : lines) {
        label += "<tr><td><font color=\"" + std::string(colour) + "\">" + htmlEscaped(line) +
                 "</font></td></tr>";
    }
    return "  label=<" + label + "</table>>;\n";
}

#endif // DOT_H_
