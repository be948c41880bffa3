#include "info/viewer_info.h"

namespace tamrix {

namespace {

constexpr int headingColour = 15;
constexpr int echoColour = 14;
constexpr int black = 0;

// A step that completes part of the geometry from the value list.
using ValueStep = void (*)(const ValueList&, WorkingValues&, SceneGeometry&);

// The step after a line scanned into the value list; none for the other lines.
ValueStep valueStepAfter(int number) {
    switch (number) {
        case 4: return deriveHeightScale;
        case 11: return deriveCameraLocation;
        case 12: return deriveLookAt;
        case 13: return deriveSky;
        default: return nullptr;
    }
}

}  // namespace

void ConsoleEcho::heading() {
    console_.setColour(headingColour, black, Site::infoColour);
    console_.showText("reading file......");
    console_.showLineEnd();
    console_.setColour(echoColour, black, Site::infoColour);
    console_.showLineEnd();
}

// Every line is echoed whole, exactly as read: control bytes act as the console says.
void ConsoleEcho::line(std::string_view text) {
    console_.showText(text);
    console_.showLineEnd();
}

void ConsoleEcho::end() {
    console_.showLineEnd();
    console_.showLineEnd();
}

void takeLine(int number, std::string_view text, ViewerReading& reading) {
    if (number == 10) {
        deriveDirectionDepth(text, reading.working, reading.geometry);
        return;
    }
    if (const ValueStep step = valueStepAfter(number)) {
        extractValues(reading.values, text, siteAt(Site::extractLine, number));
        step(reading.values, reading.working, reading.geometry);
    }
}

void readViewerInfo(TextFiles& files, ViewerReading& reading, InfoEcho* echo) {
    files.openInput(FileNumber::info, Text(inputName), Site::openInfoFile);
    // Line 1 is read before the heading, so an empty file shows nothing but the version line.
    const Text line1 = files.readLine(FileNumber::info, siteAt(Site::readInfoLine, 1));
    if (echo) {
        echo->heading();
        echo->line(line1);
    }
    for (int number = 2; number <= viewerInfoLines; ++number) {
        const Text line = files.readLine(FileNumber::info, siteAt(Site::readInfoLine, number));
        if (echo) echo->line(line);
        takeLine(number, line, reading);
    }
    if (echo) echo->end();
    reading.names = deriveOutputNames(line1);
}

void readViewerInfo(Console& console, TextFiles& files, ViewerReading& reading) {
    ConsoleEcho echo(console);
    readViewerInfo(files, reading, &echo);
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
