#include "files/replaced_file.h"

#include <random>
#include <string>
#include <utility>

namespace tamrix {

namespace {

std::string textOf(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// ".NAME.123456789.tmp" beside the target: hidden, and plainly nobody's own file.
std::filesystem::path temporaryName(const std::filesystem::path& target, std::random_device& random) {
    std::u8string name = u8".";
    name += target.filename().u8string();
    name += u8".";
    const std::string number = std::to_string(random() % 1000000000u);
    name += std::u8string(number.begin(), number.end());
    name += u8".tmp";
    return target.parent_path() / std::filesystem::path(name);
}

constexpr int namesTried = 100;

// Makes the temporary under fresh names until `make` takes one that is not taken, or the
// tries run out; the name taken goes to `kept` by a move (no allocation, which could fail
// with the file made). The status of the last try.
template <typename Make>
os::SystemStatus underFreshName(const std::filesystem::path& target, std::filesystem::path& kept, Make make) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path name = temporaryName(target, random);
        const os::SystemStatus status = make(name);
        if (!status.failed()) {
            kept = std::move(name);
            return status;
        }
        if (!status.nameTaken || attempt == namesTried) return status;
    }
}

}  // namespace

ReplacedFile::ReplacedFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
    const os::SystemStatus unnamed = os::createUnnamed(folder, handle_);
    if (!unnamed.failed()) return;
    if (!unnamed.unsupported) fail(unnamed);
    createNamed();
}

void ReplacedFile::createNamed() {
    const os::SystemStatus created =
        underFreshName(target_, temporary_, [&](const std::filesystem::path& name) { return os::createExclusive(name, handle_); });
    if (created.failed()) fail(created);
}

// Where the file without a name cannot be named, its bytes go to a named one after all.
void ReplacedFile::copyToNamed() {
    const os::NativeHandle unnamed = handle_;
    handle_ = os::noHandle;
    try {
        createNamed();
        char buffer[65536];
        for (std::int64_t offset = 0;;) {
            std::size_t got = 0;
            if (const os::SystemStatus read = os::readAt(unnamed, offset, buffer, sizeof buffer, got); read.failed()) fail(read);
            if (got == 0) break;
            if (const os::SystemStatus written = os::writeAll(handle_, std::string_view(buffer, got)); written.failed()) fail(written);
            offset += static_cast<std::int64_t>(got);
        }
    } catch (...) {
        (void)os::closeHandle(unnamed);
        throw;
    }
    (void)os::closeHandle(unnamed);
}

ReplacedFile::~ReplacedFile() {
    closeHandle();
    if (!committed_ && !temporary_.empty()) (void)os::removeEntry(temporary_);
}

void ReplacedFile::fail(const os::SystemStatus& status) const {
    throw ReplacedFileFailure("cannot write " + textOf(target_) + ": " + os::systemReason(status.code));
}

void ReplacedFile::closeHandle() {
    if (handle_ != os::noHandle) (void)os::closeHandle(handle_);
    handle_ = os::noHandle;
}

void ReplacedFile::write(std::string_view bytes) {
    if (handle_ == os::noHandle) throw ReplacedFileFailure("cannot write " + textOf(target_) + ": already written");
    if (const os::SystemStatus status = os::writeAll(handle_, bytes); status.failed()) fail(status);
}

// A file without a name is lost with its descriptor.
void ReplacedFile::nameTemporary() {
    const os::SystemStatus named =
        underFreshName(target_, temporary_, [&](const std::filesystem::path& name) { return os::nameUnnamed(handle_, name); });
    if (!named.failed()) return;
    if (named.nameTaken) fail(named);
    copyToNamed();
    if (const os::SystemStatus synced = os::syncToDisk(handle_); synced.failed()) fail(synced);
}

void ReplacedFile::finishWriting() {
    if (handle_ == os::noHandle) return;
    if (const os::SystemStatus synced = os::syncToDisk(handle_); synced.failed()) fail(synced);
    if (temporary_.empty()) nameTemporary();
    const os::NativeHandle handle = handle_;
    handle_ = os::noHandle;
    // A file system may report a failed write only at the close (NFS, a quota).
    if (const os::SystemStatus closed = os::closeHandle(handle); closed.failed()) fail(closed);
}

// Looked at once more just before the one step, for a refusal in words; the step itself
// still refuses a name taken meanwhile.
void ReplacedFile::refuseTarget(bool replace) const {
    os::EntryKind kind = os::EntryKind::none;
    if (const os::SystemStatus looked = os::entryKind(target_, kind); looked.failed()) fail(looked);
    if (kind == os::EntryKind::none) return;
    if (!replace) throw ReplacedFileExists(textOf(target_) + " exists");
    // A rename would put a plain file in place of a device or a FIFO (as root, /dev/null).
    if (kind == os::EntryKind::other) {
        throw ReplacedFileFailure(textOf(target_) + " is not a regular file; only a file is replaced");
    }
}

void ReplacedFile::commit(bool replace) {
    if (committed_) return;
    refuseTarget(replace);
    if (temporary_.empty() && !replace && handle_ != os::noHandle) {
        // Named once, whole, under the target's name: nothing to clean up at any moment.
        if (const os::SystemStatus synced = os::syncToDisk(handle_); synced.failed()) fail(synced);
        const os::SystemStatus named = os::nameUnnamed(handle_, target_);
        if (named.nameTaken) throw ReplacedFileExists(textOf(target_) + " exists");
        if (named.failed()) return commitCopy();
        const os::NativeHandle handle = handle_;
        handle_ = os::noHandle;
        if (const os::SystemStatus closed = os::closeHandle(handle); closed.failed()) {
            (void)os::removeEntry(target_);
            fail(closed);
        }
        committed_ = true;
        return;
    }
    commitNamed(replace);
}

void ReplacedFile::commitCopy() {
    copyToNamed();
    commitNamed(false);
}

void ReplacedFile::commitNamed(bool replace) {
    finishWriting();
    if (!replace) {
        // A link fails on a taken name, where a rename would replace it.
        const os::SystemStatus linked = os::linkEntry(temporary_, target_);
        if (linked.nameTaken) throw ReplacedFileExists(textOf(target_) + " exists");
        if (!linked.failed()) {
            committed_ = true;
            (void)os::removeEntry(temporary_);
            return;
        }
        if (!linked.unsupported) fail(linked);
        // A file system without hard links: look, then rename.
        refuseTarget(false);
    }
    if (const os::SystemStatus renamed = os::renameEntry(temporary_, target_); renamed.failed()) fail(renamed);
    committed_ = true;
}

}  // namespace tamrix
