// What the server answers: every request checked for its host, origin and token, then
// matched by its exact path against the few things there are to serve. No part of a path
// ever reaches the file system.
#pragma once

#include <filesystem>
#include <string>

#include <boost/beast/http.hpp>

#include "view/field_files.h"

namespace tamrix::view {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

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

Answer answer(const Request& request, const Served& served);
// A refusal with no detail, for a request that could not even be read.
Response refusal(http::status status);

}  // namespace tamrix::view
