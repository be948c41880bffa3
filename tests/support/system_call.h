// Where a running process stands: the system call it is in, as /proc shows it, and what its
// descriptors lead to. A test that must act at one moment of a run (while it waits for a
// lock, while its write is held up) waits for that moment here instead of guessing it with
// a sleep. And the words that start a program under strace, which slows or fails the system
// calls on one file of the run.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tamrix::testing {

// The system call a process is in, its first three arguments, and whether it sleeps there
// (waits for something: a lock, a device) rather than being stopped by a tracer or just
// passing through.
struct SystemCall {
    long number = -1;
    unsigned long arguments[3] = {0, 0, 0};
    bool sleeping = false;
};

// The state letter of /proc/PID/stat ('R' running, 'S' sleeping, 't' stopped by a tracer,
// 'Z' ended...), or 0 when the process is gone.
inline char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// What /proc/PID/syscall says: the call the process waits in (or is stopped in, under a
// tracer); nothing while it runs in user space, when it is gone, or where /proc cannot say.
inline std::optional<SystemCall> currentSystemCall(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") return std::nullopt;
    SystemCall call;
    try {
        call.number = std::stol(first);
        for (unsigned long& argument : call.arguments) {
            std::string word;
            if (!(in >> word)) return std::nullopt;
            argument = std::stoul(word, nullptr, 16);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (call.number < 0) return std::nullopt;
    call.sleeping = processState(pid) == 'S';
    return call;
}

// Where a process's descriptor leads ("" when it has no such descriptor).
inline std::string descriptorTarget(pid_t pid, unsigned long descriptor) {
    std::error_code error;
    const auto target =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), error);
    return error ? std::string() : target.string();
}

// Whether the process has not ended yet (a zombie has).
inline bool stillRunning(pid_t pid) {
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Waits until the process is in a system call that `wanted` accepts (true), or has ended
// (false).
template <typename Wanted>
bool waitForSystemCall(pid_t pid, Wanted wanted) {
    while (stillRunning(pid)) {
        if (const auto call = currentSystemCall(pid); call && wanted(*call)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Whether /proc shows the system calls of the program's processes here: a kernel built
// without it does not, and under the emulator that runs a cross-built program it shows the
// emulator's calls, in the numbers of another machine.
inline bool systemCallsVisible() {
    return std::getenv("TAMRIX_TEST_LAUNCHER") == nullptr && std::ifstream("/proc/self/syscall").good();
}

// strace, where it can do its work: installed, allowed to trace here (a container may forbid
// it), and no emulator in between, whose own calls strace would meet instead.
inline bool haveStrace() {
    return std::getenv("TAMRIX_TEST_LAUNCHER") == nullptr && std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

// The words that start `command` in `directory` under strace with the calls named by `calls`
// (trace=...) on the file `name` of that directory alone treated as `injection` says
// (inject=...). strace knows the file by the name as the program gives it and, for calls on
// a descriptor, by where the descriptor leads. strace passes the program's ending on: its
// exit status, or the signal that ended it. The leak checker of a build with the address
// checker cannot work under a tracer (it would end every run with status 1), so it is
// turned off there; nothing else of the environment changes.
inline std::vector<std::string> underStrace(const std::filesystem::path& directory, const std::string& name,
                                            const std::string& calls, const std::string& injection,
                                            const std::vector<std::string>& command) {
    const char* checker = std::getenv("ASAN_OPTIONS");
    const std::string checkerOptions = std::string(checker != nullptr ? checker : "") + ":detect_leaks=0";
    std::vector<std::string> words = {"strace", "-o", "/dev/null", "-E", "ASAN_OPTIONS=" + checkerOptions,
                                      "-P", (std::filesystem::canonical(directory) / name).string(), "-P", name,
                                      "-e", "trace=" + calls, "-e", "inject=" + injection};
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

// The process of `program` that strace (process `tracer`) started, once it runs that
// program (strace starts short-lived children of its own first, to try the system out).
inline pid_t tracedChild(pid_t tracer, const std::filesystem::path& program) {
    std::error_code error;
    const auto wanted = std::filesystem::canonical(program, error);
    const std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    while (stillRunning(tracer)) {
        std::ifstream in(children);
        for (pid_t child = 0; in >> child;) {
            const auto runs = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
            if (!error && runs == wanted) return child;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return -1;
}

}  // namespace tamrix::testing
