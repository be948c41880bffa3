#include "scene/scene_v2.h"

#include "scene/scene_writer.h"

namespace tamrix {

void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names) {
    writeScene(console, files, geometry, names, {sceneV2Lines, Site::sceneV2Line, 29, "(for POV v2.0)"});
}

}  // namespace tamrix
