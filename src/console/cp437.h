// The code page 437 glyphs of the 256 byte values, in UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tamrix {

struct EncodedGlyph {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
};

extern const std::array<EncodedGlyph, 256> cp437Glyphs;

inline std::string_view cp437Glyph(std::uint8_t byte) {
    const EncodedGlyph& glyph = cp437Glyphs[byte];
    return {glyph.bytes.data(), glyph.length};
}

}  // namespace tamrix
