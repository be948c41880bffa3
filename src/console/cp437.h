// The code page 437 glyphs of the 256 byte values, in UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamrix {

std::string_view cp437Glyph(std::uint8_t byte);

}  // namespace tamrix
