// Writing the scene: the announcement, then a template's lines, filled, appended to the
// scene file.
#pragma once

#include <span>
#include <string_view>

#include "info/scene_geometry.h"
#include "info/viewer_info.h"
#include "console/screen.h"
#include "files/text_file.h"
#include "scene/scene_template.h"

namespace tamrix {

// Both leave the scene file open, with the scene written to it: the run's closing of the
// files appends it.
void writeSceneV1(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);
void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);

// What one template adds to its lines: where its lines fail, and its announcement.
struct SceneTemplate {
    std::span<const TemplateLine> lines;
    Site lineSite;  // line N fails at siteAt(lineSite, N)
    int versionColour;
    std::string_view versionText;
};

// The announcement, the scene file opened for appending, then every line of the template.
void writeScene(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names,
                const SceneTemplate& scene);

// "Converting info.txt (name) to file......", the version text in its colour, an empty
// line and "Done!", all shown before the scene file is opened.
void announceConversion(Console& console, const OutputNames& names, int versionColour, std::string_view versionText);
// Opens the scene file for appending: an existing scene keeps its bytes.
void openSceneFile(TextFiles& files, const OutputNames& names);

// One scene line, its slots filled, then CR LF. A number slot takes its number's text
// (sign position and trailing blank included), refused at `site` as formatting refuses it;
// a line over 32767 characters is refused with 15 at `site`, as joining texts is. The line
// is built in a buffer of its own on the stack, so that a scene's lines allocate nothing
// unless one is over 1,024 characters, and added to the scene as one text: the whole scene
// goes to the file in one write when the files are closed.
void writeTemplateLine(TextFiles& files, const TemplateLine& line, const SceneGeometry& geometry,
                       const OutputNames& names, Site site);

}  // namespace tamrix
