/*
 * Announces the conversion on the console, opens the scene file for appending and writes the
 * template's lines to it, in that order. Each line is put together from its literal pieces and
 * filled slots in a LineBuilder of its own and handed to the file as one text. The site given for
 * a line goes with every step of it, so a failure names the line whichever piece caused it.
 */
#include "scene/scene_writer.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "numbers/number_text.h"

namespace tamrix {

namespace {

constexpr int black = 0;
constexpr int nameColour = 12;
constexpr int textColour = 14;
constexpr int doneColour = 15;

// Several slots share a value: both height slots take heightScale, and the two lights take their
// coordinates from the camera's location.
float numberIn(Slot slot, const SceneGeometry& geometry) {
    const Triple& camera = geometry.cameraLocation;
    switch (slot) {
        case Slot::locationX: return camera.first;
        case Slot::locationY: return camera.second;
        case Slot::locationZ: return camera.third;
        case Slot::depth: return geometry.directionDepth;
        case Slot::skyX: return geometry.sky.first;
        case Slot::skyY: return geometry.sky.second;
        case Slot::skyZ: return geometry.sky.third;
        case Slot::lookAtX: return geometry.lookAt.first;
        case Slot::lookAtY: return geometry.lookAt.second;
        case Slot::lookAtZ: return geometry.lookAt.third;
        case Slot::fieldHeight: return geometry.heightScale;
        case Slot::imageHeight: return geometry.heightScale;
        case Slot::whiteLightY: return camera.second;
        case Slot::whiteLightZ: return camera.third;
        case Slot::grayLightX: return camera.first;
        case Slot::grayLightY: return camera.second;
        case Slot::grayLightZ: return camera.third;
        // addSlot writes the name slots itself and does not ask for them here; the 0 below only
        // completes the function.
        case Slot::sceneFileName:
        case Slot::potFile:
        case Slot::gifFile: break;
    }
    return 0;
}

// The line being built. Scene lines are short: one is built in a small buffer on the
// stack, where it touches no page the run has not touched already, and only a line that
// outgrows it (a name near a text's greatest length) moves to a text of its own.
class LineBuilder {
public:
    void add(std::string_view piece, Site site) {
        // size_ never passes maxTextLength, so the subtraction cannot wrap round. The test comes
        // before any copying: a refused piece leaves the line as it was.
        if (piece.size() > maxTextLength - size_) failRun(RunError::textTooLong, site);
        // With 1000 characters held, a piece of 24 still fits and one of 25 moves the line to
        // long_. From then on size_ is over 1024, so later pieces, even empty ones, take the other
        // branch and short_ is not used again.
        if (size_ + piece.size() <= short_.size()) {
            // An empty view may hold a null pointer, which memcpy must not be given even for 0
            // bytes.
            if (!piece.empty()) std::memcpy(short_.data() + size_, piece.data(), piece.size());
        } else {
            if (!long_) long_ = std::make_unique<Text>(short_.data(), size_);
            long_->append(piece);
        }
        size_ += piece.size();
    }
    // The view points into this builder: use it before the next add and before the builder goes.
    std::string_view text() const { return long_ ? std::string_view(*long_) : std::string_view(short_.data(), size_); }

private:
    // Left unfilled at the start; only the first size_ characters mean anything.
    std::array<char, 1024> short_;
    std::size_t size_ = 0;
    std::unique_ptr<Text> long_;
};

void addToLine(LineBuilder& line, std::string_view piece, Site site) { line.add(piece, site); }

void addSlot(LineBuilder& line, Slot slot, const SceneGeometry& geometry, const OutputNames& names, Site site) {
    switch (slot) {
        case Slot::sceneFileName: addToLine(line, names.sceneFileName, site); return;
        case Slot::potFile:
        case Slot::gifFile:
            // A base name of mandel gives "c:\fractint\mandel.pot", quotes included.
            addToLine(line, "\"", site);
            addToLine(line, imageFolder, site);
            addToLine(line, names.baseName, site);
            addToLine(line, slot == Slot::potFile ? ".pot" : ".gif", site);
            addToLine(line, "\"", site);
            return;
        // Any other slot counts as a number. A new name slot needs a case above, or it would be
        // written as the number 0.
        default: break;
    }
    char number[formatNumberCapacity];
    const std::size_t length = formatNumberTo(Extended::fromFloat(numberIn(slot, geometry)), site, number);
    addToLine(line, std::string_view(number, length), site);
}

}  // namespace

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
    // This colour stays set after the last line shown here.
    console.setColour(doneColour, black, site);
    console.showLineEnd();
    console.showText("Done!");
    console.showLineEnd();
}

void openSceneFile(TextFiles& files, const OutputNames& names) {
    files.openAppend(FileNumber::scene, names.sceneFileName, Site::openSceneFile);
}

void writeTemplateLine(TextFiles& files, const TemplateLine& line, const SceneGeometry& geometry,
                       const OutputNames& names, Site site) {
    LineBuilder text;
    for (const Piece& piece : line) {
        if (piece.isSlot) {
            addSlot(text, piece.slot, geometry, names, site);
        } else {
            addToLine(text, piece.text, site);
        }
    }
    // The line end counts towards the greatest length too, so a line's own characters must leave
    // room for it.
    addToLine(text, lineEnd, site);
    // Reached only when the whole line is built: a line refused halfway adds nothing to the scene,
    // though the lines before it were already handed over.
    files.writeText(FileNumber::scene, text.text(), site);
}

void writeScene(Console& console, TextFiles& files, const SceneGeometry& geometry, const OutputNames& names,
                const SceneTemplate& scene) {
    announceConversion(console, names, scene.versionColour, scene.versionText);
    openSceneFile(files, names);
    int number = 0;
    // Counted up before use, so the first line is number 1: with a base of 400 it fails at 401.
    for (const TemplateLine& line : scene.lines) writeTemplateLine(files, line, geometry, names, siteAt(scene.lineSite, ++number));
}

}  // namespace tamrix
