#ifndef CONTRAST_H_
#define CONTRAST_H_

// The contrast of the texts in a drawing: each text with the colour it is written in and the
// colour behind it, measured as WCAG measures it. Text needs at least 4.5:1.

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace contrast {

/// The relative luminance of "#rrggbb" or of a colour name the drawings use.
inline double luminance(std::string colour) {
    if (colour == "black") {
        colour = "#000000";
    } else if (colour == "white") {
        colour = "#ffffff";
    } else if (colour == "gray40") {
        colour = "#666666";
    }
    EXPECT_TRUE(colour.size() == 7 && colour[0] == '#' &&
                colour.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
        << colour;
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        const double c =
            std::stoi(colour.substr(1 + 2 * static_cast<std::size_t>(k), 2), nullptr, 16) / 255.0;
        sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

inline double contrast(const std::string& text, const std::string& background) {
    const double a = luminance(text) + 0.05;
    const double b = luminance(background) + 0.05;
    return a > b ? a / b : b / a;
}

/// The value of `attribute="..."` in `text`, or `otherwise`.
inline std::string quoted(const std::string& text, const std::string& attribute,
                          const std::string& otherwise) {
    const std::size_t at = text.find(attribute + "=\"");
    if (at == std::string::npos) {
        return otherwise;
    }
    const std::size_t begin = at + attribute.size() + 2;
    return text.substr(begin, text.find('"', begin) - begin);
}

/// Each text of `dot` with the colour it is written in and the colour behind it: the cells of
/// HTML-like labels (their bgcolor, else white), their <font color> or black, and the plain
/// labels of nodes and edges in their fontcolor or black, on white. DOT writes one statement
/// a line.
inline std::vector<std::pair<std::string, std::string>> textColours(const std::string& dot) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(dot);
    for (std::string line; std::getline(lines, line);) {
        for (std::size_t cell = line.find("<td"); cell != std::string::npos;
             cell = line.find("<td", cell + 1)) {
            const std::size_t open = line.find('>', cell);
            const std::size_t close = line.find("</td>", open);
            const std::string background =
                quoted(line.substr(cell, open - cell), "bgcolor", "white");
            const std::string body = line.substr(open + 1, close - open - 1);
            if (!body.empty()) {
                pairs.emplace_back(quoted(body, "<font color", "black"), background);
            }
        }
        const std::string label = quoted(line, "label", "");
        const std::size_t colour = line.find("fontcolor=");
        if (!label.empty()) {
            pairs.emplace_back(
                colour == std::string::npos
                    ? "black"
                    : line.substr(colour + 10, line.find_first_of(",]", colour) - colour - 10),
                "white");
        }
    }
    return pairs;
}

/// Fails the test for every text of `dot` below 4.5:1 against what lies behind it.
inline void expectLegible(const std::string& dot) {
    const auto pairs = textColours(dot);
    ASSERT_FALSE(pairs.empty()) << dot;
    for (const auto& [text, background] : pairs) {
        EXPECT_GE(contrast(text, background), 4.5) << text << " on " << background << " in\n"
                                                   << dot;
    }
}

} // namespace contrast

#endif // CONTRAST_H_
