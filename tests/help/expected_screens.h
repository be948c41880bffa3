// What the user is meant to see and get, written out independently of the program: the
// usage screen's rows, and the guide from its golden file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "support/scratch.h"

namespace tamrix::testing {

// Row and text of every line of the usage screen; all other rows are blank.
inline constexpr std::array<std::pair<int, std::string_view>, 5> usageRows = {{
    {5, " I only know four commandline parameters:"},
    {7, " [1]       :to create the scene file compatible with POVRAY v1.0 ,"},
    {8, " [2]       :to create the scene file compatible with POVRAY v2.0 ,"},
    {9, " [makedoc] :to write a simple tamrix.doc to disk,"},
    {10, " [-h]      :to get the file you are reading now."},
}};

// The middle of the guide's line 34: "  the documentation of that program".
inline constexpr std::string_view documentationWord = "documentation";

// One copy of tamrix.doc, byte for byte: a golden file beside the scenes, CR LF and all.
inline std::string expectedDocumentation() { return readSourceFile("tests/golden/documentation/tamrix.doc"); }

}  // namespace tamrix::testing
