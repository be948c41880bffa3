// Starts tamrix-pov37 as a shell does: every signal at its default, none blocked, standard
// input empty, and only the limit a case asks for. Standard output and standard error are
// caught apart, since the tool's messages belong on the second.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"

namespace tamrix::testing {

struct ToolRun {
    bool exited = false;
    int status = -1;  // the exit status, or the signal that ended it
    std::string out;
    std::string err;
};

// The emulator words a cross-built program runs under (empty on the build machine).
inline std::vector<std::string> launcherWords() {
    std::vector<std::string> words;
    if (const char* launcher = std::getenv("TAMRIX_TEST_LAUNCHER")) {
        std::istringstream split(launcher);
        for (std::string word; split >> word;) words.push_back(word);
    }
    return words;
}

struct ToolLimits {
    std::optional<rlim_t> addressSpace;  // RLIMIT_AS
    std::optional<rlim_t> fileSize;      // RLIMIT_FSIZE; SIGXFSZ stays at its default
};

inline ToolRun runBuilt(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& directory, const ToolLimits& limits = {}) {
    const ScratchDir capture;
    const std::string outPath = (capture / "stdout").string();
    const std::string errPath = (capture / "stderr").string();
    std::vector<std::string> words = launcherWords();
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const auto& [resource, value] : {std::pair{RLIMIT_AS, limits.addressSpace}, std::pair{RLIMIT_FSIZE, limits.fileSize}}) {
            const rlimit limit{value.value_or(RLIM_INFINITY), value.value_or(RLIM_INFINITY)};
            if (value && setrlimit(resource, &limit) != 0) _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun result;
    int wstatus = 0;
    if (child < 0 || waitpid(child, &wstatus, 0) != child) return result;
    result.exited = WIFEXITED(wstatus);
    result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    result.out = capture.read("stdout");
    result.err = capture.read("stderr");
    return result;
}

inline ToolRun runTool(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                       const ToolLimits& limits = {}) {
    return runBuilt(TAMRIX_POV37, arguments, directory, limits);
}

}  // namespace tamrix::testing
