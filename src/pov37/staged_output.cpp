/*
 * Creates a temporary file beside the target, fills it, flushes and closes it, then moves it to
 * the target's name. Writes must come before finishWriting, which commit calls itself if it has
 * not been done. A descriptor_ of -1 means the file is closed, and committed_ tells the destructor
 * whether a staged file is left to remove. Failures are reported under the target's name, not the
 * temporary one.
 */
#include "pov37/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "pov37/utf8_path.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tamrix::pov37 {

namespace {

#ifdef _WIN32
// Binary mode keeps the runtime from turning each LF into CR LF. The exclusive flag makes an
// existing name fail instead of being opened.
constexpr int createFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
int openNew(const std::filesystem::path& path) { return _wopen(path.c_str(), createFlags, _S_IREAD | _S_IWRITE); }
int writeSome(int fd, const char* data, std::size_t size) { return _write(fd, data, static_cast<unsigned>(size)); }
int flushToDisk(int fd) { return _commit(fd); }
int closeDescriptor(int fd) { return _close(fd); }
#else
int openNew(const std::filesystem::path& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
long writeSome(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
int flushToDisk(int fd) { return fsync(fd); }
int closeDescriptor(int fd) { return close(fd); }
#endif

std::string failure(const std::filesystem::path& path, const char* what, int error) {
    return "cannot " + std::string(what) + " " + textOf(path) + ": " + std::strerror(error);
}

}  // namespace

// For out/a.pov the staged name is like out/.a.pov.1234.tmp. Sharing the folder keeps the final
// move within one file system.
StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device random;
    const std::filesystem::path folder = target_.parent_path();
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        std::string name(".");
        name += textOf(target_.filename());
        name += '.';
        name += std::to_string(random() % 1000000000u);
        name += ".tmp";
        staged_ = folder / pathOf(name);
        descriptor_ = openNew(staged_);
        // Only a name already taken is worth another random number, up to 101 tries in all; any
        // other error ends the loop at once.
        if (descriptor_ < 0 && (errno != EEXIST || attempt == 100)) throw OutputFailure(failure(target_, "write", errno));
    }
}

StagedFile::~StagedFile() {
    if (committed_) return;
    // Closed before the removal, since Windows does not delete a file held open this way.
    closeFile();
    std::error_code ignored;
    std::filesystem::remove(staged_, ignored);
}

void StagedFile::closeFile() {
    if (descriptor_ >= 0) closeDescriptor(descriptor_);
    descriptor_ = -1;
}

void StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes: if 4 of 10 are written, the loop goes on with
        // the other 6.
        const auto written = writeSome(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so it is reported as a full disk.
        if (written <= 0) throw OutputFailure(failure(target_, "write", written < 0 ? errno : ENOSPC));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void StagedFile::finishWriting() {
    if (descriptor_ < 0) return;
    // Flushed before the move, so that the target's name is not given to bytes the system has yet
    // to store.
    if (flushToDisk(descriptor_) != 0) throw OutputFailure(failure(target_, "write", errno));
    const int descriptor = descriptor_;
    // Cleared before closing, so that the destructor does not close the same number again after a
    // failure, when it may already belong to another file.
    descriptor_ = -1;
    if (closeDescriptor(descriptor) != 0) throw OutputFailure(failure(target_, "write", errno));
}

void StagedFile::commit(bool replace) {
    finishWriting();
#ifdef _WIN32
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExW(staged_.c_str(), target_.c_str(), flags)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            throw OutputFailure(textOf(target_) + " exists; --force replaces it");
        }
        throw OutputFailure("cannot write " + textOf(target_) + ": Windows error " + std::to_string(error));
    }
#else
    if (!replace) {
        // A link fails on an existing name, where a rename would replace it.
        if (link(staged_.c_str(), target_.c_str()) == 0) {
            // Both names now refer to the same file; dropping the staged one leaves the target.
            unlink(staged_.c_str());
            committed_ = true;
            return;
        }
        if (errno == EEXIST) throw OutputFailure(textOf(target_) + " exists; --force replaces it");
        // A file system without hard links: look, then rename.
        struct stat status;
        // lstat also finds a symbolic link whose own target is gone, so such a name counts as
        // existing.
        if (lstat(target_.c_str(), &status) == 0) {
            throw OutputFailure(textOf(target_) + " exists; --force replaces it");
        }
    }
    if (std::rename(staged_.c_str(), target_.c_str()) != 0) throw OutputFailure(failure(target_, "write", errno));
#endif
    // Reached only after a successful move; any throw above leaves it false, and the destructor
    // removes the staged file.
    committed_ = true;
}

}  // namespace tamrix::pov37
