#include "files/text_file.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "numbers/number_text.h"
#include "files/os_file.h"

namespace tamrix {

namespace {

enum class Mode { reading, appending };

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

struct OpenFile {
    os::NativeHandle handle = os::noHandle;
    Mode mode = Mode::reading;
    Text name;  // the entry as found or created in the working directory
    int order = 0;

    // Appending: what a failed write cuts the file back to.
    bool created = false;
    bool regular = false;
    std::int64_t lengthAtOpening = 0;

    // Reading: one block and the end mark that a short block gets behind it.
    std::array<char, readBlockSize + 1> block{};
    std::size_t blockLength = 0;
    std::size_t next = 0;
    bool lastBlock = false;
};

TextFiles::TextFiles(std::filesystem::path workingDirectory) : workingDirectory_(std::move(workingDirectory)) {}

TextFiles::~TextFiles() { endRun(); }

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

// The entry the name stands for when no entry has exactly that name: the first, in byte
// order, that equals it ignoring ASCII letter case; else the name itself.
Text TextFiles::matchingEntry(const Text& name, Site site) {
    std::vector<Text> entries;
    if (auto failure = os::listDirectory(directory(site), entries)) failRun(*failure, site);
    const Text* best = nullptr;
    for (const Text& entry : entries) {
        if (entry == name) return name;
        if (equalIgnoringAsciiCase(entry, name) && (best == nullptr || entry < *best)) best = &entry;
    }
    return best != nullptr ? *best : name;
}

void TextFiles::install(FileNumber number, std::unique_ptr<OpenFile> file) {
    file->order = ++openCount_;
    open_[static_cast<std::size_t>(number)] = std::move(file);
}

void TextFiles::openInput(FileNumber number, const Text& name, Site site) {
    const Text wanted = usableName(number, name, site);
    const os::Directory& dir = directory(site);
    auto file = std::make_unique<OpenFile>();
    file->mode = Mode::reading;
    file->name = wanted;
    auto failure = os::openForReading(dir, wanted, file->handle);
    if (failure == RunError::fileNotFound) {
        file->name = matchingEntry(wanted, site);
        if (file->name != wanted) failure = os::openForReading(dir, file->name, file->handle);
    }
    if (failure) failRun(*failure, site);
    try {
        fillBlock(*file, site);
    } catch (const RunFailure&) {
        (void)os::closeFile(file->handle);
        throw;
    }
    install(number, std::move(file));
}

void TextFiles::openAppend(FileNumber number, const Text& name, Site site) {
    const Text wanted = usableName(number, name, site);
    const os::Directory& dir = directory(site);
    auto file = std::make_unique<OpenFile>();
    file->mode = Mode::appending;
    file->name = wanted;
    auto failure = os::openForAppending(dir, wanted, file->handle);
    if (failure == RunError::fileNotFound) {
        file->name = matchingEntry(wanted, site);
        if (file->name != wanted) {
            failure = os::openForAppending(dir, file->name, file->handle);
        } else {
            bool exists = false;
            failure = os::createForAppending(dir, wanted, file->handle, exists);
            if (!failure) {
                file->created = true;
                file->regular = true;
            } else if (exists) {
                // Made by someone else since, or a link to a file that does not exist.
                failure = os::openForAppending(dir, wanted, file->handle);
            }
        }
    }
    if (failure) failRun(*failure, site);
    if (!file->created) {
        os::FileFacts facts;
        if (auto factsFailure = os::fileFacts(file->handle, facts)) {
            (void)os::closeFile(file->handle);
            failRun(*factsFailure, site);
        }
        file->regular = facts.regular;
        file->lengthAtOpening = facts.length;
    }
    install(number, std::move(file));
}

OpenFile& TextFiles::openFile(FileNumber number, Site site) {
    const int index = static_cast<int>(number);
    if (index < 1 || index >= static_cast<int>(open_.size()) || !open_[static_cast<std::size_t>(index)])
        failRun(RunError::badFileNumber, site);
    return *open_[static_cast<std::size_t>(index)];
}

void TextFiles::fillBlock(OpenFile& file, Site site) {
    std::size_t got = 0;
    if (auto failure = os::readSome(file.handle, file.block.data(), readBlockSize, got)) failRun(*failure, site);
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

Text TextFiles::readLine(FileNumber number, Site site) {
    OpenFile& file = openFile(number, site);
    if (file.mode != Mode::reading) failRun(RunError::badFileMode, site);
    Text line;
    for (;;) {
        const char byte = static_cast<char>(nextByte(file, site));
        if (byte == endMark) {
            if (line.empty()) failRun(RunError::readPastEnd, site);
            return line;
        }
        ++file.next;
        if (byte == carriageReturn && (line.empty() || line.back() != lineFeed)) {
            while (static_cast<char>(nextByte(file, site)) == lineFeed) ++file.next;
            return line;
        }
        line.push_back(byte);
        if (line.size() == static_cast<std::size_t>(maxLineLength)) return line;
    }
}

// A failed write leaves no part of this run's text behind what the file held before:
// a half-written scene would spoil the whole file for the ray tracer.
void TextFiles::failWrite(OpenFile& file, RunError error, Site site) {
    if (file.created) {
        if (directory_) (void)os::removeEntry(*directory_, file.name);
    } else if (file.regular) {
        (void)os::truncateTo(file.handle, file.lengthAtOpening);
    }
    failRun(error, site);
}

void TextFiles::writeText(FileNumber number, const Text& text, Site site) {
    OpenFile& file = openFile(number, site);
    if (file.mode != Mode::appending) failRun(RunError::badFileMode, site);
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        std::size_t written = 0;
        if (auto failure = os::writeSome(file.handle, data, left, written)) failWrite(file, *failure, site);
        // A short write is retried only to learn why; no progress means the disk is full.
        if (written == 0) failWrite(file, RunError::diskFull, site);
        data += written;
        left -= written;
    }
}

void TextFiles::writeNumber(FileNumber number, const Extended& value, Site site) {
    writeText(number, formatNumber(value, site), site);
}

void TextFiles::writeLineEnd(FileNumber number, Site site) { writeText(number, Text(lineEnd), site); }

void TextFiles::closeAllFiles(Site site) {
    std::vector<std::unique_ptr<OpenFile>> files;
    for (auto& slot : open_)
        if (slot) files.push_back(std::move(slot));
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
    os::OsStatus lastFailure;
    for (const auto& file : files)
        if (auto failure = os::closeFile(file->handle)) lastFailure = failure;
    if (lastFailure) failRun(*lastFailure, site);
}

void TextFiles::endRun() noexcept {
    for (auto& slot : open_) {
        if (slot) (void)os::closeFile(slot->handle);
        slot.reset();
    }
    if (directory_) os::closeDirectory(*directory_);
    directory_.reset();
}

}  // namespace tamrix
