// Failures that end a run: the error numbers shown in the failure report, and the
// positions at which they are found.
//
// A refused operation throws RunFailure; runProgram is the only place that catches it.
// Position numbers are fixed here, once, so that a report a user read last year still
// names the same step after the code has been edited. Never renumber an entry; add new
// ones in a free slot.
#pragma once

#include <cstdint>

namespace tamrix {

enum class RunError : int {
    invalidOperation = 5,  // negative length, start below 1, bad character code or colour
    overflow = 6,          // overflow, whole number out of range, number that has no text
    divisionByZero = 11,   // including 0 / 0
    outOfTextSpace = 14,
    textTooLong = 15,        // a joined text over 32767 characters
    fileSystemFailure = 51,  // any file system failure not named below
    badFileNumber = 52,      // a FileNumber that is not open is read or written
    fileNotFound = 53,
    badFileMode = 54,  // reading a file opened for appending, or the reverse
    fileAlreadyOpen = 55,
    deviceFailure = 57,
    diskFull = 61,
    readPastEnd = 62,
    badFileName = 64,  // an empty file name
    tooManyFiles = 67,
    writeProtected = 70,
    driveNotReady = 71,
    dataError = 72,
    accessDenied = 75,
    pathNotFound = 76,
};

// One number per step that can fail. Steps repeated over lines of a file or of a
// template take the base of their block plus the line number.
enum class Site : std::int32_t {
    // Run control
    commandWordVersion = 100,  // the command word rounded to a scene version
    versionLine = 101,         // showing the scene version
    runMemory = 102,           // memory ran out, wherever in the run

    // Reading info.txt
    infoColour = 200,  // colours of the echo
    openInfoFile = 201,
    readInfoLine = 210,  // + line number 1..15: 211..225
    extractLine = 230,   // + line number 4, 11, 12, 13: 234, 241, 242, 243
    heightScale = 250,
    depthNumber = 251,
    depthQuotient = 252,
    directionDepth = 253,
    cameraLocation = 260,  // + component 1..3: 261..263
    lookAt = 265,          // + component 1..3: 266..268
    displayName = 270,
    baseName = 271,
    sceneFileName = 272,

    // Writing the scene
    sceneAnnouncement = 300,
    openSceneFile = 301,
    closeSceneFiles = 302,
    sceneV1Line = 400,  // + line number 1..53: 401..453
    sceneV2Line = 500,  // + line number 1..56: 501..556

    // Usage screen and documentation file
    usageColour = 600,
    documentationColour = 700,
    openDocumentation = 701,
    closeDocumentation = 702,
    documentationLine = 800,  // + line number 1..44: 801..844
};

// The site of a step inside a block: siteAt(Site::readInfoLine, 4) is the reading of line 4.
constexpr Site siteAt(Site base, int offset) {
    return static_cast<Site>(static_cast<std::int32_t>(base) + offset);
}

constexpr int errorNumber(RunError error) { return static_cast<int>(error); }
constexpr std::int32_t siteNumber(Site site) { return static_cast<std::int32_t>(site); }

// What a refused operation throws. It carries no text: the report shows only numbers.
struct RunFailure {
    RunError error;
    Site site;
};

[[noreturn]] inline void failRun(RunError error, Site site) { throw RunFailure{error, site}; }

}  // namespace tamrix
