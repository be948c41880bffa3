// Checks a GIF the field is made of: decoded whole, pixels counted and never kept, so a
// large one costs no more memory than its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tamrix::view {

struct GifSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const GifSize&, const GifSize&) = default;
};

// The size of the GIF's first image, which must fill its screen, be stored row by row (not
// interlaced), be no larger than `largest` and decode to exactly its width times height
// pixels; else why it cannot be used, as words for the user ("it is interlaced").
std::variant<GifSize, std::string> checkGif(std::string_view bytes, GifSize largest);

}  // namespace tamrix::view
