// The lines of the input. A plain file is read by blocks of 128 bytes, a pipe as its bytes
// come; a Ctrl-Z, or the end of the data, ends the file; a CR ends a line (unless the
// character stored just before it is an LF) and the LFs right after it are skipped; a line
// is cut after 255 characters; a last line without a line end is delivered; the read after
// the last line is refused with 62.
#include "files/text_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "files/open_file.h"
#include "files/os_file.h"

namespace tamrix {

namespace {

constexpr char endMark = 26;  // Ctrl-Z
constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;

}  // namespace

void TextFiles::openInput(FileNumber number, const Text& name, Site site) {
    auto file = openEntry(number, name, false, site);
    file->factsKnown = !os::fileFacts(file->handle, file->facts);
    fillBlock(*file, site);
    install(number, std::move(file));
}

// A plain file is read in blocks of 128 bytes, and a read that gives less is its end. From a
// pipe, a FIFO or a terminal a read gives what has come so far, which is used as it comes:
// only a read that gives nothing ends it. A read is made only for a byte that the current
// line needs, so a line is there as soon as its bytes are, and a writer that keeps the
// pipe open after the last line needed does not hold the run.
void TextFiles::fillBlock(OpenFile& file, Site site) {
    const bool shortReadEnds = file.factsKnown && file.facts.regular;
    std::size_t got = 0;
    aboutToWait();
    if (auto failure = os::readSome(file.handle, file.block.data(), readBlockSize, got)) failRun(*failure, site);
    file.next = 0;
    file.blockLength = got;
    if (got == 0 || (got < static_cast<std::size_t>(readBlockSize) && shortReadEnds)) {
        // The last block: nothing behind the end mark is ever read.
        file.block[got] = endMark;
        file.blockLength = got + 1;
    }
}

// The byte at the reading position, not consumed. The end mark is never passed, so the
// last block always has a byte left.
unsigned char TextFiles::nextByte(OpenFile& file, Site site) {
    if (file.next == file.blockLength) fillBlock(file, site);
    return static_cast<unsigned char>(file.block[file.next]);
}

// Bytes that can neither end a line nor the file are taken a run at a time. The LFs behind
// a line's CR are skipped at the start of the next read, not at the end of that line: the
// line is whole at its CR, and what follows may not have come yet.
Text TextFiles::readLine(FileNumber number, Site site) {
    OpenFile& file = openFile(number, site);
    if (file.mode != Mode::reading) failRun(RunError::badFileMode, site);
    if (file.lineFeedsToSkip) {
        while (static_cast<char>(nextByte(file, site)) == lineFeed) ++file.next;
        file.lineFeedsToSkip = false;
    }
    Text line;
    for (;;) {
        (void)nextByte(file, site);  // a block with a byte left
        const char* const run = file.block.data() + file.next;
        const std::size_t available =
            std::min(file.blockLength - file.next, static_cast<std::size_t>(maxLineLength) - line.size());
        // The first CR, then the first end mark before it: two scans the library does a word
        // at a time, where a byte at a time costs a dozen instructions a byte.
        const void* carriage = std::memchr(run, carriageReturn, available);
        std::size_t length = carriage ? static_cast<std::size_t>(static_cast<const char*>(carriage) - run) : available;
        if (const void* mark = std::memchr(run, endMark, length))
            length = static_cast<std::size_t>(static_cast<const char*>(mark) - run);
        line.append(run, length);
        file.next += length;
        if (line.size() == static_cast<std::size_t>(maxLineLength)) return line;
        if (length == available) continue;  // the block is used up
        const char byte = file.block[file.next];
        if (byte == endMark) {
            if (line.empty()) failRun(RunError::readPastEnd, site);
            return line;
        }
        ++file.next;
        if (line.empty() || line.back() != lineFeed) {
            file.lineFeedsToSkip = true;
            return line;
        }
        line.push_back(byte);  // a CR right behind an LF is a character of the line
        if (line.size() == static_cast<std::size_t>(maxLineLength)) return line;
    }
}

}  // namespace tamrix
