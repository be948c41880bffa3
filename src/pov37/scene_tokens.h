// The lines of a scene as the ray tracer sees them: comments taken out, then split into
// words, numbers, names in double quotes and single punctuation marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamrix::pov37 {

enum class TokenKind {
    word,         // camera, location, ...
    number,       // a run of digits, points, exponent letters and signs: checked later
    quoted,       // "mandel.pot", the text between the quotes
    punctuation,  // { } < > , # and any other single mark
};

struct Token {
    TokenKind kind;
    std::string text;
};

// Carries the state of comments from line to line (a /* ... */ comment may span lines
// and, for the ray tracer, nest).
class CommentState {
public:
    // The tokens of one line outside comments. A name that the line does not close is
    // returned as a quoted token with `unclosed` set.
    std::vector<Token> tokens(std::string_view line, long lineNumber, bool& unclosed);

    bool insideComment() const { return depth_ > 0; }
    long commentStart() const { return start_; }

private:
    // Each level takes two bytes of the file: no file reaches 2^64 of them.
    std::uint64_t depth_ = 0;
    long start_ = 0;
};

// True when the ray tracer reads `text` as one number: an optional sign, digits with
// at most one decimal point (at least one digit), and an optional exponent of E or e, an
// optional sign and digits.
//   "-1000" "240.5" ".5" "1E+016" "6.25E-002" -> true;  "1D+020" "1.2.3" "1e" "-" -> false
bool isRayTracerNumber(std::string_view text);

// The longest number text the ray tracer reads, its sign aside (a sign is a token of its
// own): one more character is "String too long".
inline constexpr std::size_t longestNumber = 255;

// True for a number text longer than the ray tracer reads.
//   255 digits, "-" and 255 digits -> false;  256 digits, "+" and 256 digits -> true
bool isTooLong(std::string_view text);

// True for a number that the ray tracer reads, but as more than any double holds.
bool isTooLarge(std::string_view text);

}  // namespace tamrix::pov37
