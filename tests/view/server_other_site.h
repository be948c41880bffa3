// A page of another site for the cross-origin cases: a second server on 127.0.0.1, another
// port, that serves one page and takes the report its script posts back. One thread
// accepts; each connection is read on a thread of its own, so that a connection the browser
// opens ahead and leaves idle holds nothing up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "view/server_client.h"

namespace tamrix::testing {

class OtherSite {
public:
    explicit OtherSite(std::string page) : page_(std::move(page)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~OtherSite() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& reader : readers_) reader.join();
        if (listener_ >= 0) ::close(listener_);
    }
    OtherSite(const OtherSite&) = delete;
    OtherSite& operator=(const OtherSite&) = delete;

    int port() const { return port_; }
    // The body of POST /report, once it has come (or nothing after `seconds`).
    std::optional<std::string> report(int seconds) {
        std::unique_lock lock(mutex_);
        reported_.wait_for(lock, std::chrono::seconds(seconds), [this] { return report_.has_value(); });
        return report_;
    }

private:
    void acceptAll() {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0) readers_.emplace_back([this, socket] { serve(socket); });
        }
    }
    void serve(int socket) {
        std::string request;
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        char buffer[4096];
        while (!stop_) {
            if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) length = std::stoul(request.substr(at + 16));
            }
            if (headEnd != std::string::npos && request.size() >= headEnd + 4 + length) break;
            pollfd wait{socket, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        if (headEnd != std::string::npos) {
            std::string body;
            if (request.starts_with("POST /report ")) {
                std::lock_guard lock(mutex_);
                report_ = request.substr(headEnd + 4, length);
                reported_.notify_all();
            } else if (request.starts_with("GET /page ")) {
                body = page_;
            }
            const std::string status = body.empty() ? "204 No Content" : "200 OK";
            sendAll(socket, "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        ::close(socket);
    }

    std::string page_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> readers_;  // touched by the acceptor alone until it is joined
    std::mutex mutex_;
    std::condition_variable reported_;
    std::optional<std::string> report_;
};

}  // namespace tamrix::testing
