#include "help/documentation.h"

namespace tamrix {
// First cut: to be written.
void writeDocumentation(Console&, TextFiles&) {}
}  // namespace tamrix
