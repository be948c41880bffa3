// A file written whole or not at all, for outputs that a reader must never find half
// written, nor find gone when the writing fails.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "files/os_file.h"

namespace tamrix {

// A failure to write the file; what() names the file and the reason, for a user.
class ReplacedFileFailure : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The commit refused because the target's name is taken; what() is "NAME exists".
class ReplacedFileExists : public ReplacedFileFailure {
    using ReplacedFileFailure::ReplacedFileFailure;
};

// A file written whole or not at all: the bytes go to a new temporary file of a unique name
// (leading dot) in the target's folder, which takes the target's name in one step on commit.
// Until then the target is untouched; a temporary that is not committed is removed.
//
// Where the system can make a file without a name (Linux), the temporary has none while it
// is written, so that not even a kill -9 leaves it behind; it is named (with the leading
// dot) only when finishWriting lets the descriptor go, or when a commit replaces a target.
class ReplacedFile {
public:
    explicit ReplacedFile(std::filesystem::path target);
    ~ReplacedFile();  // removes the temporary unless committed
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    void write(std::string_view bytes);
    void finishWriting();       // data on the disk (fsync), descriptor let go
    void commit(bool replace);  // replace=false: an existing target (even a dangling link) is refused;
                                // replace=true: renamed over it; a symbolic link at the target is replaced, never followed.
                                // Only a file or a link is replaced: a folder, a device or a FIFO is refused.

private:
    [[noreturn]] void fail(const os::SystemStatus& status) const;
    void createNamed();
    void copyToNamed();
    void nameTemporary();
    void commitNamed(bool replace);
    void commitCopy();
    void closeHandle();
    void refuseTarget(bool replace) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty while the file has no name
    os::NativeHandle handle_ = os::noHandle;
    bool committed_ = false;
};

}  // namespace tamrix
