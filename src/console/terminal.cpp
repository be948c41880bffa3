#include "console/terminal.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tamrix {

namespace {

// A VT renderer on a real terminal, which is put back as it was after the last write.
class TerminalRenderer final : public Renderer {
public:
    explicit TerminalRenderer(int fd) : fd_(fd) {
        terminal_io::prepare(fd);
        inner_ = makeVtRenderer([fd](std::string_view bytes) { terminal_io::writeAll(fd, bytes); },
                                terminal_io::size(fd));
    }
    void cellChanged(const Console& console, int row, int column) override { inner_->cellChanged(console, row, column); }
    void screenCleared(const Console& console) override { inner_->screenCleared(console); }
    void scrolled(const Console& console) override { inner_->scrolled(console); }
    void cursorMoved(const Console& console) override { inner_->cursorMoved(console); }
    void rowLeft(const Console& console, int row) override { inner_->rowLeft(console, row); }
    void beep() override { inner_->beep(); }
    void bell(const Console& console) override { inner_->bell(console); }
    void finish(const Console& console) override {
        inner_->finish(console);
        terminal_io::restore(fd_);
    }

private:
    int fd_;
    std::unique_ptr<Renderer> inner_;
};

}  // namespace

std::unique_ptr<Renderer> makeVtRenderer(int fd) { return std::make_unique<TerminalRenderer>(fd); }

std::unique_ptr<Renderer> makePlainRenderer(int fd) {
    return makePlainRenderer([fd](std::string_view bytes) { terminal_io::writeAll(fd, bytes); });
}

std::unique_ptr<Renderer> makeRendererFor(int fd) {
    return terminal_io::isTerminal(fd) ? makeVtRenderer(fd) : makePlainRenderer(fd);
}

#ifndef _WIN32
namespace terminal_io {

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

}  // namespace terminal_io
#endif

}  // namespace tamrix
