// The page's server: one thread, 127.0.0.1 only, every connection bounded in what it may
// send, how long it may take, and how many there are at once.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "view/requests.h"

namespace tamrix::view {

struct Limits {
    std::size_t headerBytes = 8 * 1024;  // request line and headers
    std::size_t headerCount = 64;
    std::size_t bodyBytes = 8 * 1024;
    int requestSeconds = 10;  // to send a whole request, and to idle between requests
    int connections = 32;
};

class Server {
public:
    // Listens on 127.0.0.1:port (0: any free port). Throws ServerFailure if it cannot.
    Server(Served served, int port, Limits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    unsigned short port() const;
    const std::string& token() const;
    // Serves until SIGINT, SIGTERM or the page's Done.
    void run();

    struct Parts;  // the sockets and what they serve, in http_server.cpp

private:
    std::unique_ptr<Parts> parts_;
};

struct ServerFailure : std::runtime_error {
    using runtime_error::runtime_error;
};

}  // namespace tamrix::view
