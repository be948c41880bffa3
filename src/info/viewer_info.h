// Reading info.txt: its first 15 lines, shown as they are read, with the numbers taken at
// fixed points and the output names derived from line 1.
#pragma once

#include <array>

#include "info/scene_geometry.h"
#include "info/value_list.h"
#include "console/screen.h"
#include "files/text.h"
#include "files/text_file.h"

namespace tamrix {

inline constexpr int viewerInfoLines = 15;

struct OutputNames {
    Text displayName;
    Text baseName;
    Text sceneFileName;
};

// Everything a conversion gathers before it writes the scene.
struct ViewerReading {
    std::array<Text, viewerInfoLines + 1> lines;  // lines[1]..lines[15]
    ValueList values;
    WorkingValues working;
    SceneGeometry geometry;
    OutputNames names;
};

// Opens info.txt as file 1 (left open), reads and echoes 15 lines, fills `reading`.
void readViewerInfo(Console& console, TextFiles& files, ViewerReading& reading);
// The names cut by count from columns 16 to 43 of line 1.
OutputNames deriveOutputNames(std::string_view line1);

}  // namespace tamrix
