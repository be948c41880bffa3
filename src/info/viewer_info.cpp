#include "info/viewer_info.h"

#include <cstddef>

namespace tamrix {

namespace {

constexpr int headingColour = 15;
constexpr int echoColour = 14;
constexpr int black = 0;

// Every line is echoed whole, exactly as read: control bytes act as the console says.
Text readAndShow(Console& console, TextFiles& files, ViewerReading& reading, int number) {
    Text line = files.readLine(FileNumber::info, siteAt(Site::readInfoLine, number));
    console.showText(line);
    console.showLineEnd();
    reading.lines[static_cast<std::size_t>(number)] = line;
    return line;
}

}  // namespace

void readViewerInfo(Console& console, TextFiles& files, ViewerReading& reading) {
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    // Line 1 is read before the heading, so an empty file shows nothing but the version line.
    const Text line1 = files.readLine(FileNumber::info, siteAt(Site::readInfoLine, 1));
    reading.lines[1] = line1;
    console.setColour(headingColour, black, Site::infoColour);
    console.showText("reading file......");
    console.showLineEnd();
    console.setColour(echoColour, black, Site::infoColour);
    console.showLineEnd();
    console.showText(line1);
    console.showLineEnd();

    ValueList& values = reading.values;
    WorkingValues& working = reading.working;
    SceneGeometry& geometry = reading.geometry;
    for (int number = 2; number <= viewerInfoLines; ++number) {
        const Text line = readAndShow(console, files, reading, number);
        switch (number) {
            case 4:
                extractValues(values, line, siteAt(Site::extractLine, 4));
                deriveAfterLine4(values, working, geometry);
                break;
            case 10:
                deriveAfterLine10(line, working, geometry);
                break;
            case 11:
                extractValues(values, line, siteAt(Site::extractLine, 11));
                deriveAfterLine11(values, working, geometry);
                break;
            case 12:
                extractValues(values, line, siteAt(Site::extractLine, 12));
                deriveAfterLine12(values, working, geometry);
                break;
            case 13:
                extractValues(values, line, siteAt(Site::extractLine, 13));
                deriveAfterLine13(values, working, geometry);
                break;
            default:
                break;
        }
    }
    console.showLineEnd();
    console.showLineEnd();
    reading.names = deriveOutputNames(line1);
}

OutputNames deriveOutputNames(std::string_view line1) {
    // Cut by count, as the viewer lays out "(name.pot)": nothing checks that layout.
    const Text nameField = substring(line1, 16, 28, Site::displayName);
    const int length = textLength(nameField);
    OutputNames names;
    names.displayName = leftPart(nameField, length - 1, Site::displayName);
    names.baseName = substring(nameField, 1, length - 5, Site::baseName);
    names.sceneFileName = join(names.baseName, ".pov", Site::sceneFileName);
    return names;
}

}  // namespace tamrix
