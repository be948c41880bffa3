/*
 * Reads the first ten bytes of a height field's file, checks that they begin a GIF image, and
 * works out the field's size from the image's size. Each refusal is thrown as bad input with the
 * caller's position in front.
 */
#include "pov37/pot_header.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pov37/old_scene.h"

namespace tamrix::pov37 {

FieldSize readFieldSize(const std::filesystem::path& potFile, const std::string& where) {
    const std::string shownName = potFile.generic_string();
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(potFile.string().c_str(), "rb"), &std::fclose);
    if (!file) {
        throw BadInput(where + "cannot open the height field " + shownName + ": " + std::strerror(errno) +
                       "; expected it beside the scene, or in the folder --images names");
    }
    unsigned char header[10] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, file.get());
    // All ten bytes must be there, so a file cut within its header is refused before its sizes are
    // used.
    const bool gif = got == sizeof header && std::memcmp(header, "GIF", 3) == 0 &&
                     (std::memcmp(header + 3, "87a", 3) == 0 || std::memcmp(header + 3, "89a", 3) == 0);
    // The sizes are stored low byte first: 0x40 0x01 gives 64 + 256 = 320.
    const int imageWidth = header[6] | header[7] << 8;
    const int imageHeight = header[8] | header[9] << 8;
    if (!gif) {
        throw BadInput(where + "the height field " + shownName +
                       " is not a pot file; expected a GIF image (GIF87a or GIF89a) of the 16-bit heights");
    }
    // An odd width cannot be halved into high and low bytes, and a width of 4 is the smallest that
    // leaves 2 points.
    if (imageWidth % 2 != 0 || imageWidth < 4 || imageHeight < 2) {
        throw BadInput(where + "the height field " + shownName + " is an image of " + std::to_string(imageWidth) + " x " +
                       std::to_string(imageHeight) + "; expected a pot file, twice as wide as a field of 2 x 2 or more");
    }
    return {imageWidth / 2, imageHeight};
}

}  // namespace tamrix::pov37
