#include "textio/terminal.h"

namespace tamrix {
// First cut: to be written.
std::unique_ptr<Renderer> makeVtRenderer(int) { return nullptr; }
std::unique_ptr<Renderer> makePlainRenderer(int) { return nullptr; }
std::unique_ptr<Renderer> makeRendererFor(int) { return nullptr; }
}  // namespace tamrix
