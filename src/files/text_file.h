// Line-oriented text files under a FileNumber: one file read line by line, files appended
// to. What is written to an appended file is kept in memory and goes to the file in one
// write when the files are closed, so that after any run the file holds its earlier bytes
// and then either nothing or all that the run wrote, never a part of it: not after a
// failure, a full disk or a signal that can be held, nor beside other runs appending at
// once. A kill -9 that comes within the microseconds the write copies can leave the bytes
// up to a page boundary of the file; appended_file.cpp says why.
//
// Names are plain entries of one working directory. A name holding '/', '\\' or a NUL,
// and "." and "..", are refused with 75 before anything is created; an empty name with 64;
// a longer name is cut to 255 characters. An entry with exactly the name is used; else the
// first entry, in byte order, that equals it when ASCII letter case is ignored; else a new
// file is created under the name as given. So "info.txt" finds INFO.TXT, and a later run
// appends to the scene an earlier run wrote. The exact name and the all-capitals name
// (the first in byte order of a name's case variants) are tried by opening them; only a
// name in neither form lists the directory.
//
// A plain file is read by blocks of 128 bytes, and a read that gives less is its end; a
// pipe, a FIFO or a terminal is read as its bytes come, each read waiting only for a byte
// the current line needs, so each line is there as soon as it has come, and a pipe that
// delivers in pieces gives the lines the same bytes in a plain file give. A Ctrl-Z
// (code 26), or the end of the data, ends the file. A CR ends a line (unless the character
// stored just before it is an LF) and the LFs right after it are skipped; a line is cut
// after 255 characters, and the next read goes on right behind them; a last line without
// a line end is delivered; the read after the last line is refused with 62.
//
// An appended file is locked against other runs from its opening to its closing, and its
// length at opening is taken under the lock. A failed write cuts it back to that length:
// no half-written scene is left behind earlier ones, and no other run's bytes are lost. A
// file this run created stays, empty. A text that would pass the file-size limit is
// refused with 61 before any of it is written. A FIFO, a socket, a terminal, or the input
// (through a link, say) is refused with 75 for appending: the file open for reading, or while none is, the file
// that the entry `inputName` stands for, looked up in the directory without opening it.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "run_error.h"
#include "files/text.h"

namespace tamrix {

enum class FileNumber : int {
    info = 1,
    scene = 2,
    documentation = 3
};

// The name of the input that FileNumber::info reads, which is never appended to.
inline constexpr std::string_view inputName = "info.txt";
inline constexpr int maxLineLength = 255;
inline constexpr int readBlockSize = 128;
// What ends every line written to a file.
inline constexpr std::string_view lineEnd = "\r\n";

struct OpenFile;  // files/open_file.h, private to files/
namespace os {
struct Directory;
struct FileFacts;
}  // namespace os

class TextFiles {
public:
    explicit TextFiles(std::filesystem::path workingDirectory);
    ~TextFiles();  // closes whatever is still open, writing nothing more
    TextFiles(const TextFiles&) = delete;
    TextFiles& operator=(const TextFiles&) = delete;

    // Called before every step that can wait: each read call on the input, each opening,
    // the write to an appended file. The console brings the screen up to date there.
    void beforeWaiting(std::function<void()> hook) { beforeWaiting_ = std::move(hook); }

    void openInput(FileNumber number, const Text& name, Site site);
    void openAppend(FileNumber number, const Text& name, Site site);
    Text readLine(FileNumber number, Site site);
    // Adds the text to what the file gets at its closing. Should that write stop inside
    // this text, the failure is reported at `site`.
    void writeText(FileNumber number, std::string_view text, Site site);
    // Writes each appended file in one write, then closes every open file in the order
    // of opening. A failed write is refused with its own site; else a failed close with
    // `site` (the last one, if several fail).
    void closeAllFiles(Site site);
    // Closes every file still open, ignoring failures; what was not written stays unwritten.
    void endRun() noexcept;
    bool isOpen(FileNumber number) const;

private:
    OpenFile& openFile(FileNumber number, Site site);
    Text usableName(FileNumber number, const Text& name, Site site) const;
    Text matchingEntry(const Text& name, Site site);
    std::optional<RunError> findMatchingEntry(const Text& name, Text& entry);
    std::optional<os::FileFacts> entryFacts(const Text& name);
    std::unique_ptr<OpenFile> openEntry(FileNumber number, const Text& name, bool appending, Site site);
    os::Directory& directory(Site site);
    void install(FileNumber number, std::unique_ptr<OpenFile> file);
    std::optional<RunFailure> appendPending(OpenFile& file);
    void fillBlock(OpenFile& file, Site site);
    unsigned char nextByte(OpenFile& file, Site site);
    void aboutToWait() const;

    std::filesystem::path workingDirectory_;
    std::unique_ptr<os::Directory> directory_;       // opened at the first open of a file
    std::array<std::unique_ptr<OpenFile>, 4> open_;  // indexed by FileNumber
    int openCount_ = 0;                              // for the order of opening
    std::function<void()> beforeWaiting_;
};

}  // namespace tamrix
