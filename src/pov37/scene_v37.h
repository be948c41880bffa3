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
// lights are the old scene's texts.
std::string sceneV37(const OldScene& scene, const ImageFiles& files);

// A file name as text between double quotes of the 3.7 language, where \ begins an escape.
//   a\b"c.pot -> a\\b\"c.pot
std::string quotedName(const std::string& name);

}  // namespace tamrix::pov37
