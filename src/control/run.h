// One run of the program: the command word decides, the chosen job is done, the run ends.
#pragma once

#include <filesystem>
#include <string_view>

#include "console/screen.h"

namespace tamrix {

// Runs the program on `commandTail` with files in `workingDirectory`; returns the exit
// status: 0 for a normal end, the error number after a failure report.
int runProgram(std::string_view commandTail, Console& console, const std::filesystem::path& workingDirectory);

}  // namespace tamrix
