// A scene that tamrix 1 or tamrix 2 wrote, as the tool reads it back: the number texts
// exactly as the scene holds them, and the two file names.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace tamrix::pov37 {

struct OldScene {
    int version = 0;     // 1 or 2: the scene language, told by the vectors' commas
    long firstLine = 0;  // the line of its first include
    std::array<std::string, 3> location;
    std::string directionDepth;
    std::array<std::string, 3> sky;
    std::array<std::string, 3> lookAt;
    std::string fieldHeightScale;  // the height field's scale
    std::string imageHeightScale;  // the texture's scale
    std::string potName;           // as the scene gives it, folder taken off
    std::string gifName;
    std::array<std::string, 2> whiteLight;  // second and third coordinate; the first is 0.0
    std::array<std::string, 3> grayLight;
};

// Input the tool cannot take: the message names the file, the line and what was expected.
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tamrix::pov37
