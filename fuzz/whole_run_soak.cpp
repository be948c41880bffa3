// Soak: ten thousand whole runs in one process over generated inputs, each checked as the
// whole-run fuzz target checks it. Memory in use, open descriptors and resident size are
// taken after the first thousand runs and again at the end; the heap in use and the
// descriptors must not have grown. Built with the fuzz targets, so it runs under
// AddressSanitizer and UndefinedBehaviorSanitizer.
//
//   whole_run_soak [runs [checkpoint]]      defaults 10000 and 1000
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "whole_run.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMRIX_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAMRIX_SOAK_ASAN 1
#endif
#ifdef TAMRIX_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

struct Usage {
    std::size_t heapBytes = 0;
    std::size_t descriptors = 0;
    std::size_t residentKiB = 0;
};

std::size_t heapInUse() {
#ifdef TAMRIX_SOAK_ASAN
    // The sanitizer's own count: freed blocks held in quarantine are not in it.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

Usage measure() {
    Usage usage;
    usage.heapBytes = heapInUse();
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++usage.descriptors;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) usage.residentKiB = std::strtoull(line.c_str() + 6, nullptr, 10);
    return usage;
}

const std::vector<std::string> baseLines = {
    "Viewing file  (mandel.pot)",
    "Lviewer 3-D view information",
    "--------------------------------------",
    "Field center  (0.5 0.5 1)",
    "Rotation      : 30.0 0.0 0.0",
    "Light vector  : 0.577 0.577 0.577",
    "Ambient light : 0.25",
    "Shading       : Gouraud",
    "Colour map    : default.map",
    "Eye distance: 200000",
    "Eye position  (0.5 -1 1.25)",
    "Target point  (0.5 0.75 0.1)",
    "Up vector     (0 0 1)",
    "Field size    : 640 x 480",
    "View saved with [F1]",
};

const std::vector<std::string> words = {"1", "2", "-1", "2.5", "-32768", "makedoc", "MAKEDOC", "-h", "", "3", "1e5", "\t2"};

const std::string noise = " )(.-+eE&H0123456789\r\n\x1a\t,x";

// A view file near the usual layout: some lines changed, dropped, repeated or cut, some
// numbers replaced by extreme ones, bytes of the file's special characters sprinkled in.
std::string generate(std::mt19937& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string word = words[pick(words.size())];
    std::vector<std::string> lines = baseLines;
    const std::size_t edits = pick(6);
    for (std::size_t e = 0; e < edits && !lines.empty(); ++e) {
        std::string& line = lines[pick(lines.size())];
        switch (pick(6)) {
            case 0: line.insert(pick(line.size() + 1), 1, noise[pick(noise.size())]); break;
            case 1:
                if (!line.empty()) line.erase(pick(line.size()), 1);
                break;
            case 2: line.resize(pick(line.size() + 1)); break;
            case 3: line += std::string(pick(300), ' '); break;
            case 4: line = line.substr(0, 15) + (pick(2) ? "1e38 3e38 9e37)" : "0 0 0)"); break;
            case 5: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size()))); break;
        }
    }
    const std::string ends[] = {"\r\n", "\r", "\n", "\r\n\n"};
    const std::string& end = ends[pick(4) == 0 ? pick(4) : 0];
    std::string info;
    for (const auto& line : lines) info += line + end;
    if (pick(20) == 0) return word;  // no info.txt at all
    return word + "\n" + info;
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const long checkpoint = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    if (runs < 1 || checkpoint < 1 || checkpoint >= runs) {
        std::fprintf(stderr, "usage: whole_run_soak [runs [checkpoint]], checkpoint below runs\n");
        return 2;
    }
    tamrix::fuzz::ScratchRoot root("soak");

    std::mt19937 random(20261222);
    Usage early;
    std::map<int, long> outcomes;  // exit status -> runs
    for (long run = 1; run <= runs; ++run) {
        const std::string input = generate(random);
        ++outcomes[tamrix::fuzz::checkedRun(root.path(), root.path() / "work", input)];
        if (run == checkpoint) early = measure();
    }
    const Usage late = measure();

    std::printf("%ld runs; by exit status:", runs);
    for (const auto& [status, count] : outcomes) std::printf(" %d: %ld", status, count);
    std::printf("\n");
    std::printf("after run %ld: heap in use %zu bytes, %zu descriptors, resident %zu KiB\n", checkpoint, early.heapBytes,
                early.descriptors, early.residentKiB);
    std::printf("after run %ld: heap in use %zu bytes, %zu descriptors, resident %zu KiB\n", runs, late.heapBytes,
                late.descriptors, late.residentKiB);
    bool steady = true;
    // A few bytes of lazily made library state may come late; a leak of even one byte
    // per run over the nine thousand runs after the checkpoint is far above this.
    constexpr std::size_t slack = 4096;
    if (late.heapBytes > early.heapBytes + slack) {
        std::printf("heap grew by %zu bytes\n", late.heapBytes - early.heapBytes);
        steady = false;
    }
    if (late.descriptors != early.descriptors) {
        std::printf("descriptors went from %zu to %zu\n", early.descriptors, late.descriptors);
        steady = false;
    }
    std::printf("%s\n", steady ? "memory steady" : "memory NOT steady");
    return steady ? 0 : 1;
}
