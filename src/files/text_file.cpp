// The table of open files under their FileNumbers, and the run's end. The guarantees live
// beside it: file_names.cpp (which entry a name stands for), line_reading.cpp (the lines of
// the input) and appended_file.cpp (what an appended file holds after any run).
#include "files/text_file.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "files/open_file.h"
#include "files/os_file.h"

namespace tamrix {

TextFiles::TextFiles(std::filesystem::path workingDirectory) : workingDirectory_(std::move(workingDirectory)) {}

TextFiles::~TextFiles() { endRun(); }

void TextFiles::aboutToWait() const {
    if (beforeWaiting_) beforeWaiting_();
}

void TextFiles::install(FileNumber number, std::unique_ptr<OpenFile> file) {
    file->order = ++openCount_;
    open_[static_cast<std::size_t>(number)] = std::move(file);
}

bool TextFiles::isOpen(FileNumber number) const {
    const auto index = static_cast<std::size_t>(number);
    return index < open_.size() && open_[index] != nullptr;
}

OpenFile& TextFiles::openFile(FileNumber number, Site site) {
    const int index = static_cast<int>(number);
    if (index < 1 || index >= static_cast<int>(open_.size()) || !open_[static_cast<std::size_t>(index)])
        failRun(RunError::badFileNumber, site);
    return *open_[static_cast<std::size_t>(index)];
}

void TextFiles::endRun() noexcept {
    for (auto& slot : open_) slot.reset();
    if (directory_) os::closeDirectory(*directory_);
    directory_.reset();
}

}  // namespace tamrix
