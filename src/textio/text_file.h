// Line-oriented text files under a FileNumber: one file read line by line, files appended
// to. Names are resolved in one working directory, whatever the letter case of an entry.
// Every write goes to the file system at once, so a file holds all that was written to it
// when a run fails.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "textio/extended.h"
#include "textio/run_error.h"
#include "textio/text.h"

namespace tamrix {

enum class FileNumber : int { info = 1, scene = 2, documentation = 3 };

inline constexpr int maxLineLength = 255;
inline constexpr int readBlockSize = 128;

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
    void endRun();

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
