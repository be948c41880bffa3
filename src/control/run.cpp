#include "control/run.h"

namespace tamrix {
// First cut: to be written.
int runProgram(std::string_view, Console&, const std::filesystem::path&) { return 0; }
}  // namespace tamrix
