// The scene file as a stream of lines: a buffer of fixed size, so that a file of any
// length costs the same memory. LF and CR LF end a line alike.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tamrix::pov37 {

class LineSource {
public:
    // Reads from an open stream; `shownName` names the file in messages.
    LineSource(std::FILE* stream, std::string shownName);

    // The next line without its line end, or false at the end of the file. Refuses a
    // binary file (a NUL or another control byte) and a line too long for a scene.
    bool next(std::string& line);

    long lineNumber() const { return lineNumber_; }  // of the line last returned
    const std::string& shownName() const { return shownName_; }
    bool empty() const { return lineNumber_ == 0; }
    // True when the line last returned is the file's last and has no line end: a file cut
    // in the middle of a line.
    bool cutInLine() const { return cutInLine_; }

    // "NAME:LINE: " for messages about the current line.
    std::string where() const;
    std::string where(long line) const;

    static constexpr std::size_t maximumLine = 64 * 1024;

private:
    int nextByte();

    std::FILE* stream_;
    std::string shownName_;
    long lineNumber_ = 0;
    bool cutInLine_ = false;
    char buffer_[64 * 1024];
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

}  // namespace tamrix::pov37
