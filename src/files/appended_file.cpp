// What an appended file holds after any run: its earlier bytes, then either nothing or all
// that the run wrote. The file is locked against other runs from its opening to its closing
// and its length at opening is taken under the lock; the run's text is kept in memory and
// goes to the file in one write at the closing, with the ending signals held; a write that
// stops short cuts the file back to its length at opening, so no half-written scene is left
// behind earlier ones and no other run's bytes are lost. A kill -9 cannot be held: the
// system may stop the write at a page boundary of the file when one comes meanwhile. The
// file's last page is brought into memory before the write, through the descriptor the run
// appends with, so that the write only copies and that window lasts microseconds, not the
// time it takes to read the page from disk. A text that the file-size limit would stop is
// refused before the write, so no part of it is ever in the file for a kill -9 to keep.
#include "files/text_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "files/open_file.h"
#include "files/os_file.h"

namespace tamrix {

namespace {

// From just before the first byte written to the last file closed, no signal that can be
// held ends the run: the one write and its cut-back are done whole.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() noexcept { os::holdEndingSignals(); }
    ~EndingSignalsHeld() { os::releaseEndingSignals(); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace

void TextFiles::openAppend(FileNumber number, const Text& name, Site site) {
    auto file = openEntry(number, name, true, site);
    if (auto lockFailure = os::lockFile(file->handle)) failRun(*lockFailure, site);
    // Under the lock: no other run appends from here to the closing.
    os::FileFacts facts;
    if (auto factsFailure = os::appendedFileFacts(file->handle, facts)) failRun(*factsFailure, site);
    // Appending to the input would feed the scene into the view, or the guide into it. The
    // guide is written with no input open: the input is then the file its name stands for.
    const auto isInput = [&](const os::FileFacts& input) {
        return input.volume == facts.volume && input.index == facts.index && (facts.regular || input.regular);
    };
    bool inputOpen = false;
    for (const auto& other : open_) {
        if (!other || other->mode != Mode::reading) continue;
        inputOpen = true;
        if (other->factsKnown && isInput(other->facts)) failRun(RunError::accessDenied, site);
    }
    if (!inputOpen) {
        if (const auto input = entryFacts(Text(inputName)); input && isInput(*input)) failRun(RunError::accessDenied, site);
    }
    file->regular = facts.regular;
    file->lengthAtOpening = facts.length;
    file->pending.reserve(4096);
    file->sites.reserve(64);
    install(number, std::move(file));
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
    if (file.regular) {
        // A text that cannot fit under the file-size limit is refused before any of it is
        // written: a short write would leave a part of it for a kill -9 to keep.
        if (const auto limit = os::fileSizeLimit();
            limit && file.lengthAtOpening + static_cast<std::int64_t>(file.pending.size()) > *limit) {
            const std::int64_t room = std::max<std::int64_t>(*limit - file.lengthAtOpening, 0);
            return RunFailure{RunError::diskFull, file.siteOf(static_cast<std::size_t>(room))};
        }
        os::bringLastPageIn(file.handle, file.lengthAtOpening);
    }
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

}  // namespace tamrix
