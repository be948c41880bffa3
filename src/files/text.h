// Text: a byte string of 0 to 32767 characters, positions counted from 1. No encoding is
// assumed anywhere; equality is byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run_error.h"

namespace tamrix {

using Text = std::string;

inline constexpr int maxTextLength = 32767;

// Characters from position `start` on, at most `length` of them; empty past the end.
// Refused with 5 for a negative length or a start below 1.
Text substring(std::string_view text, int start, int length, Site site);
// The first `length` characters, or all of a shorter text. Refused with 5 for a negative length.
Text leftPart(std::string_view text, int length, Site site);
int textLength(std::string_view text);
// a followed by b. Refused with 15 when the result would exceed 32767 characters.
Text join(std::string_view a, std::string_view b, Site site);
// ASCII case folding, the one rule both programs use for letter case: A-Z and a-z change,
// every other byte stays as it is (no locale, no other alphabet).
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a and b are the same bytes once the ASCII letters A-Z and a-z are taken alike;
// every other byte counts as it is. The rule by which file names are matched.
//   ("Mandel.POV", "mandel.pov") -> true;  ("\xC9", "\xE9") -> false
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace tamrix
