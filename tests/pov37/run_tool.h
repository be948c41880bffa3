// Starts tamrix-pov37 with the one launcher of the tests, as a shell does, with standard
// output and standard error caught apart, since the tool's messages belong on the second.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace tamrix::testing {

using ToolRun = Outcome;

struct ToolLimits {
    std::optional<rlim_t> addressSpace;  // RLIMIT_AS
    std::optional<rlim_t> fileSize;      // RLIMIT_FSIZE
};

// `program` with its words, standard error caught apart from standard output.
inline ToolRun runWithErrorsApart(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& directory, const ToolLimits& toolLimits = {}) {
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Limits limits;
    limits.separateErrors = true;
    limits.addressSpace = toolLimits.addressSpace;
    limits.fileSize = toolLimits.fileSize;
    return run(command, directory, limits);
}

inline ToolRun runTool(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                       const ToolLimits& limits = {}) {
    return runWithErrorsApart(TAMRIX_POV37, arguments, directory, limits);
}

// Whether the programs run under an emulator (a cross build's tests).
inline bool underEmulator() { return std::getenv("TAMRIX_TEST_LAUNCHER") != nullptr; }

}  // namespace tamrix::testing
