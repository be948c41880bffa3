#include "control/run.h"

#include <new>
#include <optional>

#include "help/documentation.h"
#include "help/usage.h"
#include "info/viewer_info.h"
#include "scene/scene_writer.h"
#include "numbers/number_text.h"
#include "run_error.h"
#include "files/text_file.h"

namespace tamrix {

namespace {

// The whole state of one run, owned by runProgram and handed down by reference.
struct Run {
    Console& console;
    TextFiles files;
    ViewerReading reading;
};

// Chooses the job from the command word and does it. Words are matched exactly: case and
// trailing blanks count, so "Makedoc" or "-h " are read as numbers (0: the usage screen).
void dispatch(Run& run, const Text& commandWord) {
    if (commandWord == "-h" || commandWord == "-H") {
        showUsage(run.console);
        return;
    }
    if (commandWord == "makedoc" || commandWord == "MAKEDOC") {
        writeDocumentation(run.console, run.files);
        return;
    }
    // Straight from the parsed value to a whole number: rounding to a single first could
    // move a value such as 2.5000001 onto the tie.
    const std::int16_t version = roundToInt16(parseNumber(commandWord), Site::commandWordVersion);
    if (version == 0 || version > 2) {
        run.console.clearScreen();
        showUsage(run.console);
        return;
    }
    // No colour has been set yet: the version line stands in the starting 7 on 0.
    run.console.showNumber(Extended::fromInt64(version), Site::versionLine);
    run.console.showLineEnd();
    readViewerInfo(run.console, run.files, run.reading);
    // Every version but 2, the negative ones included, takes the first scene language.
    if (version == 2) {
        writeSceneV2(run.console, run.files, run.reading.geometry, run.reading.names);
    } else {
        writeSceneV1(run.console, run.files, run.reading.geometry, run.reading.names);
    }
}

}  // namespace

int runProgram(std::string_view commandTail, Console& console, const std::filesystem::path& workingDirectory) {
    console.clearScreen();
    Run run{console, TextFiles(workingDirectory), ViewerReading{}};
    // Whoever watches a slow or stuck run sees all it has shown so far.
    run.files.beforeWaiting([&console] { console.present(); });
    std::optional<RunFailure> failure;
    try {
        dispatch(run, Text(commandTail));
        // The files are closed here alone, with the one write of what was written to them;
        // a failed close is the guide's if the guide was written, else the scene's.
        run.files.closeAllFiles(run.files.isOpen(FileNumber::documentation) ? Site::closeDocumentation
                                                                            : Site::closeSceneFiles);
    } catch (const RunFailure& refused) {
        failure = refused;
    } catch (const std::bad_alloc&) {
        failure = RunFailure{RunError::outOfTextSpace, Site::runMemory};
    }
    // Nothing of an unfinished scene has reached its file; this lets the memory go as well.
    run.files.endRun();
    int status = 0;
    if (failure) {
        // The report is the run's last word.
        console.showFailureReport(failure->error, failure->site);
        status = errorNumber(failure->error);
    }
    console.finish();
    return status;
}

}  // namespace tamrix
