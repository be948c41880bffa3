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

// Does the job the command word asks for.
void dispatch(Run& run, const Text& commandWord) {
    const Job job = chooseJob(commandWord);
    switch (job.kind) {
        case JobKind::usageAfterClear:
            run.console.clearScreen();
            [[fallthrough]];
        case JobKind::usage:
            showUsage(run.console);
            return;
        case JobKind::documentation:
            writeDocumentation(run.console, run.files);
            return;
        case JobKind::overflow:
            failRun(RunError::overflow, Site::commandWordVersion);
        case JobKind::sceneV1:
        case JobKind::sceneV2:
            // No colour has been set yet: the version line stands in the starting 7 on 0.
            run.console.showNumber(Extended::fromInt64(job.sceneVersion), Site::versionLine);
            run.console.showLineEnd();
            convertView(run.console, run.files, run.reading, job);
            return;
    }
}

}  // namespace

Job chooseJob(std::string_view commandWord) {
    if (commandWord == "-h" || commandWord == "-H") return {JobKind::usage};
    if (commandWord == "makedoc" || commandWord == "MAKEDOC") return {JobKind::documentation};
    // Straight from the parsed value to a whole number: rounding to a single first could
    // move a value such as 2.5000001 onto the tie.
    std::int16_t version = 0;
    try {
        version = roundToInt16(parseNumber(commandWord), Site::commandWordVersion);
    } catch (const RunFailure&) {
        // Its only refusal: a number outside the 16-bit range. The run reports it.
        return {JobKind::overflow};
    }
    if (version == 0 || version > 2) return {JobKind::usageAfterClear};
    // Every version but 2, the negative ones included, takes the first scene language.
    return {version == 2 ? JobKind::sceneV2 : JobKind::sceneV1, version};
}

void convertView(Console& console, TextFiles& files, ViewerReading& reading, const Job& job) {
    readViewerInfo(console, files, reading);
    if (job.kind == JobKind::sceneV2) {
        writeSceneV2(console, files, reading.geometry, reading.names);
    } else {
        writeSceneV1(console, files, reading.geometry, reading.names);
    }
}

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
