// The little JSON the page and the server exchange: texts out, one object of 15 texts in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrix::view {

// A JSON string of the bytes: quotes and backslashes escaped, control bytes as \u00XX, and
// each byte from 0x80 as the Latin-1 character of that value (\u00XX), so that a line of
// any bytes reaches the page and comes back as the same bytes.
std::string jsonString(std::string_view bytes);
// The single's exact value in 9 significant digits, which name it alone; null if it is not
// a finite number.
std::string jsonNumber(float value);
// The array of texts ["a","b"].
std::string jsonStrings(const std::vector<std::string>& texts);

// The texts of `{"lines":[...]}` and nothing else (blanks allowed between tokens), each
// character of a text back to one byte: a character above U+00FF, a control character
// unescaped, bad UTF-8 or a second member is refused (nullopt).
std::optional<std::vector<std::string>> parseLines(std::string_view body);

}  // namespace tamrix::view
