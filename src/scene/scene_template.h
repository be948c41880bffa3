// A scene template as data: one entry per scene line, each line literal text and named
// slots. tamrix's writers fill the slots; tamrix-pov37 reads a scene by the same entries
// and takes the slots' texts back. A line's number is its place in the table, so a line
// added or taken out needs no renumbering anywhere.
//
// Only the standard library: both programs include it.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace tamrix {

// The folder before the image files' names, as the old scenes name it.
inline constexpr std::string_view imageFolder = "c:\\fractint\\";

// The places a scene leaves open. A number slot takes a number text (sign position and
// trailing blank included); a name slot a name in double quotes.
enum class Slot : unsigned char {
    sceneFileName,  // the scene file's name, in the header comment
    locationX,      // the camera
    locationY,
    locationZ,
    depth,  // the direction's length
    skyX,
    skyY,
    skyZ,
    lookAtX,
    lookAtY,
    lookAtZ,
    fieldHeight,  // the height field's scale
    potFile,      // in double quotes: the image folder, the base name and .pot
    gifFile,      // the same with .gif
    imageHeight,  // the texture's scale
    whiteLightY,  // the white light: its first coordinate is 0.0
    whiteLightZ,
    grayLightX,
    grayLightY,
    grayLightZ,
};

constexpr bool isNameSlot(Slot slot) { return slot == Slot::potFile || slot == Slot::gifFile; }

// Literal text, or a slot.
struct Piece {
    constexpr Piece() = default;
    constexpr Piece(const char* literal) : text(literal) {}
    constexpr Piece(std::string_view literal) : text(literal) {}
    constexpr Piece(Slot open) : slot(open), isSlot(true) {}

    std::string_view text;
    Slot slot = Slot::sceneFileName;
    bool isSlot = false;
};

// One scene line: its pieces, then CR LF. The tables are constants, so a line of more
// pieces than the capacity does not compile.
class TemplateLine {
public:
    static constexpr std::size_t capacity = 8;

    constexpr TemplateLine(std::initializer_list<Piece> pieces) {
        for (const Piece& piece : pieces) pieces_[count_++] = piece;
    }
    constexpr TemplateLine() = default;

    constexpr const Piece* begin() const { return pieces_.data(); }
    constexpr const Piece* end() const { return pieces_.data() + count_; }

private:
    std::array<Piece, capacity> pieces_{};
    std::size_t count_ = 0;
};

// The three author lines of the header, the same in both templates.
inline constexpr const char* authorCredit = "           Written by: the Tamrix authors.   ";
inline constexpr const char* authorContact = "        tamrix@example.org or team@example.org";
inline constexpr const char* authorPlace = "         Somewhere on the Net, December 2026.";

}  // namespace tamrix
