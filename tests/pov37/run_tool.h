// Starts tamrix-pov37 with the one launcher of the tests (support/process.h), as a shell
// does, with standard error caught apart, since the tool's messages belong on it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace tamrix::testing {

using ToolRun = Outcome;
using ToolLimits = Limits;

inline ToolRun runTool(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                       const Limits& limits = {}) {
    return runWithErrorsApart(TAMRIX_POV37, arguments, directory, limits);
}

}  // namespace tamrix::testing
