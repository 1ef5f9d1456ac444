#ifndef PICTUREFOLDER_H_
#define PICTUREFOLDER_H_

#include <string>

/// The pictures of one program, written as <folder>/<program>-<nn>-<step>.dot and numbered
/// in the order they are added, so that the file names sort like the steps.
class PictureFolder {
public:
    PictureFolder(std::string folderPath, std::string programName);

    /// The graph name for the next picture: <program>_<nn>.
    std::string nextName() const;
    /// Writes `dot` as the next picture; false when the file cannot be written.
    bool add(const std::string& step, const std::string& dot);
    /// Whether every picture so far was written.
    bool written() const { return allWritten; }

private:
    std::string number() const;

    std::string folder;
    std::string program;
    int count {0};
    bool allWritten {true};
};

/// The entry point shared by the drawing programs: `draw` fills the folder named by the only
/// argument. Exit status 0 when every picture was written, 1 otherwise, 2 on a wrong call.
int drawInto(int argc, char** argv, const char* program, void (*draw)(PictureFolder&));

#endif // PICTUREFOLDER_H_
