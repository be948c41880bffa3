#include "console/terminal.h"

namespace tamrix {

namespace {

// The terminal's sink: readied for each write and put back after it, so that nothing
// stays switched should the process end between two writes.
OutputSink terminalSink(int fd) {
    return [fd](std::string_view bytes) {
        terminal_io::prepare(fd);
        terminal_io::writeAll(fd, bytes);
        terminal_io::restore(fd);
    };
}

}  // namespace

bool hasRoomForTheScreen(terminal_io::Size size) {
    return (size.rows <= 0 || size.rows >= Console::lastOutputRow) && (size.columns <= 0 || size.columns >= Console::columns);
}

std::unique_ptr<Renderer> makeTerminalRenderer(OutputSink sink, terminal_io::Size size) {
    if (!hasRoomForTheScreen(size)) return makeColourLineRenderer(std::move(sink));
    return makeVtRenderer(std::move(sink), size);
}

std::unique_ptr<Renderer> makeTerminalRenderer(int fd) { return makeTerminalRenderer(terminalSink(fd), terminal_io::size(fd)); }

std::unique_ptr<Renderer> makeRendererFor(int fd) {
    return terminal_io::isTerminal(fd) ? makeTerminalRenderer(fd) : makePlainRenderer(fd);
}

}  // namespace tamrix
