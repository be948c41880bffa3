#include "info/scene_geometry.h"

namespace tamrix {
// First cut: to be written.
void deriveAfterLine4(const ValueList&, WorkingValues&, SceneGeometry&) {}
void deriveAfterLine10(std::string_view, WorkingValues&, SceneGeometry&) {}
void deriveAfterLine11(const ValueList&, WorkingValues&, SceneGeometry&) {}
void deriveAfterLine12(const ValueList&, WorkingValues&, SceneGeometry&) {}
void deriveAfterLine13(const ValueList&, WorkingValues&, SceneGeometry&) {}
}  // namespace tamrix
