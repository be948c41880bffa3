#include "help/usage.h"

#include <array>
#include <string_view>

namespace tamrix {

namespace {

constexpr std::string_view heading = " I only know four commandline parameters:";

// The colon stands in column 12 of every line.
constexpr std::array<std::string_view, 4> commandLines = {
    " [1]       :to create the scene file compatible with POVRAY v1.0 ,",
    " [2]       :to create the scene file compatible with POVRAY v2.0 ,",
    " [makedoc] :to write a simple tamrix.doc to disk,",
    " [-h]      :to get the file you are reading now.",
};

}  // namespace

void showUsage(Console& console) {
    console.clearScreen();
    console.setColour(14, 0, Site::usageColour);
    for (int i = 0; i < 4; ++i) console.showLineEnd();
    console.showText(heading);
    console.showLineEnd();
    console.showLineEnd();
    for (const std::string_view line : commandLines) {
        console.showText(line);
        console.showLineEnd();
    }
    console.showLineEnd();
    console.showLineEnd();
    // The colour the run ends in; nothing is shown in it, and the terminal gets its own
    // colours back when the run ends.
    console.setColour(15, 0, Site::usageColour);
}

}  // namespace tamrix
