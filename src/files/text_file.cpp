#include "files/text_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/os_file.h"

namespace tamrix {

namespace {

enum class Mode {
    reading,
    appending
};

constexpr std::size_t maxNameLength = 255;
constexpr char endMark = 26;  // Ctrl-Z
constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;

// Names are plain entries of the working directory and nothing else: the scene file's
// name comes from info.txt, so a name must not reach another directory.
bool plainEntryName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Each open file holds its handle and, when it goes, closes it.
struct OpenFile {
    os::NativeHandle handle = os::noHandle;
    Mode mode = Mode::reading;
    Text name;  // the entry as found or created in the working directory
    int order = 0;

    // Appending: what a failed write cuts the file back to, and what is still to be
    // written, with the site of each text in it by the offset just behind the text.
    bool regular = false;
    std::int64_t lengthAtOpening = 0;
    std::string pending;
    std::vector<std::pair<std::size_t, Site>> sites;

    // Reading: what the file is, taken once at the opening (a file's identity stays
    // with its handle), and one block and the end mark that a short block gets behind it.
    bool factsKnown = false;
    os::FileFacts facts;
    std::array<char, readBlockSize + 1> block{};
    std::size_t blockLength = 0;
    std::size_t next = 0;
    bool lastBlock = false;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (handle != os::noHandle) (void)os::closeFile(handle);
    }
    // Closes the handle now, with what the system says of it.
    os::OsStatus close() {
        const os::NativeHandle closing = handle;
        handle = os::noHandle;
        return os::closeFile(closing);
    }
    // The site of the text in which the byte at `offset` lies.
    Site siteOf(std::size_t offset) const {
        for (const auto& [end, site] : sites)
            if (offset < end) return site;
        return sites.back().second;
    }
};

namespace {

// From the lock's taking to the closing no signal stops the run half way.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() noexcept { os::holdEndingSignals(); }
    ~EndingSignalsHeld() { os::releaseEndingSignals(); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// An entry of exactly the name that opens as missing is a link that leads nowhere; it is
// still the entry the name stands for, so neither the capitals nor the listing are tried.
//
// The name with its ASCII letters in capitals: of all the names that equal it ignoring
// ASCII letter case it is the first in byte order, since every capital comes before
// every small letter and all other bytes stay as they are.
Text inCapitals(std::string_view name) {
    Text upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Opens the entry of exactly the name, else the one of its all-capitals form, else the first
// entry that `findMatch` finds equal to it when letter case is ignored (the only step that
// lists the folder). file.name is what was opened; noEntry says that no entry answers to the
// name at all.
template <typename Open, typename FindMatch>
os::OsStatus openMatching(const os::Directory& dir, const Text& wanted, OpenFile& file, Open open,
                          FindMatch findMatch, bool& noEntry) {
    file.name = wanted;
    auto failure = open(dir, wanted, file.handle);
    if (failure != RunError::fileNotFound) return failure;
    // An entry of exactly the name is the one the name stands for: one that another run
    // has made since the opening above opens now; a link that leads nowhere stays missing.
    if (os::entryExists(dir, wanted)) return open(dir, wanted, file.handle);
    const Text upper = inCapitals(wanted);
    if (upper != wanted) {
        file.name = upper;
        failure = open(dir, upper, file.handle);
        if (failure != RunError::fileNotFound) return failure;
    }
    file.name = findMatch();
    if (file.name != wanted) return open(dir, file.name, file.handle);
    noEntry = true;
    return failure;
}

}  // namespace

TextFiles::TextFiles(std::filesystem::path workingDirectory) : workingDirectory_(std::move(workingDirectory)) {}

TextFiles::~TextFiles() { endRun(); }

void TextFiles::aboutToWait() const {
    if (beforeWaiting_) beforeWaiting_();
}

os::Directory& TextFiles::directory(Site site) {
    if (!directory_) {
        auto opened = std::make_unique<os::Directory>();
        if (auto failure = os::openDirectory(workingDirectory_, *opened)) failRun(*failure, site);
        directory_ = std::move(opened);
    }
    return *directory_;
}

Text TextFiles::usableName(FileNumber number, const Text& name, Site site) const {
    const int index = static_cast<int>(number);
    if (index < 1 || index >= static_cast<int>(open_.size())) failRun(RunError::badFileNumber, site);
    if (name.empty()) failRun(RunError::badFileName, site);
    if (open_[static_cast<std::size_t>(index)]) failRun(RunError::fileAlreadyOpen, site);
    if (!plainEntryName(name) || !os::nameAllowed(name)) failRun(RunError::accessDenied, site);
    return name.substr(0, maxNameLength);
}

// The entry the name stands for when neither the name nor its capitals are an entry: the
// first, in byte order, that equals it ignoring ASCII letter case; else the name itself.
// Entries are compared as they are read, so the listing keeps no names.
Text TextFiles::matchingEntry(const Text& name, Site site) {
    Text best;
    bool found = false;
    const auto visit = [&](std::string_view entry) {
        if (entry == name) {
            best = name;
            found = true;
            return false;
        }
        if (equalIgnoringAsciiCase(entry, name) && (!found || entry < best)) {
            best = entry;
            found = true;
        }
        return true;
    };
    if (auto failure = os::visitDirectory(directory(site), visit)) failRun(*failure, site);
    return found ? best : name;
}

void TextFiles::install(FileNumber number, std::unique_ptr<OpenFile> file) {
    file->order = ++openCount_;
    open_[static_cast<std::size_t>(number)] = std::move(file);
}

bool TextFiles::isOpen(FileNumber number) const {
    const auto index = static_cast<std::size_t>(number);
    return index < open_.size() && open_[index] != nullptr;
}

// The entry a name stands for, opened for reading or appending; for appending, created
// when no entry answers to the name.
std::unique_ptr<OpenFile> TextFiles::openEntry(FileNumber number, const Text& name, bool appending, Site site) {
    const Text wanted = usableName(number, name, site);
    const os::Directory& dir = directory(site);
    auto file = std::make_unique<OpenFile>();
    file->mode = appending ? Mode::appending : Mode::reading;
    const auto open = appending ? os::openForAppending : os::openForReading;
    aboutToWait();
    bool noEntry = false;
    auto failure = openMatching(
        dir, wanted, *file, open, [&] { return matchingEntry(wanted, site); }, noEntry);
    if (noEntry && appending) {
        bool exists = false;
        failure = os::createForAppending(dir, wanted, file->handle, exists);
        // Made by someone else since, or a link to a file that does not exist.
        if (failure && exists) failure = os::openForAppending(dir, wanted, file->handle);
    }
    if (failure) {
        file->handle = os::noHandle;
        failRun(*failure, site);
    }
    return file;
}

void TextFiles::openInput(FileNumber number, const Text& name, Site site) {
    auto file = openEntry(number, name, false, site);
    file->factsKnown = !os::fileFacts(file->handle, file->facts);
    fillBlock(*file, site);
    install(number, std::move(file));
}

void TextFiles::openAppend(FileNumber number, const Text& name, Site site) {
    auto file = openEntry(number, name, true, site);
    if (auto lockFailure = os::lockFile(file->handle)) failRun(*lockFailure, site);
    // Under the lock: no other run appends from here to the closing.
    os::FileFacts facts;
    if (auto factsFailure = os::appendedFileFacts(file->handle, facts)) failRun(*factsFailure, site);
    // Appending to the file that is being read would feed the scene into the view.
    for (const auto& other : open_) {
        if (!other || other->mode != Mode::reading || !other->factsKnown) continue;
        const os::FileFacts& input = other->facts;
        if (input.volume == facts.volume && input.index == facts.index && (facts.regular || input.regular))
            failRun(RunError::accessDenied, site);
    }
    file->regular = facts.regular;
    file->lengthAtOpening = facts.length;
    file->pending.reserve(4096);
    file->sites.reserve(64);
    install(number, std::move(file));
}

OpenFile& TextFiles::openFile(FileNumber number, Site site) {
    const int index = static_cast<int>(number);
    if (index < 1 || index >= static_cast<int>(open_.size()) || !open_[static_cast<std::size_t>(index)])
        failRun(RunError::badFileNumber, site);
    return *open_[static_cast<std::size_t>(index)];
}

// A block is whole at 128 bytes or at the end of the data: a pipe, a FIFO or a terminal
// that delivers less on one read has not ended, but a plain file that does has, and is
// not asked again.
void TextFiles::fillBlock(OpenFile& file, Site site) {
    const bool shortReadEnds = file.factsKnown && file.facts.regular;
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(readBlockSize)) {
        std::size_t more = 0;
        aboutToWait();
        if (auto failure = os::readSome(file.handle, file.block.data() + got, readBlockSize - got, more))
            failRun(*failure, site);
        got += more;
        if (more == 0 || shortReadEnds) break;
    }
    file.next = 0;
    file.blockLength = got;
    if (got < static_cast<std::size_t>(readBlockSize)) {
        // A short block is the last one: nothing behind the end mark is ever read.
        file.block[got] = endMark;
        file.blockLength = got + 1;
        file.lastBlock = true;
    }
}
// The byte at the reading position, not consumed. The end mark is never passed, so the
// last block always has a byte left.
unsigned char TextFiles::nextByte(OpenFile& file, Site site) {
    if (file.next == file.blockLength) fillBlock(file, site);
    return static_cast<unsigned char>(file.block[file.next]);
}

// Bytes that can neither end a line nor the file are taken a run at a time.
Text TextFiles::readLine(FileNumber number, Site site) {
    OpenFile& file = openFile(number, site);
    if (file.mode != Mode::reading) failRun(RunError::badFileMode, site);
    Text line;
    for (;;) {
        (void)nextByte(file, site);  // a block with a byte left
        const char* const run = file.block.data() + file.next;
        const std::size_t available =
            std::min(file.blockLength - file.next, static_cast<std::size_t>(maxLineLength) - line.size());
        std::size_t length = 0;
        while (length < available && run[length] != carriageReturn && run[length] != endMark) ++length;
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
            while (static_cast<char>(nextByte(file, site)) == lineFeed) ++file.next;
            return line;
        }
        line.push_back(byte);  // a CR right behind an LF is a character of the line
        if (line.size() == static_cast<std::size_t>(maxLineLength)) return line;
    }
}

void TextFiles::writeText(FileNumber number, std::string_view text, Site site) {
    OpenFile& file = openFile(number, site);
    if (file.mode != Mode::appending) failRun(RunError::badFileMode, site);
    if (text.empty()) return;
    file.pending += text;
    file.sites.emplace_back(file.pending.size(), site);
}

// The one write of an appended file. A write that stops short cuts the file back to its
// length at opening, which under the lock holds only bytes that were there before this
// run: a half-written scene would spoil the whole file for the ray tracer.
std::optional<RunFailure> TextFiles::appendPending(OpenFile& file) {
    const char* data = file.pending.data();
    std::size_t left = file.pending.size();
    while (left > 0) {
        std::size_t written = 0;
        auto failure = os::writeSome(file.handle, data, left, written);
        // A short write is retried only to learn why; no progress means the disk is full.
        if (!failure && written == 0) failure = RunError::diskFull;
        if (failure) {
            if (file.regular) (void)os::truncateTo(file.handle, file.lengthAtOpening);
            return RunFailure{*failure, file.siteOf(file.pending.size() - left)};
        }
        data += written;
        left -= written;
    }
    return std::nullopt;
}

void TextFiles::closeAllFiles(Site site) {
    // The open files in the order of opening.
    std::array<OpenFile*, 4> files{};
    std::size_t count = 0;
    bool writing = false;
    for (const auto& slot : open_) {
        if (!slot) continue;
        std::size_t at = count++;
        for (; at > 0 && files[at - 1]->order > slot->order; --at) files[at] = files[at - 1];
        files[at] = slot.get();
        writing = writing || !slot->pending.empty();
    }
    if (writing) aboutToWait();
    std::optional<RunFailure> writeFailure;
    os::OsStatus closeFailure;
    {
        // No signal ends the run between the first byte written and the closing.
        const EndingSignalsHeld held;
        for (std::size_t i = 0; i < count && !writeFailure; ++i)
            if (!files[i]->pending.empty()) writeFailure = appendPending(*files[i]);
        for (std::size_t i = 0; i < count; ++i)
            if (auto failure = files[i]->close()) closeFailure = failure;
        for (auto& slot : open_) slot.reset();
    }
    if (writeFailure) throw *writeFailure;
    if (closeFailure) failRun(*closeFailure, site);
}

void TextFiles::endRun() noexcept {
    for (auto& slot : open_) slot.reset();
    if (directory_) os::closeDirectory(*directory_);
    directory_.reset();
}

}  // namespace tamrix
