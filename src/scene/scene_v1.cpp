#include "scene/scene_writer.h"

namespace tamrix {
// First cut: to be written.
void writeSceneV1(Console&, TextFiles&, const SceneGeometry&, const OutputNames&) {}
}  // namespace tamrix
