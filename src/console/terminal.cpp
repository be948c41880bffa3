#include "console/terminal.h"

namespace tamrix {

std::unique_ptr<Renderer> makeRendererFor(int fd) {
    return terminal_io::isTerminal(fd) ? makeVtRenderer(fd) : makePlainRenderer(fd);
}

}  // namespace tamrix
