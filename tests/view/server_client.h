// A plain HTTP/1.1 client over a real socket to 127.0.0.1, for the running tamrix-view:
// the request is sent as given, byte for byte, so a test can send what no browser would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tamrix::testing {

struct HttpReply {
    int status = 0;  // 0: no answer at all
    std::string headers;
    std::string body;
    bool has(const std::string& header) const { return headers.find(header) != std::string::npos; }
};

// A connected socket to 127.0.0.1:port, or -1.
inline int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

inline bool sendAll(int socket, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t sent = ::send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads until the peer closes or `seconds` pass; true if it closed.
inline bool readToEnd(int socket, std::string& into, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return true;
        into.append(buffer, static_cast<std::size_t>(got));
    }
}

inline HttpReply parseReply(const std::string& raw) {
    HttpReply reply;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    reply.headers = raw.substr(0, headEnd + 2);
    reply.body = raw.substr(headEnd + 4);
    return reply;
}

// Sends the request text whole on a new connection and reads the answer to the close.
inline HttpReply exchange(int port, const std::string& request) {
    const int socket = connectTo(port);
    if (socket < 0) return {};
    std::string raw;
    if (sendAll(socket, request)) readToEnd(socket, raw, 20);
    ::close(socket);
    return parseReply(raw);
}

}  // namespace tamrix::testing
