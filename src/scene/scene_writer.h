// Writing the scene: the announcement, then the template appended to the scene file.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "info/scene_geometry.h"
#include "info/viewer_info.h"
#include "numbers/number_text.h"
#include "console/screen.h"
#include "files/text_file.h"

namespace tamrix {

// Both leave the scene file open, with the scene written to it: the run's closing of the
// files appends it.
void writeSceneV1(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);
void writeSceneV2(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names);

// The pieces both templates share.

// "Converting info.txt (name) to file......", the version text in its colour, an empty
// line and "Done!", all shown before the scene file is opened.
void announceConversion(Console& console, const OutputNames& names, int versionColour, std::string_view versionText);
// Opens the scene file for appending: an existing scene keeps its bytes.
void openSceneFile(TextFiles& files, const OutputNames& names);

// The three author lines of the header, the same in both templates.
inline constexpr std::string_view authorCredit = "           Written by: the Tamrix authors.   ";
inline constexpr std::string_view authorContact = "        tamrix@example.org or team@example.org";
inline constexpr std::string_view authorPlace = "         Somewhere on the Net, December 2026.";

// The double-quote character as a scene item.
struct DoubleQuote {};
inline constexpr DoubleQuote quote{};

// The line a writeLine builds, in one buffer kept from line to line (the program writes
// one scene at a time), so that a scene's lines and items allocate nothing once the first
// line has grown it.
Text& sceneLineBuffer();
// Adds `piece` to the line; refused with 15 at `site` when the line would exceed 32767
// characters, as joining the two texts is.
void addToLine(Text& line, std::string_view piece, Site site);

// One scene line: its items one after another, then CR LF. A float is a number item, written
// in its number text (sign position and trailing blank included); anything else is text.
// The line is added to the scene as one text; the whole scene goes to the file in one
// write when the files are closed.
template <typename... Items>
void writeLine(TextFiles& files, Site site, const Items&... items) {
    Text& line = sceneLineBuffer();
    line.clear();
    [[maybe_unused]] const auto addItem = [&](const auto& item) {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, float>) {
            char number[formatNumberCapacity];
            const std::size_t length = formatNumberTo(Extended::fromFloat(item), site, number);
            addToLine(line, std::string_view(number, length), site);
        } else if constexpr (std::is_same_v<Item, DoubleQuote>) {
            addToLine(line, "\"", site);
        } else {
            static_assert(std::is_convertible_v<const Item&, std::string_view>, "a scene item is a float or a text");
            addToLine(line, std::string_view(item), site);
        }
    };
    (addItem(items), ...);
    addToLine(line, lineEnd, site);
    files.writeText(FileNumber::scene, line, site);
}

}  // namespace tamrix
