#include "scene/scene_v1.h"

#include <iterator>

#include "scene/scene_writer.h"

namespace tamrix {

// Line N fails at siteAt(Site::sceneV1Line, N): the lines must stay within the block.
static_assert(siteNumber(Site::sceneV1Line) + static_cast<int>(std::size(sceneV1Lines)) < siteNumber(Site::sceneV2Line));

void writeSceneV1(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names) {
    writeScene(console, files, geometry, names, {sceneV1Lines, Site::sceneV1Line, 25, "(for POV v1.0)"});
}

}  // namespace tamrix
