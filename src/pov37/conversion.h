// A run of tamrix-pov37: the scene file read as a stream, the chosen scenes converted,
// each output staged and then committed.
#pragma once

#include <filesystem>
#include <ostream>

#include "pov37/options.h"

namespace tamrix::pov37 {

// The exit statuses.
constexpr int done = 0;
constexpr int badInput = 1;  // the input, the height field or the output refused
constexpr int usage = 2;

// Runs the job: help and version go to `out`, messages to `errors`. Memory that runs out
// comes out as std::bad_alloc, for the caller to tell.
int runTool(const Options& options, std::ostream& out, std::ostream& errors);

// The default output of a scene file: beside it, its name without .pov followed by
// -pov37.pov.   "maps/mandel.pov" -> "maps/mandel-pov37.pov";  "notes" -> "notes-pov37.pov"
std::filesystem::path defaultOutput(const std::filesystem::path& scene);

// The output of scene n with --scene all: -n before the .pov of the name, or at its end.
//   ("out.pov", 3) -> "out-3.pov";  ("out", 3) -> "out-3"
std::filesystem::path numberedOutput(const std::filesystem::path& output, int n);

}  // namespace tamrix::pov37
