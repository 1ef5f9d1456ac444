/*
 * Pins down the JSON lines that PictureStream writes and which pictures it bothers to draw. The
 * text functions jsonString and pictureLine are compared with literal results, while the stream
 * itself writes to a temporary file that is read back. Its pictures come from callbacks that note
 * their own number, so a test can tell a picture that was skipped from one that was drawn but not
 * written.
 */
#include "pictures/PictureStream.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Escape {
    const char* what;
    // A std::string because one case holds a zero byte, which would end a C string early.
    std::string text;
    std::string json;
};

// The bytes a typed record can carry: quotes and backslashes, control characters, umlauts,
// and bytes that are no UTF-8, which must not make the line invalid JSON.
const std::vector<Escape> escapes {
    {"plain", "Anna Berg", "\"Anna Berg\""},
    {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"line end, tab, carriage return", "a\nb\tc\r", "\"a\\nb\\tc\\r\""},
    {"other control bytes", std::string("\x01\x1f", 2) + std::string(1, '\0'),
     "\"\\u0001\\u001f\\u0000\""},
    {"umlauts pass", "Möhlenstr.4 ü", "\"Möhlenstr.4 ü\""},
    {"four-byte character passes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    {"lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
    {"character cut off at the end", "a\xC3", "\"a\xEF\xBF\xBD\""},
    {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"Latin-1 umlaut", "M\xF6hle", "\"M\xEF\xBF\xBDhle\""},
};

TEST(PictureStream, jsonStringEscapesWhatJsonNeedsAndReplacesBrokenUtf8) {
    for (const Escape& escape : escapes) {
        // Each broken byte gets its own replacement character EF BF BD: the two bytes C0 AF give
        // two, the surrogate's three bytes give three.
        EXPECT_EQ(jsonString(escape.text), escape.json) << escape.what;
    }
}

TEST(PictureStream, pictureLineIsOneObjectWithTheCallAndTheListsInOrder) {
    const Picture picture {"Wahl 1: push von A (1)",
                           "digraph g {\n}\n",
                           {{"next", {"A (1)", "B (2)"}}, {"prev", {}}},
                           "Stack::push"};
    // The line ends inside the DOT text are escaped, so the one real line end closes the object.
    // An empty list still appears, as [].
    EXPECT_EQ(pictureLine(4, picture),
              "{\"step\":4,\"label\":\"Wahl 1: push von A (1)\",\"call\":\"Stack::push\","
              "\"dot\":\"digraph g {\\n}\\n\","
              "\"lists\":{\"next\":[\"A (1)\",\"B (2)\"],\"prev\":[]}}\n");
    // A step that called no member function says so with null.
    EXPECT_EQ(pictureLine(0, Picture {"Wahl x: falsche Eingabe", "", {}, ""}),
              "{\"step\":0,\"label\":\"Wahl x: falsche Eingabe\",\"call\":null,\"dot\":\"\","
              "\"lists\":{}}\n");
}

/// What a stream writes to a file descriptor, read back after `run`.
template <typename Run>
std::string written(int known, Run run) {
    std::FILE* file = std::tmpfile();
    PictureStream stream(fileno(file), known);
    run(stream);
    std::fflush(file);
    // The descriptor and the FILE share one file position, which the writes have moved to the end;
    // without the rewind nothing would be read.
    std::rewind(file);
    std::string text;
    // `c` stays an int so that a byte 0xFF isn't mistaken for EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

/// Adds five pictures labelled by their number; returns which of them were drawn.
std::vector<int> addFive(PictureStream& stream) {
    std::vector<int> drawn;
    for (int k = 0; k < 5; ++k) {
        // Captures `k` by reference, so the numbers are right only because add runs the callback
        // before it returns.
        stream.add([&] {
            drawn.push_back(k);
            return Picture {std::to_string(k), "", {}, ""};
        });
    }
    return drawn;
}

TEST(PictureStream, drawsAndWritesOnlyThePicturesTheReaderLacks) {
    std::vector<int> drawn;
    // The reader already has pictures 0 to 2. Their callbacks never run, yet they are counted, so
    // the first line written carries step 3 and count() ends at 5.
    const std::string text = written(3, [&](PictureStream& stream) {
        drawn = addFive(stream);
        EXPECT_EQ(stream.count(), 5);
    });
    EXPECT_EQ(drawn, (std::vector<int> {3, 4}));
    EXPECT_EQ(text, "{\"step\":3,\"label\":\"3\",\"call\":null,\"dot\":\"\",\"lists\":{}}\n"
                    "{\"step\":4,\"label\":\"4\",\"call\":null,\"dot\":\"\",\"lists\":{}}\n");
}

TEST(PictureStream, onOnlyWithAnArgument) {
    char program[] = "dlistmenu_pictures";
    char count[] = "12";
    char* none[] {program, nullptr};
    char* one[] {program, count, nullptr};
    EXPECT_FALSE(PictureStream::fromArguments(1, none).on());
    EXPECT_TRUE(PictureStream::fromArguments(2, one).on());
    // A default-constructed stream is off as well, and runs no callback.
    PictureStream off;
    EXPECT_TRUE(addFive(off).empty());
}

TEST(PictureStream, aDescriptorThatIsNotOpenIsIgnored) {
    PictureStream stream(999, 0);
    // With 0 pictures known all five are drawn, even though their lines have nowhere to go.
    EXPECT_EQ(addFive(stream).size(), 5U);
}

} // namespace
