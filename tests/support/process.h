// Starting a program as a shell does, in a directory of its own: every signal at its
// default, none held, standard input from /dev/null unless a case says otherwise, and only
// the limits a case asks for. The test runner may have changed its own dispositions and
// mask; none of that reaches the child. Standard output (and, unless kept apart, standard
// error) is caught through a pipe as it comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tamrix::testing {

// A build with the address and undefined-behaviour checkers: their run-time opens files of
// its own, and its check of a virtual call needs a spare descriptor (without one it reports
// every such call as a fault), so a run with almost no descriptors left, or one that counts
// the program's own calls to open and close, does not say what it says in a plain build.
#ifdef TAMRIX_SANITIZED
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

struct Limits {
    std::optional<rlim_t> openFiles{};                               // RLIMIT_NOFILE
    std::optional<rlim_t> addressSpace{};                            // RLIMIT_AS
    std::optional<rlim_t> fileSize{};                                // RLIMIT_FSIZE, as `ulimit -f` sets it
    std::optional<std::string> standardOutput{};                     // a file to write the screen to instead of the capture
    bool appendOutput = false;                                       // that file opened as `>>` opens it
    bool closedOutput = false;                                       // a pipe nobody will ever read: every write meets EPIPE
    bool separateErrors = false;                                     // standard error caught apart, in Outcome::err
    std::optional<std::string> standardInput{};                      // instead of /dev/null
    std::vector<std::pair<std::string, std::string>> environment{};  // added to the test's own
};

struct Outcome {
    bool exited = false;
    int status = -1;  // the exit status, or minus the signal that ended the process
    std::string out;  // standard output, and standard error unless kept apart
    std::string err;  // standard error when kept apart
};

// A running child with its output caught through pipes (-1 where nothing is caught).
struct Child {
    pid_t pid = -1;
    int output = -1;
    int errors = -1;
};

// The program's words with the emulator a cross-built program runs under put in front
// (TAMRIX_TEST_LAUNCHER, set by the toolchain), for the programs of this project alone.
inline std::vector<std::string> launchWords(const std::vector<std::string>& command) {
    std::vector<std::string> words;
    const char* launcher = std::getenv("TAMRIX_TEST_LAUNCHER");
    bool ours = !command.empty() && command.front() == TAMRIX_BINARY;
#ifdef TAMRIX_FAILING_NEW
    ours = ours || (!command.empty() && command.front() == TAMRIX_FAILING_NEW);
#endif
#ifdef TAMRIX_POV37
    ours = ours || (!command.empty() && command.front() == TAMRIX_POV37);
#endif
    if (launcher != nullptr && ours) {
        std::istringstream split(launcher);
        for (std::string word; split >> word;) words.push_back(word);
    }
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

// Starts `command` (program first) in `directory`.
inline Child start(const std::vector<std::string>& command, const std::filesystem::path& directory,
                   const Limits& limits = {}) {
    int outputEnds[2] = {-1, -1};
    int errorEnds[2] = {-1, -1};
    if (pipe2(outputEnds, O_CLOEXEC) != 0) std::abort();
    if (limits.separateErrors && pipe2(errorEnds, O_CLOEXEC) != 0) std::abort();
    if (limits.closedOutput) {
        close(outputEnds[0]);  // nobody will ever read
        outputEnds[0] = -1;
    }
    std::vector<std::string> copies = launchWords(command);
    std::vector<char*> argv;
    for (auto& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // As a shell leaves them: default dispositions (exec keeps an ignored signal
        // ignored), an empty mask.
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int in = open(limits.standardInput ? limits.standardInput->c_str() : "/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0) _exit(126);
        if (in != 0) close(in);
        dup2(outputEnds[1], 1);
        dup2(limits.separateErrors ? errorEnds[1] : outputEnds[1], 2);
        if (limits.standardOutput) {
            const int flags = O_WRONLY | (limits.appendOutput ? O_APPEND | O_CREAT : 0);
            const int screen = open(limits.standardOutput->c_str(), flags, 0644);
            if (screen < 0 || dup2(screen, 1) < 0) _exit(126);
            if (screen != 1) close(screen);
        }
        const auto limit = [](int resource, std::optional<rlim_t> value) {
            if (!value) return;
            const rlimit set{*value, *value};
            if (setrlimit(resource, &set) != 0) _exit(126);
        };
        limit(RLIMIT_FSIZE, limits.fileSize);
        limit(RLIMIT_NOFILE, limits.openFiles);
        limit(RLIMIT_AS, limits.addressSpace);
        for (const auto& [name, value] : limits.environment) setenv(name.c_str(), value.c_str(), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outputEnds[1]);
    if (errorEnds[1] >= 0) close(errorEnds[1]);
    return Child{child, outputEnds[0], errorEnds[0]};
}

// Reads the child's output to its end (both pipes at once, so that neither fills up) and
// waits for it.
inline Outcome finish(Child& child) {
    Outcome outcome;
    char buffer[4096];
    for (;;) {
        pollfd ends[2] = {{child.output, POLLIN, 0}, {child.errors, POLLIN, 0}};
        if (child.output < 0 && child.errors < 0) break;
        if (poll(ends, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& end = i == 0 ? child.output : child.errors;
            if (end < 0 || ends[i].revents == 0) continue;
            const ssize_t got = read(end, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(end);
                end = -1;
                continue;
            }
            (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
        }
    }
    int wstatus = 0;
    if (child.pid < 0 || waitpid(child.pid, &wstatus, 0) != child.pid) return outcome;
    outcome.exited = WIFEXITED(wstatus);
    outcome.status = outcome.exited ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    return outcome;
}

inline Outcome run(const std::vector<std::string>& command, const std::filesystem::path& directory,
                   const Limits& limits = {}) {
    Child child = start(command, directory, limits);
    return finish(child);
}

// `program` with its words, standard error caught apart from standard output (where a
// program's messages belong, not among what it shows).
inline Outcome runWithErrorsApart(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& directory, Limits limits = {}) {
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    limits.separateErrors = true;
    return run(command, directory, limits);
}

// Whether the programs run under an emulator (a cross build's tests).
inline bool underEmulator() { return std::getenv("TAMRIX_TEST_LAUNCHER") != nullptr; }

// The program on PATH with that name, if there is one.
inline std::optional<std::filesystem::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string all(path);
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::filesystem::path candidate = std::filesystem::path(all.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace tamrix::testing
