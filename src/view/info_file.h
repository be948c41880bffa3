// The folder's info.txt as the viewer sees it: read with tamrix's own reading, without its
// screen, and saved whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "info/scene_geometry.h"

namespace tamrix::view {

struct InfoReading {
    bool found = false;                  // an info.txt is in the folder
    std::vector<std::string> lines;      // the 15 lines, when read whole
    SceneGeometry geometry;              // the camera tamrix derives from them
    std::optional<std::string> message;  // what tamrix would report, when it refuses the file
};

// Reads info.txt in `folder` as tamrix does (the same name rules, steps and failures). No
// file at all is not a failure: found stays false.
InfoReading readInfo(const std::filesystem::path& folder);

// The entry the name info.txt stands for in `folder` by tamrix's name rules (exact, capitals,
// the first in byte order ignoring case), or info.txt when there is none.
std::filesystem::path infoTarget(const std::filesystem::path& folder);

// Writes the file text as the folder's info.txt, whole or not at all, replacing what the
// name stands for (a link itself, never what it leads to); then reads it back. An empty
// text on success, else the message for the user.
std::string saveInfo(const std::filesystem::path& folder, const std::string& text);

// "Error 62  at pgm-ctr: 211", as tamrix's failure report shows it.
std::string failureText(int error, int site);

}  // namespace tamrix::view
