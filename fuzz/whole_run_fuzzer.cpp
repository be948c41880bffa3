// A whole run in-process on any info.txt bytes with any command word: no crash, no
// sanitizer report, nothing written outside a fresh working directory, info.txt never
// changed, a failed run leaves nothing behind, a successful one exactly one complete
// scene or guide. See whole_run.h for the input layout.
#include <cstdint>
#include <filesystem>
#include <string>

#include "whole_run.h"

namespace {

// The working directory of each run lies in a scratch root of its own, so that a write
// beside it shows up; the process's current directory is watched as well.
const tamrix::fuzz::ScratchRoot& scratch() {
    static const tamrix::fuzz::ScratchRoot root("whole-run");
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& root = scratch().path();
    (void)tamrix::fuzz::checkedRun(root, root / "work", std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
