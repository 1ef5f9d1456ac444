#ifndef STREAMREDIRECT_H
#define STREAMREDIRECT_H

#include <iostream>
#include <sstream>
#include <string>

/// For a test of code that talks on the standard streams: while it lives, std::cin reads
/// `text` and std::cout and std::cerr write into strings of its own; its end restores all
/// three, also when the test fails half-way. Not copyable: one redirection, one owner.
class StreamRedirect {
public:
    explicit StreamRedirect(const std::string& text)
        : input(text), savedIn(std::cin.rdbuf(input.rdbuf())),
          savedOut(std::cout.rdbuf(output.rdbuf())), savedErr(std::cerr.rdbuf(errors.rdbuf())) {}
    StreamRedirect(const StreamRedirect&) = delete;
    StreamRedirect& operator=(const StreamRedirect&) = delete;
    ~StreamRedirect() {
        std::cin.rdbuf(savedIn);
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
    }

    /// Everything written to std::cout so far.
    std::string out() const { return output.str(); }
    /// Everything written to std::cerr so far.
    std::string err() const { return errors.str(); }

private:
    // Declared before the saved buffers, so that they exist when the constructor swaps them in.
    std::istringstream input;
    std::ostringstream output;
    std::ostringstream errors;
    std::streambuf* savedIn;
    std::streambuf* savedOut;
    std::streambuf* savedErr;
};

#endif // STREAMREDIRECT_H
