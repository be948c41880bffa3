// Finds the scenes of a scene file by the templates tamrix writes them from (scene/scene_v1.h,
// scene/scene_v2.h): the two includes, the camera block, the height field with its image and
// finish, and the two lights, line by line, the slots' texts taken back. Comments, the header
// among them, and blank lines count for nothing, so an edited header or another author's
// header does not matter; anything else that differs from what tamrix writes is refused,
// since the new scene could not carry it over. A file that ends in a header ("/*" on a line
// of its own) with no scene after it was cut there, and is refused.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "pov37/line_source.h"
#include "pov37/old_scene.h"
#include "pov37/scene_tokens.h"

namespace tamrix::pov37 {

struct LinePattern;   // one template line, as the reader matches it
struct ScenePattern;  // a template's lines

class SceneReader {
public:
    explicit SceneReader(LineSource& lines) : lines_(lines) {}

    // The next scene of the file, or false at its end (after at least one scene). Throws
    // BadInput for an empty file, a file that holds no scene, and anything that is not
    // one of tamrix's scenes.
    bool next(OldScene& scene);

    int scenesRead() const { return scenesRead_; }

private:
    // The tokens of the next line that holds any, or false at the end of the file.
    bool nextTokens(std::vector<Token>& tokens, const LinePattern* wanted);
    // The same where the scene must go on: the end of the file cuts it short.
    void need(std::vector<Token>& tokens, const OldScene& scene, const LinePattern& wanted);
    BadInput cutShort(const OldScene& scene, const LinePattern& wanted, const char* where) const;
    // At the file's end: true after a scene, else throws for a file that holds none or was cut.
    bool endsAfterLastScene() const;
    // The refusal of the line at template line `at`, which matched none of the templates open.
    BadInput refused(const OldScene& scene, std::span<const ScenePattern* const> open, std::size_t at,
                     const std::string& problem) const;

    LineSource& lines_;
    CommentState comments_;
    std::string line_;
    int scenesRead_ = 0;
    long lastLine_ = 0;    // of the last scene read
    long headerLine_ = 0;  // where a header began, with no tokens since
};

// The file name a scene gives, with the image folder that tamrix puts before it (imageFolder)
// taken off, letter case aside; a name without that folder stays as it is. Throws BadInput for
// a name that holds a / or a \ after that, or "..", so that the new scene only ever names
// a file in the folder where its images are looked for.
//   "c:\fractint\mandel.pot" -> "mandel.pot";  "mandel.pot" -> "mandel.pot"
//   "d:\fractals\mandel.pot", "../mandel.pot", "c:\fractint\..pot" -> refused
std::string plainFileName(std::string_view given, const std::string& where);

}  // namespace tamrix::pov37
