#include "textio/command_tail.h"

namespace tamrix {
// First cut: to be written.
Text commandTail(std::span<const char* const>) { return {}; }
}  // namespace tamrix
