// The code page 437 glyphs of the 256 byte values, in UTF-8.
#pragma once

#include <array>
#include <cstdint>

namespace tamrix {

struct EncodedGlyph {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
};

extern const std::array<EncodedGlyph, 256> cp437Glyphs;

}  // namespace tamrix
