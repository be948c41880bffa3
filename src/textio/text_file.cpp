/*
 * Keeps the working directory for TextFiles; its operations have empty bodies and touch no file.
 */
#include "textio/text_file.h"

namespace tamrix {
// First cut: to be written.
struct OpenFile {};
TextFiles::TextFiles(std::filesystem::path workingDirectory) : workingDirectory_(std::move(workingDirectory)) {}
// Defined here, after OpenFile, because destroying the unique_ptr members needs that type to be
// complete.
TextFiles::~TextFiles() = default;
void TextFiles::openInput(FileNumber, const Text&, Site) {}
void TextFiles::openAppend(FileNumber, const Text&, Site) {}
Text TextFiles::readLine(FileNumber, Site) { return {}; }
void TextFiles::writeText(FileNumber, const Text&, Site) {}
void TextFiles::writeNumber(FileNumber, const Extended&, Site) {}
void TextFiles::writeLineEnd(FileNumber, Site) {}
void TextFiles::closeAllFiles(Site) {}
void TextFiles::endRun() {}
}  // namespace tamrix
