// readLine over any file contents. The lines delivered, with the bytes skipped between
// them, must account for the whole file up to its first Ctrl-Z, byte for byte:
// - a line is the next bytes of the file, at most 255 of them, never a Ctrl-Z;
// - a CR inside a line follows an LF of the same line (any other CR ends a line);
// - a line shorter than 255 ends at the end of the file or at a CR that is dropped
//   together with every LF right behind it; a line of 255 ends where it is cut;
// - the read after the last line is refused with 62, and only once everything has been read.
// The same bytes through a FIFO, written in pieces of sizes the input chooses, give the
// same lines: a read that comes back short does not end the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Every line until the read that is refused, from the FIFO `name` fed by `bytes` in pieces.
std::vector<tamrix::Text> linesThroughAFifo(std::string_view bytes) {
    const auto path = scratch().path() / "fifo.txt";
    static const bool made = ::mkfifo(path.c_str(), 0600) == 0;
    TAMRIX_FUZZ_CHECK(made, "no FIFO could be made");
    std::thread writer([&] {
        // A reader that stops at a Ctrl-Z leaves the rest unread: the writer's own SIGPIPE
        // is held for this thread alone and goes with it; the write just fails.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int out = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0) return;
        std::size_t at = 0;
        for (std::size_t piece = 0; at < bytes.size(); ++piece) {
            // Sizes from 1 to 64 taken from the bytes themselves, so each input has its own.
            const std::size_t size = std::min<std::size_t>(1 + static_cast<unsigned char>(bytes[piece % bytes.size()]) % 64,
                                                           bytes.size() - at);
            if (::write(out, bytes.data() + at, size) < 0) break;
            at += size;
            std::this_thread::yield();
        }
        ::close(out);
    });
    std::vector<tamrix::Text> lines;
    {
        tamrix::TextFiles files(scratch().path());
        files.openInput(FileNumber::info, "fifo.txt", Site::openInfoFile);
        for (;;) {
            try {
                lines.push_back(files.readLine(FileNumber::info, Site::readInfoLine));
            } catch (const RunFailure& failure) {
                TAMRIX_FUZZ_CHECK(failure.error == RunError::readPastEnd, "the FIFO refused with %d",
                                  tamrix::errorNumber(failure.error));
                break;
            }
        }
    }
    writer.join();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    tamrix::fuzz::writeFile(scratch().path() / "info.txt", file);

    const std::size_t end = std::min(file.find(ctrlZ), file.size());
    std::size_t at = 0;  // the first byte not yet accounted for

    std::vector<tamrix::Text> lines;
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
        lines.push_back(line);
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
    if (!file.empty()) {
        TAMRIX_FUZZ_CHECK(linesThroughAFifo(file) == lines, "the FIFO gave other lines than the file for \"%s\"",
                          visible(file).c_str());
    }
    return 0;
}
