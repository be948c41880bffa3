#include "view/browser.h"

#include <cstdio>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tamrix::view {

namespace {

void sayNotOpened(const std::string& why) {
    std::fprintf(stderr, "tamrix-view: the browser could not be started (%s); open the address above in a browser\n", why.c_str());
    std::fflush(stderr);
}

}  // namespace

#ifdef _WIN32

void openBrowser(const std::string& address) {
    const std::wstring wide(address.begin(), address.end());  // the address is ASCII
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) sayNotOpened("ShellExecute failed with " + std::to_string(result));
}

#else

void openBrowser(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener and the browser it starts get the signals as a shell gives them: not the
    // ignored SIGPIPE and SIGXFSZ of this program, nor its mask.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaulted;
    sigemptyset(&defaulted);
    sigaddset(&defaulted, SIGPIPE);
#ifdef SIGXFSZ
    sigaddset(&defaulted, SIGXFSZ);
#endif
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A process group of its own: the Ctrl-C that ends this program in its terminal does not
    // reach a browser it started, which the user goes on using.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    const int error = posix_spawnp(&child, "xdg-open", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        sayNotOpened(std::string("xdg-open: ") + std::strerror(error));
        return;
    }
    // The opener may wait for the browser: it is waited for aside, and only its failure said.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
            sayNotOpened("xdg-open could not be run");
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            sayNotOpened("xdg-open failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
        }
    }).detach();
}

#endif

}  // namespace tamrix::view
