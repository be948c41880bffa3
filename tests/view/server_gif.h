// GIF pictures made in the test, small or large, whole or damaged on purpose.
#pragma once

#include <cstdint>
#include <string>

namespace tamrix::testing {

struct GifShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
    std::uint64_t pixels = 0;  // pixels coded; 0 for width x height
};

// A GIF of one image on a 256-entry grey table, its LZW codes all 9-bit literals with a
// clear code every 250, so it codes any size quickly (9 bits a pixel).
inline std::string makeGif(const GifShape& shape) {
    std::string out = "GIF87a";
    const auto word = [&out](std::uint32_t value) {
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>((value >> 8) & 0xff);
    };
    word(shape.width);
    word(shape.height);
    out += static_cast<char>(0xf7);  // a global table of 256 entries
    out += '\0';
    out += '\0';
    for (int i = 0; i < 256; ++i) out.append(3, static_cast<char>(i));
    out += ',';
    word(0);
    word(0);
    word(shape.width);
    word(shape.height);
    out += static_cast<char>(shape.interlaced ? 0x40 : 0);
    out += static_cast<char>(8);
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= value << count;
        count += 9;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const std::uint64_t pixels = shape.pixels ? shape.pixels : std::uint64_t{shape.width} * shape.height;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (i % 250 == 0) code(256);
        code(static_cast<std::uint32_t>((i * 7) & 0xff));
    }
    code(257);
    if (count > 0) data += static_cast<char>(bits & 0xff);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, data.size() - at);
        out += static_cast<char>(size);
        out.append(data, at, size);
    }
    out += '\0';
    out += ';';
    return out;
}

}  // namespace tamrix::testing
