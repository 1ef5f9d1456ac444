/*
 * Supplies the text pieces that the drawings share. Escaping is a single pass over the input, so
 * the ampersand of an entity just written is not escaped again, while one already in the text is.
 */
#include "Dot.h"

std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string dotDefaults() {
    return "  graph [fontname=\"DejaVu Sans\", fontsize=12, labelloc=t];\n"
           "  node [fontname=\"DejaVu Sans\", fontsize=11];\n"
           "  edge [fontname=\"DejaVu Sans\", fontsize=10];\n";
}
