/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target, so the
 * target's name leads to the old content or the new. The calls must come in the order write,
 * finishWriting, commit; an object destroyed before a successful commit removes its temporary
 * file.
 */
#include "view/replaced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace tamrix {

namespace {
std::string reason() { return std::strerror(errno); }
}  // namespace

ReplacedFile::ReplacedFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device random;
    temporary_ = target_.parent_path() / ("." + target_.filename().string() + "." + std::to_string(random()) + ".tmp");
    // O_EXCL refuses a name already in use, so no other file is overwritten.
    handle_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (handle_ < 0) throw ReplacedFileFailure(target_.filename().string() + " cannot be written: " + reason());
}

ReplacedFile::~ReplacedFile() {
    if (handle_ >= 0) ::close(handle_);
    if (!committed_) ::unlink(temporary_.c_str());
}

void ReplacedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(handle_, bytes.data(), bytes.size());
        // A signal before any byte was written is no failure; a short write continues with the
        // rest.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) throw ReplacedFileFailure(target_.filename().string() + " cannot be written: " + reason());
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
}

void ReplacedFile::finishWriting() {
    const bool synced = ::fsync(handle_) == 0;
    const bool closed = ::close(handle_) == 0;
    // Keeps the destructor from closing the descriptor again.
    handle_ = -1;
    if (!synced || !closed) throw ReplacedFileFailure(target_.filename().string() + " cannot be written: " + reason());
}

void ReplacedFile::commit(bool /*replace*/) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw ReplacedFileFailure(target_.filename().string() + " cannot be written: " + reason());
    }
    committed_ = true;
}

}  // namespace tamrix
