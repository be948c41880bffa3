// The screen on a terminal, a file or a pipe: the two renderers of the model, and the
// calls into the operating system they make (terminal_posix.cpp, terminal_windows.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "console/screen.h"

namespace tamrix {

namespace terminal_io {
struct Size {
    int rows = 0;
    int columns = 0;
};
bool isTerminal(int fd);
// Rows and columns of the terminal on `fd`; zeros when it cannot tell.
Size size(int fd);
// Readies a terminal for escape sequences and UTF-8 where that takes a switch; restore
// puts back what prepare changed.
void prepare(int fd);
void restore(int fd);
// Writes all of `bytes` as far as the other end takes them. Errors are dropped: the
// run goes on when nobody reads its screen.
void writeAll(int fd, std::string_view bytes);
}  // namespace terminal_io

// Where a renderer's bytes go; each call is one write to the terminal or file.
using OutputSink = std::function<void(std::string_view bytes)>;

// The terminal on `fd`: the model drawn in its top-left 80 by 25 cells (the VT renderer),
// or as lines in colour where the terminal has no room for the screen. The terminal is
// brought up to the model at each present, beep and the finish, in one write each,
// readied for that write (where it takes a switch) and put back after it.
std::unique_ptr<Renderer> makeTerminalRenderer(int fd);
// A transcript of the rows, without colours or escape sequences, written at each present,
// beep and the finish (and whenever 16 KiB are collected).
std::unique_ptr<Renderer> makePlainRenderer(int fd);
// The terminal renderer when `fd` is a terminal, else the plain one.
std::unique_ptr<Renderer> makeRendererFor(int fd);

// The same renderers writing to `sink`; the terminal one for a terminal of `size` (zeros:
// 80 by 25).
std::unique_ptr<Renderer> makeTerminalRenderer(OutputSink sink, terminal_io::Size size);
std::unique_ptr<Renderer> makePlainRenderer(OutputSink sink);

// True when a terminal of `size` can show the screen: 80 columns and 24 rows (row 25 is
// only ever cleared), or a size it cannot tell.
bool hasRoomForTheScreen(terminal_io::Size size);
// The screen drawn in place with cursor positioning, on a terminal that has room for it.
std::unique_ptr<Renderer> makeVtRenderer(OutputSink sink, terminal_io::Size size);
// The rows as lines in colour with CR LF line ends: the form on a terminal without room
// for the screen.
std::unique_ptr<Renderer> makeColourLineRenderer(OutputSink sink);

}  // namespace tamrix
