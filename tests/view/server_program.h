// tamrix-view started as a user starts it, in a folder of its own, and its page's address.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace tamrix::testing {

// The field of the example, and a folder to put it in.
inline void putExampleField(const ScratchDir& dir, const std::string& name = "mandel") {
    dir.write(name + ".pot", readSourceFile("examples/mandel.pot"));
    dir.write(name + ".gif", readSourceFile("examples/mandel.gif"));
}

// A running tamrix-view: the first line it printed, its port and token. Ended by its
// process id when the test is over, if it has not ended by itself.
class RunningView {
public:
    // `wrapper`: a program that execs tamrix-view in its own place (setsid, say).
    RunningView(const std::filesystem::path& folder, std::vector<std::string> arguments, const Limits& given = {},
                const std::string& wrapper = {}) {
        std::vector<std::string> command = {TAMRIX_VIEW};
        if (!wrapper.empty()) command.insert(command.begin(), wrapper);
        if (arguments.empty()) arguments = {"--no-browser", "mandel"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Limits limits = given;
        limits.separateErrors = true;
        child_ = start(command, folder, limits);
        // The first line, however long the start-up takes (the field is checked first).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (firstLine_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd wait{child_.output, POLLIN, 0};
            if (::poll(&wait, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(child_.output, &c, 1) != 1) break;
            firstLine_ += c;
        }
        const std::string prefix = "http://127.0.0.1:";
        if (firstLine_.rfind(prefix, 0) == 0 && firstLine_.ends_with("/\n")) {
            const std::size_t slash = firstLine_.find('/', prefix.size());
            port_ = std::stoi(firstLine_.substr(prefix.size(), slash - prefix.size()));
            token_ = firstLine_.substr(slash + 1, firstLine_.size() - slash - 3);
        }
    }
    ~RunningView() {
        if (!ended_) {
            ::kill(child_.pid, SIGKILL);
            finish(child_);
        }
    }
    RunningView(const RunningView&) = delete;
    RunningView& operator=(const RunningView&) = delete;

    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& firstLine() const { return firstLine_; }
    pid_t pid() const { return child_.pid; }
    // What `path` under the token is asked with: "GET /TOKEN/state HTTP/1.1" and the headers
    // a browser on the page sends, the connection closed after the answer.
    std::string get(const std::string& path) const {
        return "GET /" + token_ + "/" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nConnection: close\r\n\r\n";
    }
    std::string post(const std::string& path, const std::string& body, const std::string& type = "application/json") const {
        return "POST /" + token_ + "/" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
               "\r\nOrigin: http://127.0.0.1:" + std::to_string(port_) + "\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // Waits for the program to end by itself (a signal, Done, a failure) and gives the rest.
    Outcome end(int signal = 0) {
        if (signal) ::kill(child_.pid, signal);
        Outcome outcome = finish(child_);
        outcome.out = firstLine_ + outcome.out;
        ended_ = true;
        return outcome;
    }

private:
    Child child_;
    std::string firstLine_;
    int port_ = 0;
    std::string token_;
    bool ended_ = false;
};

}  // namespace tamrix::testing
