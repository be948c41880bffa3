// The POV-Ray 3.7 scene that shows what POV-Ray 2.0 drew of an old scene.
#pragma once

#include <string>

#include "pov37/old_scene.h"

namespace tamrix::pov37 {

struct ImageFiles {
    std::string pot;  // the names the new scene gives the ray tracer
    std::string gif;
};

// The whole scene, LF line ends included. The numbers of the camera, the scale and the
// lights are the old scene's texts. BadInput for an image name that quotedName refuses.
std::string sceneV37(const OldScene& scene, const ImageFiles& files);

// A file name as text between double quotes of the 3.7 language, which keeps a backslash
// in a file name as itself (an escape there would stay in the name):  a\b.pot -> a\b.pot.
// Nothing stands there for a double quote, nor for a backslash before the closing quote:
// a name holding the one or ending in the other is BadInput.
std::string quotedName(const std::string& name);

}  // namespace tamrix::pov37
