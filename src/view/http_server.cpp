#include "view/http_server.h"

#include <array>
#include <chrono>
#include <csignal>
#include <deque>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace tamrix::view {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {
class Connection;
}  // namespace

struct Server::Parts {
    Parts(Served servedField, Limits chosen) : served(std::move(servedField)), limits(chosen) {
#ifdef SIGHUP
        signals.add(SIGHUP);
#endif
    }
    Served served;
    Limits limits;
    std::deque<std::weak_ptr<Connection>> connections;  // oldest first; outlives the io context
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    // Taken before the address is printed: a Ctrl-C as soon as it shows ends with 0 too.
    // A hang-up (the terminal closed) ends it as cleanly: added in the constructor.
    asio::signal_set signals{io, SIGINT, SIGTERM};
};

namespace {

// One connection: requests read and answered in turn until it closes, idles too long or
// sends what no request may.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // What is read but not yet parsed is bounded too: a chunk's extension or a trailer, which
    // the parser's own limits do not count, cannot grow it without end.
    Connection(tcp::socket socket, Server::Parts& parts)
        : stream_(std::move(socket)), parts_(parts), buffer_(parts.limits.headerBytes + parts.limits.bodyBytes) {}

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(parts_.limits.headerBytes));
        parser_->body_limit(parts_.limits.bodyBytes);
        stream_.expires_after(std::chrono::seconds(parts_.limits.requestSeconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->requestRead(error); });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

private:
    void requestRead(beast::error_code error) {
        if (error == http::error::body_limit) return send(refusal(http::status::payload_too_large), false);
        if (error == http::error::header_limit) return send(refusal(http::status::request_header_fields_too_large), false);
        if (error == http::error::buffer_overflow) return send(refusal(http::status::payload_too_large), false);
        if (error == http::error::end_of_stream || error == beast::error::timeout || error == asio::error::operation_aborted ||
            error == asio::error::connection_reset || error == asio::error::eof) {
            return close();
        }
        if (error) return send(refusal(http::status::bad_request), false);
        const Request& request = parser_->get();
        if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > parts_.limits.headerCount) {
            return send(refusal(http::status::request_header_fields_too_large), false);
        }
        Answer answered = answer(request, parts_.served);
        send(std::move(answered.response), answered.done);
    }

    void send(Response response, bool done) {
        response_ = std::move(response);
        // A slow reader of the field gets a minute; the loopback is quick.
        stream_.expires_after(std::chrono::seconds(60));
        http::async_write(stream_, response_, [self = shared_from_this(), done](beast::error_code error, std::size_t) {
            if (done) {
                self->close();
                self->parts_.io.stop();
                return;
            }
            if (error) return self->close();
            if (!self->response_.keep_alive()) return self->drain();
            self->readRequest();
        });
    }

    // Ends the sending and reads what the client still sends, briefly, before closing: a
    // close with unread bytes would reset the connection and lose the answer in transit.
    void drain() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(2));
        drainMore();
    }
    void drainMore() {
        stream_.async_read_some(asio::buffer(discarded_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->close();
            self->drainMore();
        });
    }

    beast::tcp_stream stream_;
    Server::Parts& parts_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response response_;
    std::array<char, 4096> discarded_{};
};

void accept(Server::Parts& parts) {
    parts.acceptor.async_accept([&parts](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (!error) {
            // At the limit the oldest connection makes room: connections held open by
            // another program cannot keep the page out, and a browser opens a closed
            // keep-alive connection anew.
            auto& open = parts.connections;
            std::erase_if(open, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
            while (static_cast<int>(open.size()) >= parts.limits.connections) {
                if (const auto oldest = open.front().lock()) oldest->close();
                open.pop_front();
            }
            const auto connection = std::make_shared<Connection>(std::move(socket), parts);
            open.push_back(connection);
            connection->readRequest();
        }
        accept(parts);
    });
}

}  // namespace

Server::Server(Served served, int port, Limits limits) : parts_(std::make_unique<Parts>(std::move(served), limits)) {
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    beast::error_code error;
    tcp::acceptor& acceptor = parts_->acceptor;
    acceptor.open(endpoint.protocol(), error);
#ifndef _WIN32
    // Nothing started from here (the browser) keeps the port.
    if (!error) ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
#else
    if (!error) acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), error);
#endif
    if (!error) acceptor.bind(endpoint, error);
    if (error == asio::error::address_in_use || error == asio::error::access_denied) {
        throw ServerFailure("port " + std::to_string(port) + " of 127.0.0.1 is in use or not allowed; choose another with --port, or --port 0 for any free one");
    }
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) throw ServerFailure("cannot listen on 127.0.0.1: " + error.message());
    parts_->served.port = acceptor.local_endpoint().port();
}

Server::~Server() = default;

unsigned short Server::port() const { return parts_->served.port; }

const std::string& Server::token() const { return parts_->served.token; }

void Server::run() {
    parts_->signals.async_wait([this](beast::error_code error, int) {
        if (!error) parts_->io.stop();
    });
    accept(*parts_);
    parts_->io.run();
}

}  // namespace tamrix::view
