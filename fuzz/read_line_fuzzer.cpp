// readLine over any file contents. The lines delivered, with the bytes skipped between
// them, must account for the whole file up to its first Ctrl-Z, byte for byte:
// - a line is the next bytes of the file, at most 255 of them, never a Ctrl-Z;
// - a CR inside a line follows an LF of the same line (any other CR ends a line);
// - a line shorter than 255 ends at the end of the file or at a CR that is dropped
//   together with every LF right behind it; a line of 255 ends where it is cut;
// - the read after the last line is refused with 62, and only once everything has been read.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "files/text_file.h"

namespace {

using tamrix::FileNumber;
using tamrix::RunError;
using tamrix::RunFailure;
using tamrix::Site;
using tamrix::fuzz::visible;

constexpr char ctrlZ = 26;
constexpr char cr = 13;
constexpr char lf = 10;

const tamrix::fuzz::ScratchRoot& scratch() {
    static const tamrix::fuzz::ScratchRoot root("read-line");
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    tamrix::fuzz::writeFile(scratch().path() / "info.txt", file);

    const std::size_t end = std::min(file.find(ctrlZ), file.size());
    std::size_t at = 0;  // the first byte not yet accounted for

    tamrix::TextFiles files(scratch().path());
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    // Every line takes at least one byte (an empty line its CR), so more reads than
    // bytes means the reader goes round without moving.
    for (std::size_t reads = 0;; ++reads) {
        TAMRIX_FUZZ_CHECK(reads <= end, "more lines than bytes in \"%s\"", visible(file).c_str());
        tamrix::Text line;
        try {
            line = files.readLine(FileNumber::info, Site::readInfoLine);
        } catch (const RunFailure& failure) {
            TAMRIX_FUZZ_CHECK(failure.error == RunError::readPastEnd, "refused with %d", tamrix::errorNumber(failure.error));
            TAMRIX_FUZZ_CHECK(at == end, "end reported at byte %zu of %zu in \"%s\"", at, end, visible(file).c_str());
            break;
        }
        TAMRIX_FUZZ_CHECK(line.size() <= 255, "line of %zu characters", line.size());
        TAMRIX_FUZZ_CHECK(at + line.size() <= end && file.substr(at, line.size()) == line,
                          "line \"%s\" is not the bytes at %zu of \"%s\"", visible(line).c_str(), at, visible(file).c_str());
        for (std::size_t i = 0; i < line.size(); ++i) {
            TAMRIX_FUZZ_CHECK(line[i] != cr || (i > 0 && line[i - 1] == lf), "CR kept at %zu of line \"%s\"", i,
                              visible(line).c_str());
        }
        at += line.size();
        if (line.size() == 255) continue;
        if (at == end) {
            TAMRIX_FUZZ_CHECK(!line.empty(), "empty line delivered at the end of \"%s\"", visible(file).c_str());
            continue;
        }
        TAMRIX_FUZZ_CHECK(file[at] == cr && (line.empty() || line.back() != lf),
                          "line \"%s\" ends before byte %zu of \"%s\" without a CR that ends it", visible(line).c_str(), at,
                          visible(file).c_str());
        ++at;
        while (at < end && file[at] == lf) ++at;
    }
    files.endRun();
    return 0;
}
