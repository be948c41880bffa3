// An output file written whole or not at all: the bytes go to a new file of a unique name
// in the same folder, which then takes the output's name in one step. Until then the
// output (if there is one) is untouched; a staged file that is not committed is removed.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace tamrix::pov37 {

// A failure to write an output; the message names the file.
class OutputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StagedFile {
public:
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void write(std::string_view bytes);
    // Puts the bytes on the disk and lets the file go, keeping it staged: many outputs can
    // wait for their commit without holding a descriptor each.
    void finishWriting();
    // Gives the staged bytes the target's name. Without `replace` an existing target is
    // refused, also one that appears while the file was written.
    void commit(bool replace);

    const std::filesystem::path& target() const { return target_; }

private:
    void closeFile();

    std::filesystem::path target_;
    std::filesystem::path staged_;
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace tamrix::pov37
