/*
 * Hands out a byte stream as checked text lines. Bytes come through a refilled buffer, and the
 * line reader above it counts lines, refuses control bytes and overlong lines, and notes whether
 * the last line had its line end. The line count feeds the position put before messages.
 */
#include "pov37/line_source.h"

#include <cerrno>
#include <cstring>

#include "pov37/old_scene.h"

namespace tamrix::pov37 {

LineSource::LineSource(std::FILE* stream, std::string shownName) : stream_(stream), shownName_(std::move(shownName)) {}

std::string LineSource::where() const { return where(lineNumber_); }

std::string LineSource::where(long line) const { return shownName_ + ":" + std::to_string(line) + ": "; }

int LineSource::nextByte() {
    if (at_ == size_) {
        size_ = std::fread(buffer_, 1, sizeof buffer_, stream_);
        at_ = 0;
        // Zero bytes mean either the end or a failed read; only ferror tells them apart.
        if (size_ == 0) {
            if (std::ferror(stream_)) {
                throw BadInput(shownName_ + ": cannot read the file: " + std::strerror(errno));
            }
            return EOF;
        }
    }
    // The cast keeps byte 0xFF from being taken for EOF, which is negative.
    return static_cast<unsigned char>(buffer_[at_++]);
}

namespace {

// Tab, form feed and vertical tab are blanks to the ray tracer; CR stands before LF.
bool isTextByte(int byte) { return byte >= 0x20 || byte == '\t' || byte == '\f' || byte == '\v' || byte == '\r'; }

// Takes 0 to 255: 26 gives "0x1A", from 26 >> 4 = 1 and 26 & 15 = 10.
std::string hexByte(int byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

}  // namespace

bool LineSource::next(std::string& line) {
    line.clear();
    int byte = nextByte();
    // The count is left alone here, so where() still names the last real line.
    if (byte == EOF) return false;
    ++lineNumber_;
    for (; byte != EOF && byte != '\n'; byte = nextByte()) {
        if (!isTextByte(byte)) {
            throw BadInput(where() + "byte " + hexByte(byte) + " in column " + std::to_string(line.size() + 1) +
                           ": this is not a text file; expected a scene that tamrix wrote");
        }
        // Tested before the append: 65536 bytes fit, a CR included, and the next one is refused.
        if (line.size() == maximumLine) {
            throw BadInput(where() + "a line longer than " + std::to_string(maximumLine) +
                           " characters; expected a line of a scene that tamrix wrote");
        }
        line.push_back(static_cast<char>(byte));
    }
    // For "a\r\nb" this is false after "a" and true after "b".
    cutInLine_ = byte == EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace tamrix::pov37
