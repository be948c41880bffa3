#include "scene/scene_v2.h"

#include <iterator>

#include "scene/scene_writer.h"

namespace tamrix {

// Line N fails at siteAt(Site::sceneV2Line, N): the lines must stay within the block.
static_assert(siteNumber(Site::sceneV2Line) + static_cast<int>(std::size(sceneV2Lines)) < siteNumber(Site::usageColour));

void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names) {
    writeScene(console, files, geometry, names, {sceneV2Lines, Site::sceneV2Line, 29, "(for POV v2.0)"});
}

}  // namespace tamrix
