// Line-oriented text files under a FileNumber: one file read line by line, files appended
// to. Every write goes to the file system at once, so a file holds all that was written to
// it when a run fails.
//
// Names are plain entries of one working directory. A name holding '/', '\\' or a NUL,
// and "." and "..", are refused with 75 before anything is created; an empty name with 64;
// a longer name is cut to 255 characters. An entry with exactly the name is used; else the
// first entry, in byte order, that equals it when ASCII letter case is ignored; else a new
// file is created under the name as given. So "info.txt" finds INFO.TXT, and a later run
// appends to the scene an earlier run wrote.
//
// Reading goes by blocks of 128 bytes; a Ctrl-Z (code 26), or the end of the data, ends
// the file. A CR ends a line (unless the character stored just before it is an LF) and
// the LFs right after it are skipped; a line is cut after 255 characters, and the next
// read goes on right behind them; a last line without a line end is delivered; the read
// after the last line is refused with 62.
//
// A failed write cuts the file back to the length it had when it was opened, or removes
// it if this run created it, so that no half-written scene is left behind earlier ones.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "numbers/extended.h"
#include "run_error.h"
#include "files/text.h"

namespace tamrix {

enum class FileNumber : int { info = 1, scene = 2, documentation = 3 };

inline constexpr int maxLineLength = 255;
inline constexpr int readBlockSize = 128;
// What writeLineEnd writes.
inline constexpr std::string_view lineEnd = "\r\n";

struct OpenFile;  // private to text_file.cpp
namespace os {
struct Directory;
}

class TextFiles {
public:
    explicit TextFiles(std::filesystem::path workingDirectory);
    ~TextFiles();  // closes whatever is still open, ignoring failures
    TextFiles(const TextFiles&) = delete;
    TextFiles& operator=(const TextFiles&) = delete;

    void openInput(FileNumber number, const Text& name, Site site);
    void openAppend(FileNumber number, const Text& name, Site site);
    Text readLine(FileNumber number, Site site);
    void writeText(FileNumber number, const Text& text, Site site);
    void writeNumber(FileNumber number, const Extended& value, Site site);
    void writeLineEnd(FileNumber number, Site site);
    // Closes every open file in the order of opening; refused with the last close failure.
    void closeAllFiles(Site site);
    // Closes every file still open, ignoring failures.
    void endRun() noexcept;

private:
    OpenFile& openFile(FileNumber number, Site site);
    Text usableName(FileNumber number, const Text& name, Site site) const;
    Text matchingEntry(const Text& name, Site site);
    os::Directory& directory(Site site);
    void install(FileNumber number, std::unique_ptr<OpenFile> file);
    [[noreturn]] void failWrite(OpenFile& file, RunError error, Site site);
    void fillBlock(OpenFile& file, Site site);
    unsigned char nextByte(OpenFile& file, Site site);

    std::filesystem::path workingDirectory_;
    std::unique_ptr<os::Directory> directory_;       // opened at the first open of a file
    std::array<std::unique_ptr<OpenFile>, 4> open_;  // indexed by FileNumber
    int openCount_ = 0;                              // for the order of opening
};

}  // namespace tamrix
