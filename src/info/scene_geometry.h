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

void deriveAfterLine4(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
void deriveAfterLine10(std::string_view line10, WorkingValues& working, SceneGeometry& geometry);
void deriveAfterLine11(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
void deriveAfterLine12(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);
void deriveAfterLine13(const ValueList& values, WorkingValues& working, SceneGeometry& geometry);

}  // namespace tamrix
