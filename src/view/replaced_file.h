// Stand-in for files/replaced_file.h until that lands: the same interface.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tamrix {

// Declares a file writer that owns a temporary file and its descriptor until the content takes the
// target's name, with an exception type for its failures; copying is barred, as two owners would
// close and remove the same file.
class ReplacedFileFailure : public std::runtime_error {
    using runtime_error::runtime_error;
};

class ReplacedFile {
public:
    explicit ReplacedFile(std::filesystem::path target);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    void write(std::string_view bytes);
    void finishWriting();
    void commit(bool replace);

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int handle_ = -1;
    bool committed_ = false;
};

}  // namespace tamrix
