// The terminal calls on POSIX systems: a terminal takes escape sequences and UTF-8 as it
// is, so there is nothing to switch on or put back.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal.h"

namespace tamrix::terminal_io {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

Size size(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_row, ws.ws_col};
}

void prepare(int) {}
void restore(int) {}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone left the terminal non-blocking: wait a while for room, then give up.
            pollfd waitFor{fd, POLLOUT, 0};
            if (::poll(&waitFor, 1, 1000) > 0) continue;
        }
        return;  // a closed pipe, a full disk: the screen output is lost, the run goes on
    }
}

}  // namespace tamrix::terminal_io
