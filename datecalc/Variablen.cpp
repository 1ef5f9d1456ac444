#include "Variablen.h"

#include <climits>
#include <iostream>
#include <string>

namespace {

/// Why the two numbers admit no integer sum or quotient, or nullptr when they do.
const char* arithmeticFault(int iErste, int iZweite) {
    if (iZweite == 0) {
        return "Division durch 0: iZweite darf nicht 0 sein";
    }
    if (iErste == INT_MIN && iZweite == -1) {
        return "Der Quotient liegt außerhalb des Zahlenbereichs von int";
    }
    const long long sum = static_cast<long long>(iErste) + iZweite;
    if (sum < INT_MIN || sum > INT_MAX) {
        return "Die Summe liegt außerhalb des Zahlenbereichs von int";
    }
    return nullptr;
}

/// The character at `index` as a signed 8-bit code; 0 past the end of the text.
int characterCode(const std::string& text, std::size_t index) {
    return index < text.size() ? static_cast<signed char>(text[index]) : 0;
}

/// The position of a letter's code in the alphabet: A to Z and a to z give 1 to 26.
int alphabetPosition(int code) {
    return ((code - 65) % 32) + 1;
}

/// Step 2 and its eight lines: the sum and quotient in integer arithmetic, converted after
/// and before the operation. The caller has ruled out every undefined case.
void printArithmetic(std::ostream& out, int iErste, int iZweite) {
    const int iSumme = iErste + iZweite;
    const int iQuotient = iErste / iZweite;
    const double dSumme = iErste + iZweite;
    // Converted after the division, so the fraction is lost: that is what the drill shows.
    // NOLINTNEXTLINE(bugprone-integer-division)
    const double dQuotient = iErste / iZweite;
    const double dSummeCast = static_cast<double>(iErste) + static_cast<double>(iZweite);
    const double dQuotientCast = static_cast<double>(iErste) / static_cast<double>(iZweite);

    out << "iErste = " << iErste << std::endl;
    out << "iZweite = " << iZweite << std::endl;
    out << "iSumme = " << iSumme << std::endl;
    out << "iQuotient = " << iQuotient << std::endl;
    out << "dSumme = " << dSumme << std::endl;
    out << "dQuotient = " << dQuotient << std::endl;
    out << "dSummeCast = " << dSummeCast << std::endl;
    out << "dQuotientCast = " << dQuotientCast << std::endl;
}

} // namespace

int runVariablesDrill(std::istream& in, std::ostream& out, std::ostream& err) {
    int iErste = 0;
    int iZweite = 0;
    out << "iErste = ";
    if (!(in >> iErste)) {
        err << "Ungültige Eingabe: iErste muss eine ganze Zahl sein" << std::endl;
        return 1;
    }
    out << "iZweite = ";
    if (!(in >> iZweite)) {
        err << "Ungültige Eingabe: iZweite muss eine ganze Zahl sein" << std::endl;
        return 1;
    }
    if (const char* fault = arithmeticFault(iErste, iZweite)) {
        err << fault << std::endl;
        return 1;
    }

    printArithmetic(out, iErste, iZweite);

    std::string sVorname;
    std::string sNachname;
    out << "Vorname: ";
    in >> sVorname;
    out << "Nachname: ";
    in >> sNachname;

    const std::string sVornameName = sVorname + " " + sNachname;
    const std::string sNameVorname = sNachname + ", " + sVorname;
    out << sVornameName << std::endl;
    out << sNameVorname << std::endl;
    out << std::endl;

    {
        const int iFeld[2] = {1, 2};
        const int spielfeld[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        // Hiding the entered iZweite is what the block shows, so -Wshadow is silenced here only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
        const int iZweite = 1; // hides the entered iZweite up to the end of the block
#pragma GCC diagnostic pop

        for (int i = 0; i < 2; ++i) {
            out << "iFeld[" << i << "] = " << iFeld[i] << std::endl;
        }
        out << std::endl;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                out << "spielfeld[" << i << "][" << j << "] = " << spielfeld[i][j] << std::endl;
            }
        }
        out << std::endl;
        out << "iZweite = " << iZweite << std::endl;
    }
    out << "iZweite = " << iZweite << std::endl;
    out << std::endl;

    int iName1 = characterCode(sVorname, 0);
    int iName2 = characterCode(sVorname, 1);
    out << "ASCII-Codierung: " << iName1 << ", " << iName2 << std::endl;
    iName1 = alphabetPosition(iName1);
    iName2 = alphabetPosition(iName2);
    out << "Position: " << iName1 << ", " << iName2 << std::endl;
    return 0;
}

int main_d(int /*argc*/, char** /*argv*/) {
    return runVariablesDrill(std::cin, std::cout, std::cerr);
}
