// Reading info.txt: its first 15 lines, shown as they are read, with the numbers taken at
// fixed points and the output names derived from line 1.
#pragma once

#include <string_view>

#include "info/scene_geometry.h"
#include "info/value_list.h"
#include "console/screen.h"
#include "files/text.h"
#include "files/text_file.h"

namespace tamrix {

inline constexpr int viewerInfoLines = 15;

struct OutputNames {
    Text displayName;
    Text baseName;
    Text sceneFileName;
};

// Everything a conversion gathers before it writes the scene. The lines themselves are not
// kept: each is shown as it is read, and only line 1 is needed again, for the names.
struct ViewerReading {
    ValueList values;
    WorkingValues working;
    SceneGeometry geometry;
    OutputNames names;
};

// What a reading shows as it goes: tamrix's screen, or nothing at all. The steps, the values
// and the failures are the same either way; only the echo is the caller's.
class InfoEcho {
public:
    virtual ~InfoEcho() = default;
    // Line 1 has been read, and is about to be shown.
    virtual void heading() = 0;
    virtual void line(std::string_view text) = 0;
    // Line 15 has been shown.
    virtual void end() = 0;
};

// The echo tamrix shows: a heading, the lines as they are read, two empty rows.
class ConsoleEcho final : public InfoEcho {
public:
    explicit ConsoleEcho(Console& console) : console_(console) {}
    void heading() override;
    void line(std::string_view text) override;
    void end() override;

private:
    Console& console_;
};

// Opens info.txt as file 1 (left open), reads 15 lines, shows each through `echo` (none if
// null), fills `reading`. A refused step throws RunFailure, as in every run.
void readViewerInfo(TextFiles& files, ViewerReading& reading, InfoEcho* echo);
// The reading tamrix does, shown on its console.
void readViewerInfo(Console& console, TextFiles& files, ViewerReading& reading);
// What the reading takes from line `number` (1..15) once it has been shown: lines 4, 11,
// 12 and 13 are scanned into the value list, then each of lines 4, 10, 11, 12 and 13
// completes its part of the geometry. Other lines give nothing.
//   takeLine(4, "Field center  (0.5 0.5 0.25)", reading)  -> V1..V3 0.5 0.5 0.25, heightScale 1024
//   takeLine(10, "Eye distance: 258311", reading)         -> directionDepth 1.29999995
void takeLine(int number, std::string_view text, ViewerReading& reading);
// The names cut by count from columns 16 to 43 of line 1.
OutputNames deriveOutputNames(std::string_view line1);

}  // namespace tamrix
