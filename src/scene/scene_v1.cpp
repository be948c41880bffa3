#include "scene/scene_v1.h"

#include "scene/scene_writer.h"

namespace tamrix {

void writeSceneV1(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names) {
    writeScene(console, files, geometry, names, {sceneV1Lines, Site::sceneV1Line, 25, "(for POV v1.0)"});
}

}  // namespace tamrix
