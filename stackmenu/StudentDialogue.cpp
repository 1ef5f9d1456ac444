#include "StudentDialogue.h"

#include <limits>

std::optional<char> readChoice(std::istream& in) {
    char choice = 0;
    if (!(in >> choice)) {
        return std::nullopt;
    }
    return choice;
}

std::optional<std::string> readLine(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

namespace {

/// Drops what is left of the current input line, its newline included.
void skipRestOfLine(std::istream& in) {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

} // namespace

std::optional<int> askForNumber(std::istream& in, std::ostream& out, const char* prompt) {
    for (;;) {
        out << prompt;
        // Skipping the white space first tells the end of input (nothing left to read)
        // apart from text that is there but is no number.
        in >> std::ws;
        if (in.peek() == std::istream::traits_type::eof()) {
            return std::nullopt;
        }
        int number = 0;
        if (in >> number) {
            return number;
        }
        in.clear();
        skipRestOfLine(in);
        out << "Ungültige Matrikelnummer, bitte nochmal" << std::endl;
    }
}

bool eingabeStudent(std::istream& in, std::ostream& out, Student& stud, LeadingLineEnd lead) {
    if (lead == LeadingLineEnd::yes) {
        out << std::endl;
    }
    out << "Bitte geben sie die Daten für den Studenten ein.\nName: ";
    // The menu choice was read as one character; the rest of its line is not a name.
    skipRestOfLine(in);
    const std::optional<std::string> name = readLine(in);
    if (!name) {
        return false;
    }
    out << "Geburtsdatum: ";
    const std::optional<std::string> gebDatum = readLine(in);
    if (!gebDatum) {
        return false;
    }
    out << "Adresse: ";
    const std::optional<std::string> adresse = readLine(in);
    if (!adresse) {
        return false;
    }
    const std::optional<int> matNr = askForNumber(in, out, "Matrikelnummer: ");
    if (!matNr) {
        return false;
    }
    stud.name = *name;
    stud.gebDatum = *gebDatum;
    stud.adresse = *adresse;
    stud.matNr = *matNr;
    return true;
}
