/*
 * Writes each DOT text to its own numbered file and remembers whether one failed, which drawInto
 * turns into the exit status. nextName and add share the counter, so a graph name matches its file
 * only when nextName is called before add.
 */
#include "PictureFolder.h"

#include <fstream>
#include <iostream>
#include <utility>

PictureFolder::PictureFolder(std::string folderPath, std::string programName)
    : folder(std::move(folderPath)), program(std::move(programName)) {}

std::string PictureFolder::number() const {
    const int n = count + 1;
    // count 0 gives 01 and count 9 gives 10.
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string PictureFolder::nextName() const {
    return program + "_" + number();
}

bool PictureFolder::add(const std::string& step, const std::string& dot) {
    const std::string path = folder + "/" + program + "-" + number() + "-" + step + ".dot";
    // A failed write uses up its number too.
    ++count;
    std::ofstream file(path, std::ios::binary);
    file << dot;
    // Closing flushes the buffer, so an error in the last write still shows in the test below.
    file.close();
    if (!file) {
        std::cerr << "cannot write " << path << "\n";
        allWritten = false;
    }
    return static_cast<bool>(file);
}

int drawInto(int argc, char** argv, const char* program, void (*draw)(PictureFolder&)) {
    if (argc != 2) {
        std::cerr << "usage: draw_" << program << " <folder>\n";
        return 2;
    }
    PictureFolder folder(argv[1], program);
    draw(folder);
    return folder.written() ? 0 : 1;
}
