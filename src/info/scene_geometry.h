// The scene geometry: camera, target, sky, direction depth and height scale, derived from
// the value list in five steps, each run right after the line it depends on.
#pragma once

#include <array>

#include "info/value_list.h"
#include "files/text.h"

namespace tamrix {

struct Triple {
    float first = 0;
    float second = 0;
    float third = 0;
    friend bool operator==(const Triple&, const Triple&) = default;
};

struct SceneGeometry {
    Triple cameraLocation;
    Triple lookAt;
    Triple sky;
    float directionDepth = 0;
    float heightScale = 0;
};

// V1..V12 as the steps read them, and the number of line 10.
struct WorkingValues {
    std::array<float, 13> v{};  // v[1]..v[12]
    float depthNumber = 0;
};

// The five steps, in the order the reader runs them (see takeLine in viewer_info.h). Each
// reads the value list as it stands at that moment: positions filled later change nothing.
// heightScale = 256 / V3, from positions 1 to 3 (line 4).
void deriveHeightScale(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
// directionDepth = 1.3 * (depthNumber / 258311), from columns 14 to 48 of line 10.
void deriveDirectionDepth(std::string_view line10, WorkingValues& working, SceneGeometry& geometry);
// cameraLocation from positions 4 to 6 (line 11) and V1, V2.
void deriveCameraLocation(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
// lookAt from positions 7 to 9 (line 12) and V1, V2.
void deriveLookAt(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
// sky from positions 10 to 12 (line 13), its second and third values swapped.
void deriveSky(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);

}  // namespace tamrix
