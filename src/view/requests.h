// What the server answers: every request checked for its host, origin and token, then
// matched by its exact path against the few things there are to serve. No part of a path
// ever reaches the file system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>

#include "view/field_files.h"

namespace tamrix::view {

namespace http = boost::beast::http;

// An answer's bytes: a text of its own, or bytes that live as long as the server (the
// field's files, the page's), sent from where they are. A field of 64 MiB asked for by many
// connections at once is then held once, not once for each of them.
struct AnswerBody {
    struct value_type {
        std::string text;
        std::optional<std::string_view> held;
        std::string_view bytes() const { return held ? *held : std::string_view(text); }
    };

    static std::uint64_t size(const value_type& body) { return body.bytes().size(); }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;
        template <bool isRequest, class Fields>
        writer(const http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}
        void init(boost::beast::error_code& error) { error = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& error) {
            error = {};
            const std::string_view bytes = body_.bytes();
            return {{const_buffers_type(bytes.data(), bytes.size()), false}};
        }

    private:
        const value_type& body_;
    };
};

using Request = http::request<http::string_body>;
using Response = http::response<AnswerBody>;

struct Served {
    Field field;
    std::filesystem::path folder;  // where info.txt is read and saved
    std::string token;
    unsigned short port = 0;
};

struct Answer {
    Response response;
    bool done = false;  // the page said Done: end once this is sent
};

// The answer may send the field's bytes from `served`, which outlives it.
Answer answer(const Request& request, const Served& served);
// A refusal with no detail, for a request that could not even be read.
Response refusal(http::status status);

}  // namespace tamrix::view
