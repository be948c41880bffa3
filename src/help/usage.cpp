#include "help/usage.h"

namespace tamrix {
// First cut: to be written.
void showUsage(Console&) {}
}  // namespace tamrix
