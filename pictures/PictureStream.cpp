/*
 * Writes the pictures of a run as JSON lines, drawing only those the reader lacks.
 * PictureStream::add numbers each picture, asks wants() and only then calls the draw callback,
 * whose result pictureLine serialises. All text goes through jsonString, which relies on
 * utf8Length to tell whole characters from stray bytes.
 */
#include "PictureStream.h"

#include <cstdlib>
#include <unistd.h>

namespace {

/// The picture channel a page opens beside standard input, output and error.
constexpr int kPictureDescriptor = 3;

constexpr const char* kHexDigits = "0123456789abcdef";

/// The length of the UTF-8 character that starts at `at`, or 0 when the bytes there are none.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned int lowest = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points past
    // U+10FFFF, so both are rejected here along with lone continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9 that gives 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned int code = lead & (0x7F >> length);
    for (std::size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    const bool valid = code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid ? length : 0;
}

std::string escapedControl(unsigned char byte) {
    switch (byte) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default:
        return std::string("\\u00") + kHexDigits[byte >> 4] + kHexDigits[byte & 0xF];
    }
}

std::string jsonArray(const std::vector<std::string>& entries) {
    std::string array = "[";
    for (const std::string& entry : entries) {
        // A size above 1 means an entry already follows the bracket, so a comma is due.
        array += (array.size() > 1 ? "," : "") + jsonString(entry);
    }
    return array + "]";
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += text[at++];
        } else if (byte < 0x20 || byte == 0x7F) {
            json += escapedControl(byte);
            ++at;
        } else if (byte < 0x80) {
            json += text[at++];
        } else if (const std::size_t length = utf8Length(text, at); length > 0) {
            json.append(text, at, length);
            at += length;
        } else {
            // Only one byte is skipped, so a valid character right after a broken one survives: C3
            // followed by A gives U+FFFD and then A.
            json += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return json + "\"";
}

// Line breaks inside the texts are escaped by jsonString, so the only raw one is at the end and
// each picture stays on one line.
std::string pictureLine(int step, const Picture& picture) {
    std::string line = "{\"step\":" + std::to_string(step) +
                       ",\"label\":" + jsonString(picture.label) +
                       ",\"call\":" + (picture.call.empty() ? "null" : jsonString(picture.call)) +
                       ",\"dot\":" + jsonString(picture.dot) + ",\"lists\":{";
    const char* separator = "";
    for (const auto& [name, entries] : picture.lists) {
        line += separator + jsonString(name) + ":" + jsonArray(entries);
        separator = ",";
    }
    return line + "}}\n";
}

PictureStream PictureStream::fromArguments(int argc, char** argv) {
    if (argc < 2) {
        return PictureStream {};
    }
    const long known = std::strtol(argv[1], nullptr, 10);
    // Zero, negative counts and those from 1000000000 up become 0, which makes the stream write
    // every picture. The upper bound also keeps the conversion to int in range.
    return PictureStream {kPictureDescriptor, known > 0 && known < 1000000000 ? int(known) : 0};
}

void PictureStream::add(const std::function<Picture()>& draw) {
    // Counted before the check, so skipped pictures use up their numbers too and later steps keep
    // theirs.
    const int step = made++;
    if (!wants(step)) {
        return;
    }
    const std::string line = pictureLine(step, draw());
    std::size_t written = 0;
    while (written < line.size()) {
        // A write may take only part of the line, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}
