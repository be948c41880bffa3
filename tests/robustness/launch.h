// Starting the built program as a shell does: every signal at its default, none held, and
// only the limits a case asks for. The test runner may have changed its own dispositions
// and mask; none of that reaches the child.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_error.h"
#include "support/scratch.h"

namespace tamrix::testing {

struct Limits {
    std::optional<rlim_t> openFiles;                               // RLIMIT_NOFILE
    std::optional<rlim_t> fileSize;                                // RLIMIT_FSIZE; SIGXFSZ stays at its default
    std::optional<rlim_t> addressSpace;                            // RLIMIT_AS
    std::optional<std::string> standardOutput;                     // a file to write the screen to instead of the capture
    std::optional<std::string> standardInput;                      // instead of /dev/null
    std::vector<std::pair<std::string, std::string>> environment;  // added to the test's own
};

struct Outcome {
    bool exited = false;
    int status = -1;  // the exit status, or minus the signal that ended the process
    std::string out;  // standard output and standard error, as they came
};

// A running child with its output caught through a pipe.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

// The program's words with the emulator a cross-built program runs under put in front.
inline std::vector<std::string> launchWords(const std::vector<std::string>& command) {
    std::vector<std::string> words;
    const char* launcher = std::getenv("TAMRIX_TEST_LAUNCHER");
    bool ours = !command.empty() && command.front() == TAMRIX_BINARY;
#ifdef TAMRIX_FAILING_NEW
    ours = ours || (!command.empty() && command.front() == TAMRIX_FAILING_NEW);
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
    int pipeEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) std::abort();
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
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        if (limits.standardOutput) {
            const int screen = open(limits.standardOutput->c_str(), O_WRONLY);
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
    close(pipeEnds[1]);
    return Child{child, pipeEnds[0]};
}

// Reads the child's output to its end and waits for it.
inline Outcome finish(Child& child) {
    Outcome outcome;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(child.output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(child.output);
    child.output = -1;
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

// The example view, as the viewer writes it.
inline const std::string& exampleInfo() {
    static const std::string info = readSourceFile("examples/info.txt");
    return info;
}

// What one undisturbed run of the program with `word` appends to `file`, from the example view.
inline const std::string& cleanOutput(const std::string& word, const std::string& file) {
    static std::map<std::string, std::string> outputs;
    std::string& output = outputs[word];
    if (output.empty()) {
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo());
        const Outcome outcome = run({TAMRIX_BINARY, word}, dir.path());
        if (!outcome.exited || outcome.status != 0) ADD_FAILURE() << "a plain run failed:\n"
                                                                  << outcome.out;
        output = dir.read(file);
    }
    return output;
}

// The failure report as the screen shows it.
inline std::string reportLine(RunError error, Site site) {
    return "Error " + std::to_string(errorNumber(error)) + "  at pgm-ctr: " + std::to_string(siteNumber(site));
}

// The last row of a transcript that holds anything, without its trailing blanks.
inline std::string lastShownRow(const std::string& out) {
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::size_t start = text.rfind('\n');
    std::string row = start == std::string::npos ? text : text.substr(start + 1);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

}  // namespace tamrix::testing
