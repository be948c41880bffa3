// The terminal calls on Windows: a console is switched to escape sequences and UTF-8
// output for each write, and put back as it was right after it.
#include <io.h>
#include <windows.h>

#include "console/terminal.h"

namespace tamrix::terminal_io {

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

DWORD savedMode = 0;
UINT savedCodePage = 0;
bool prepared = false;

}  // namespace

bool isTerminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(fd), &mode) != 0;
}

Size size(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handleOf(fd), &info)) return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

void prepare(int fd) {
    const HANDLE handle = handleOf(fd);
    if (prepared || !GetConsoleMode(handle, &savedMode)) return;
    savedCodePage = GetConsoleOutputCP();
    SetConsoleMode(handle, savedMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    SetConsoleOutputCP(CP_UTF8);
    prepared = true;
}

void restore(int fd) {
    if (!prepared) return;
    SetConsoleMode(handleOf(fd), savedMode);
    SetConsoleOutputCP(savedCodePage);
    prepared = false;
}

void writeAll(int fd, std::string_view bytes) {
    // Straight to the handle: the C run time's text mode would turn LF into CR LF.
    const HANDLE handle = handleOf(fd);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

}  // namespace tamrix::terminal_io
