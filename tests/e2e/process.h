// Runs a program as a real process in a given directory, with standard input empty and
// standard output and standard error caught in files.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace tamrix::testing {

struct ProcessResult {
    bool exited = false;  // false when a signal ended it
    int status = -1;      // the exit status when it exited, else the signal
    std::string out;
    std::string err;
};

// clang-format off
enum class StandardOutput { file, closedPipe };
// clang-format on

inline ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory,
                                StandardOutput output = StandardOutput::file) {
    const ScratchDir capture;
    const std::string outPath = (capture / "stdout").string();
    const std::string errPath = (capture / "stderr").string();
    std::vector<char*> argv;
    // A cross-built program cannot be started directly: it goes through the emulator that
    // runs the tests, whose command words TAMRIX_TEST_LAUNCHER holds (set by the toolchain).
    std::vector<std::string> launcher;
    const char* launcherWords = std::getenv("TAMRIX_TEST_LAUNCHER");
    if (launcherWords != nullptr && program == std::filesystem::path(TAMRIX_BINARY)) {
        std::istringstream words(launcherWords);
        for (std::string word; words >> word;) launcher.push_back(word);
    }
    for (std::string& word : launcher) argv.push_back(word.data());
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (output == StandardOutput::closedPipe) {
        if (pipe(pipeEnds) != 0) std::abort();
        close(pipeEnds[0]);  // nobody will ever read: every write meets a broken pipe
    }
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = output == StandardOutput::file ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                                       : pipeEnds[1];
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    ProcessResult result;
    int wstatus = 0;
    if (child < 0 || waitpid(child, &wstatus, 0) != child) return result;
    result.exited = WIFEXITED(wstatus);
    result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    result.out = capture.read("stdout");
    result.err = capture.read("stderr");
    return result;
}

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
