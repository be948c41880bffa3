// The size of a height field, from the header of its pot file.
#pragma once

#include <filesystem>
#include <string>

namespace tamrix::pov37 {

struct FieldSize {
    int width = 0;   // points across (x)
    int height = 0;  // points deep (z)
};

// A pot file is a GIF image twice as wide as the field: each row holds the high bytes of
// the 16-bit heights, then the low bytes. So the field is half the image's width, and as
// deep as the image is high. Throws BadInput (starting with `where`) for a file that is
// missing or is no pot file.
//   a GIF87a of 320 x 120 -> a field of 160 x 120 points
FieldSize readFieldSize(const std::filesystem::path& potFile, const std::string& where);

}  // namespace tamrix::pov37
