/*
 * Turns one parsed request into one response, reading the folder's info.txt afresh when it is
 * needed and keeping no state between requests. answer is the way in: it checks the headers, then
 * the token, then the path, method and content type, and only then runs save, state or a plain
 * file reply. All responses are built through reply, which gives them the same protective headers.
 * Ending the server is not done here but signalled by the done flag of the result.
 */
#include "view/requests.h"

#include <algorithm>
#include <string_view>

#include "view/access_token.h"
#include "view/info_file.h"
#include "view/info_layout.h"
#include "view/json_text.h"
#include "view/page_files.h"

namespace tamrix::view {

namespace {

// Scripts come from this server's own files alone and inline ones are blocked, while inline styles
// and data: or blob: images are let through; the page's files must keep to that.
constexpr std::string_view contentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self'; frame-ancestors 'none'";
constexpr std::string_view jsonType = "application/json";

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Response reply(http::status status, std::string_view contentType, AnswerBody::value_type body) {
    // 11 is the library's notation for HTTP/1.1.
    Response response{status, 11};
    response.set(http::field::content_type, contentType);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", contentSecurityPolicy);
    response.set("Referrer-Policy", "no-referrer");
    response.body() = std::move(body);
    // Works out the length header from the body, so it must follow the line that sets the body.
    response.prepare_payload();
    return response;
}

Response reply(http::status status, std::string_view contentType, std::string text) {
    // The response owns this text, unlike the bytes of replyHeld below, which must stay in place
    // until they are sent.
    return reply(status, contentType, AnswerBody::value_type{std::move(text), std::nullopt});
}

// Bytes that outlive every connection, sent without a copy.
Response replyHeld(std::string_view contentType, std::string_view bytes) {
    return reply(http::status::ok, contentType, AnswerBody::value_type{{}, bytes});
}

Response json(http::status status, std::string body) { return reply(status, jsonType, std::move(body)); }

Response failed(http::status status, const std::string& message) {
    return json(status, "{\"ok\":false,\"error\":" + jsonString(message) + "}");
}

// Only the loopback names with this server's port: a page of another site whose name was
// made to lead to 127.0.0.1 sends its own name.
bool allowedAuthority(std::string_view authority, const Served& served) {
    const std::string given = lowercase(authority);
    const std::size_t colon = given.rfind(':');
    // The port is compared as text and must be there: with port 8080, "LOCALHOST:8080" passes,
    // "localhost" and "localhost:08080" do not.
    if (colon == std::string::npos || given.substr(colon + 1) != std::to_string(served.port)) return false;
    const std::string_view name = std::string_view(given).substr(0, colon);
    return name == "127.0.0.1" || name == "localhost";
}

bool allowedOrigin(const Request& request, const Served& served) {
    const auto origin = request.find(http::field::origin);
    // Browsers leave Origin out of many plain GET requests, so its absence is accepted; when
    // present it must name this server.
    if (origin == request.end()) return true;
    const std::string_view value = origin->value();
    return value.starts_with("http://") && allowedAuthority(value.substr(7), served);
}

// application/json, with parameters or not: a form or a plain-text post is refused, so a
// page of another site cannot post without asking the browser first.
bool isJson(const Request& request) {
    const std::string type = lowercase(request[http::field::content_type]);
    // "Application/JSON ; charset=utf-8" is cut at the semicolon and loses the blank before it.
    // Without a semicolon find returns npos and the whole value stays; a missing header gives an
    // empty text, which does not match.
    std::string_view media = std::string_view(type).substr(0, type.find(';'));
    while (media.ends_with(' ')) media.remove_suffix(1);
    return media == jsonType;
}

std::string triple(const Triple& t) {
    std::string out = "[";
    for (const float value : {t.first, t.second, t.third}) {
        // The text starts as "[", so a length above 1 means a number is already in it.
        if (out.size() > 1) out += ',';
        out += jsonNumber(value);
    }
    out += ']';
    return out;
}

std::string camera(const SceneGeometry& g) {
    return "{\"location\":" + triple(g.cameraLocation) + ",\"lookAt\":" + triple(g.lookAt) + ",\"sky\":" + triple(g.sky) +
           ",\"directionDepth\":" + jsonNumber(g.directionDepth) + ",\"heightScale\":" + jsonNumber(g.heightScale) + "}";
}

std::string state(const Served& served) {
    // Read anew for each request, so a change made to info.txt outside the page shows at the next
    // one.
    const InfoReading info = readInfo(served.folder);
    const Field& field = served.field;
    std::string out = "{\"name\":" + jsonString(field.name) + ",\"potName\":" + jsonString(field.potName) +
                      ",\"gifName\":" + jsonString(field.gifName) + ",\"field\":{\"width\":" +
                      std::to_string(field.size.width) + ",\"height\":" + std::to_string(field.size.height) + "},\"info\":";
    // Three outcomes reach the page: lines and camera with a null message, null info with a
    // message when the file is refused, and both null when there is no file.
    if (info.found && !info.message) {
        out += "{\"lines\":" + jsonStrings(info.lines) + ",\"camera\":" + camera(info.geometry) + "}";
    } else {
        out += "null";
    }
    out += ",\"message\":" + (info.message ? jsonString(*info.message) : std::string("null")) + "}";
    return out;
}

Response save(const Request& request, const Served& served) {
    // The status tells how far a save got: 400 for a body that does not parse, 422 for lines
    // outside the layout, 500 when writing or reading back fails. Nothing is written before both
    // checks pass.
    const std::optional<std::vector<std::string>> lines = parseLines(request.body());
    if (!lines) return failed(http::status::bad_request, "the view to save must be {\"lines\":[15 texts]}");
    if (const std::string refused = checkSavedLines(*lines, served.field.name); !refused.empty()) {
        return failed(http::status::unprocessable_entity, "not saved: " + refused);
    }
    if (const std::string refused = saveInfo(served.folder, infoFileText(*lines)); !refused.empty()) {
        return failed(http::status::internal_server_error, refused);
    }
    // Reads the file back, so the answer carries the camera tamrix derives from the saved text and
    // not what the page sent.
    const InfoReading info = readInfo(served.folder);
    if (!info.found || info.message) {
        // By now the new file is in place, hence a message that differs from a failed save. It
        // falls back to "it is gone" when the reading found no file and so has no message.
        return failed(http::status::internal_server_error,
                      "info.txt was saved, but tamrix cannot read it back: " + info.message.value_or("it is gone"));
    }
    return json(http::status::ok, "{\"ok\":true,\"lines\":" + jsonStrings(info.lines) + ",\"camera\":" + camera(info.geometry) + "}");
}

const PageFile* pageFile(std::string_view name) {
    const auto files = pageFiles();
    const auto found = std::find_if(files.begin(), files.end(), [name](const PageFile& file) { return file.name == name; });
    // Points into the table compiled into the program, so it stays valid after the return.
    return found == files.end() ? nullptr : &*found;
}

}  // namespace

Response refusal(http::status status) {
    Response response = reply(status, "text/plain; charset=utf-8", std::string(http::obsolete_reason(status)) + "\n");
    // Makes the connection close after a refusal, whatever the request asked for.
    response.keep_alive(false);
    return response;
}

Answer answer(const Request& request, const Served& served) {
    Answer result;
    Response& response = result.response;
    const std::string_view target = request.target();
    // The query is cut off and ignored: "/TOKEN/state?x=1" is answered as "/TOKEN/state".
    const std::string_view path = target.substr(0, target.find('?'));
    // "/TOKEN/" and what follows it, the token compared whole.
    const bool tokenGiven = path.size() > tokenLength + 1 && path[0] == '/' && path[tokenLength + 1] == '/' &&
                            sameToken(path.substr(1, tokenLength), served.token);
    // Empty both for "/TOKEN/" and when the token is wrong; the second case is turned away below
    // before this is looked at.
    const std::string_view rest = tokenGiven ? path.substr(tokenLength + 2) : std::string_view();
    const bool get = request.method() == http::verb::get;
    const bool post = request.method() == http::verb::post;
    // A second Host or Origin, which no browser sends, is not left for the first to vouch for.
    if (request.count(http::field::host) > 1 || request.count(http::field::origin) > 1) {
        response = refusal(http::status::bad_request);
    } else if (!allowedAuthority(request[http::field::host], served) || !allowedOrigin(request, served)) {
        response = refusal(http::status::forbidden);
    } else if (!tokenGiven) {
        // A wrong token gets the same answer as an unknown page, before the path or method is
        // considered.
        response = refusal(http::status::not_found);
    } else if (rest == "save" || rest == "done") {
        if (!post) {
            response = refusal(http::status::method_not_allowed);
        } else if (!isJson(request)) {
            response = refusal(http::status::unsupported_media_type);
        } else if (rest == "save") {
            response = save(request, served);
        } else {
            // The page still gets its answer; done is only a mark for the caller, and it also ends
            // the connection below.
            response = json(http::status::ok, "{\"ok\":true}");
            result.done = true;
        }
    } else {
        const PageFile* file = pageFile(rest.empty() ? "index.html" : rest);
        // Whether the name exists is settled before the method, so an unknown name gives 404 even
        // for a POST, and a known one 405 for anything but GET.
        const bool known = file || rest == "state" || rest == "field.pot" || rest == "field.gif";
        if (!known) {
            response = refusal(http::status::not_found);
        } else if (!get) {
            response = refusal(http::status::method_not_allowed);
        } else if (file) {
            response = replyHeld(file->contentType, file->bytes);
        } else if (rest == "state") {
            response = json(http::status::ok, state(served));
        } else {
            // Only the two field files are left here, and both go out with the GIF type. The bytes
            // belong to served, which must outlive the sending.
            response = replyHeld("image/gif", rest == "field.pot" ? served.field.pot : served.field.gif);
        }
    }
    // The connection stays open only if the response allows it, which a refusal does not, the
    // client wants it, and the page is not done.
    response.keep_alive(response.keep_alive() && request.keep_alive() && !result.done);
    return result;
}

}  // namespace tamrix::view
