// Writing the scene: the announcement, then the template appended to the scene file.
#pragma once

#include "info/scene_geometry.h"
#include "info/viewer_info.h"
#include "textio/screen.h"
#include "textio/text_file.h"

namespace tamrix {

// Both end the run: all files are closed when they return.
void writeSceneV1(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);
void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);

}  // namespace tamrix
