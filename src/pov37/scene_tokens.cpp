/*
 * Turns scene lines into tokens and judges the number texts among them. CommentState::tokens takes
 * one line at a time, and its comment depth passes from one call to the next, so a scene's lines
 * must go through one object in file order. It collects number-like runs loosely; the three checks
 * below it keep no state and tell whether such a run reads, is too long or is too large.
 */
#include "pov37/scene_tokens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tamrix::pov37 {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<Token> CommentState::tokens(std::string_view line, long lineNumber, bool& unclosed) {
    std::vector<Token> out;
    unclosed = false;
    std::size_t at = 0;
    // substr stops at the line's end, so a lone / as last character matches no two-character mark.
    const auto starts = [&](std::string_view mark) { return line.substr(at, mark.size()) == mark; };
    while (at < line.size()) {
        if (depth_ > 0) {
            // Only a / or a * can open or close a comment.
            at = line.find_first_of("/*", at);
            // The depth stays above 0, so the next line starts inside the comment.
            if (at == std::string_view::npos) break;
            if (starts("*/")) {
                --depth_;
                at += 2;
            } else if (starts("/*")) {
                ++depth_;
                at += 2;
            } else {
                ++at;
            }
            continue;
        }
        const char c = line[at];
        if (isBlank(c)) {
            ++at;
        } else if (starts("//")) {
            break;
        } else if (starts("/*")) {
            depth_ = 1;
            // Set by the outermost opening alone: nested ones leave it, so it names the line where
            // the whole comment began.
            start_ = lineNumber;
            at += 2;
        } else if (c == '"') {
            // The old scenes' names hold backslashes as plain characters: no escapes.
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                out.push_back({TokenKind::quoted, std::string(line.substr(at + 1))});
                unclosed = true;
                break;
            }
            out.push_back({TokenKind::quoted, std::string(line.substr(at + 1, close - at - 1))});
            at = close + 1;
        } else if (isLetter(c)) {
            const std::size_t from = at;
            while (at < line.size() && (isLetter(line[at]) || isDigit(line[at]))) ++at;
            out.push_back({TokenKind::word, std::string(line.substr(from, at - from))});
        } else if (isDigit(c) || c == '.' ||
                   ((c == '-' || c == '+') && at + 1 < line.size() && (isDigit(line[at + 1]) || line[at + 1] == '.'))) {
            // Taken whole, up to a blank or a mark, so that a text such as 1D+020 is seen
            // as one number that does not read, not as a number and a word.
            const std::size_t from = at++;
            while (at < line.size()) {
                const char d = line[at];
                const char before = line[at - 1];
                // A sign continues the number only after an exponent letter: 1E+016 is one token,
                // while 1+2 gives 1 and +2.
                const bool exponentSign = (d == '+' || d == '-') && (before == 'e' || before == 'E' || before == 'd' || before == 'D');
                if (!(isDigit(d) || isLetter(d) || d == '.' || exponentSign)) break;
                ++at;
            }
            out.push_back({TokenKind::number, std::string(line.substr(from, at - from))});
        } else {
            out.push_back({TokenKind::punctuation, std::string(1, c)});
            ++at;
        }
    }
    return out;
}

bool isRayTracerNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    }
    // Digits on both sides of the point count together: 5. and .5 pass, a lone point does not.
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) ++at, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    // Leftover text refuses the number: 1.2.3 stops at its second point, 3 of 5 characters read.
    return at == text.size();
}

bool isTooLong(std::string_view text) {
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.size() - sign > longestNumber;
}

bool isTooLarge(std::string_view text) {
    // The program sets no locale, so strtod reads the decimal point as the ray tracer does.
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    // 1e400 becomes infinite, 1e-400 does not. Call this for texts isRayTracerNumber accepts:
    // strtod also reads the word inf as infinite.
    return std::isinf(value);
}

}  // namespace tamrix::pov37
