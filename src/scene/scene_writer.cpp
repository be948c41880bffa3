/*
 * Holds what writeSceneV2 and writeLine build on: the announcement, the opening of the scene file,
 * and a shared line buffer with a length-checked append.
 */
#include "scene/scene_writer.h"

#include <cstddef>

namespace tamrix {

namespace {

constexpr int black = 0;
constexpr int nameColour = 12;
constexpr int textColour = 14;
constexpr int doneColour = 15;

}  // namespace

// The first text appears in whatever colour is set at the call; doneColour is still set on return.
void announceConversion(Console& console, const OutputNames& names, int versionColour, std::string_view versionText) {
    const Site site = Site::sceneAnnouncement;
    // Five separate texts: with long names the row breaks between two of them, never inside one.
    console.showText("Converting info.txt (");
    console.setColour(nameColour, black, site);
    console.showText(names.displayName);
    console.setColour(textColour, black, site);
    console.showText(") to ");
    console.setColour(nameColour, black, site);
    console.showText(names.sceneFileName);
    console.setColour(textColour, black, site);
    console.showText("......");
    console.showLineEnd();
    console.setColour(versionColour, black, site);
    console.showText(versionText);
    console.showLineEnd();
    console.setColour(doneColour, black, site);
    console.showLineEnd();
    console.showText("Done!");
    console.showLineEnd();
}

// Every call returns the same object, so a line must be handed on before the next writeLine clears
// it.
Text& sceneLineBuffer() {
    static Text line;
    return line;
}

void addToLine(Text& line, std::string_view piece, Site site) {
    // Checked before appending, so a refused piece leaves the line unchanged. At 32766 characters
    // one more fits, two do not; the line end counts too.
    if (line.size() + piece.size() > static_cast<std::size_t>(maxTextLength)) failRun(RunError::textTooLong, site);
    line.append(piece);
}

void openSceneFile(TextFiles& files, const OutputNames& names) {
    files.openAppend(FileNumber::scene, names.sceneFileName, Site::openSceneFile);
}

}  // namespace tamrix
