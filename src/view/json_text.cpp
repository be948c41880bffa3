/*
 * Writes the JSON answers and parses the one JSON body the page posts, treating a text as a row of
 * bytes in both directions. Going out, jsonString turns each byte into a character below U+0100;
 * coming in, Reader turns each such character back into one byte. parseLines drives Reader through
 * a fixed sequence of tokens and gives up at the first that does not fit, so there is no general
 * JSON tree.
 */
#include "view/json_text.h"

#include <cmath>
#include <cstdio>

namespace tamrix::view {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendEscaped(std::string& out, unsigned byte) {
    out += "\\u00";
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 15];
}

// A cursor over the body that the parser below moves.
class Reader {
public:
    // Keeps a view, so the body must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // On a mismatch only blanks have been passed, so the caller may try another token at the same
    // place.
    bool literal(std::string_view expected) {
        skipBlanks();
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    bool atEnd() {
        skipBlanks();
        return at_ == text_.size();
    }
    bool peek(char c) {
        skipBlanks();
        return at_ < text_.size() && text_[at_] == c;
    }
    // A JSON string whose every character is below U+0100, as bytes.
    std::optional<std::string> string() {
        if (!literal("\"")) return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            // Unsigned, so that bytes from 0x80 compare as large values rather than negative ones.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) return std::nullopt;
            if (c == '\\') {
                const std::optional<unsigned> escaped = escape();
                if (!escaped) return std::nullopt;
                out += static_cast<char>(*escaped);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if ((c & 0xe0) == 0xc0 && at_ < text_.size()) {
                // Two-byte UTF-8: only U+0080..U+00FF stand for a byte.
                const auto next = static_cast<unsigned char>(text_[at_++]);
                // C3 A9 gives (3 << 6) | 0x29 = 0xE9, one byte. C4 80 gives 0x100, too large for a
                // byte, and C1 BF gives 0x7F, an overlong form; both are refused.
                const unsigned code = ((c & 0x1fu) << 6) | (next & 0x3fu);
                if ((next & 0xc0) != 0x80 || code < 0x80 || code > 0xff) return std::nullopt;
                out += static_cast<char>(code);
            } else {
                return std::nullopt;
            }
        }
        // The body ended before the closing quote.
        return std::nullopt;
    }

private:
    std::optional<unsigned> escape() {
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_++];
        switch (c) {
            case '"': return '"';
            case '\\': return '\\';
            case '/': return '/';
            case 'b': return '\b';
            case 'f': return '\f';
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case 'u': break;
            default: return std::nullopt;
        }
        // at_ never passes the end, so this difference cannot wrap below zero.
        if (text_.size() - at_ < 4) return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9') {
                code |= static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                code |= static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                code |= static_cast<unsigned>(h - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        if (code > 0xff) return std::nullopt;
        return code;
    }

    std::string_view text_;
    // Stays between 0 and the text's size, which keeps substr in literal from throwing.
    std::size_t at_ = 0;
};

}  // namespace

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            appendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string jsonNumber(float value) {
    // JSON has no way to write an infinity or a NaN.
    if (!std::isfinite(value)) return "null";
    char text[32];
    // The longest results, such as -1.17549435e-38, take about half the buffer. 0.1f comes out as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += jsonString(texts[i]);
    }
    out += ']';
    return out;
}

std::optional<std::vector<std::string>> parseLines(std::string_view body) {
    Reader reader(body);
    if (!reader.literal("{")) return std::nullopt;
    const std::optional<std::string> key = reader.string();
    // An absent key compares unequal to "lines" too, so a failed string() needs no test of its
    // own.
    if (key != "lines" || !reader.literal(":") || !reader.literal("[")) return std::nullopt;
    std::vector<std::string> lines;
    // An empty array is accepted here and yields no lines; the count is for checkSavedLines to
    // judge.
    if (!reader.peek(']')) {
        do {
            // Each comma must be followed by another text, so ["a",] is refused.
            std::optional<std::string> line = reader.string();
            if (!line) return std::nullopt;
            lines.push_back(std::move(*line));
        } while (reader.literal(","));
    }
    if (!reader.literal("]") || !reader.literal("}") || !reader.atEnd()) return std::nullopt;
    return lines;
}

}  // namespace tamrix::view
