// One run and its exit status: the job chosen from the command word, done, and the run
// ended; the one catch of a RunFailure, which shows the failure report and makes the
// error number the exit status (0 when the run ends well).
#include "control/run.h"

#include <new>
#include <optional>

#include "console/terminal.h"
#include "files/command_tail.h"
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
    Run(Console& runConsole, const std::filesystem::path& workingDirectory)
        : console(runConsole), files(workingDirectory) {}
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

// How a part of the run ended: nothing, or the failure it is to report. Memory that runs
// out, wherever in the run, is error 14: this is the one place that says so.
template <typename Part>
std::optional<RunFailure> failureOf(Part&& part) {
    try {
        part();
        return std::nullopt;
    } catch (const RunFailure& refused) {
        return refused;
    } catch (const std::bad_alloc&) {
        return RunFailure{RunError::outOfTextSpace, Site::runMemory};
    }
}

}  // namespace

Job chooseJob(std::string_view commandWord) {
    if (commandWord == "-h" || commandWord == "-H") return {JobKind::usage};
    if (commandWord == "makedoc" || commandWord == "MAKEDOC") return {JobKind::documentation};
    // Straight from the parsed value to a whole number: rounding to a single first could
    // move a value such as 2.5000001 onto the tie.
    const std::optional<std::int16_t> rounded = roundToInt16(parseNumber(commandWord));
    // A number outside the 16-bit range: the run reports it.
    if (!rounded) return {JobKind::overflow};
    const std::int16_t version = *rounded;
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
    std::optional<Run> run;
    const std::optional<RunFailure> failure = failureOf([&] {
        console.clearScreen();
        run.emplace(console, workingDirectory);
        // Whoever watches a slow or stuck run sees all it has shown so far.
        run->files.beforeWaiting([&console] { console.present(); });
        dispatch(*run, Text(commandTail));
        // The files are closed here alone, with the one write of what was written to them;
        // a failed close is the guide's if the guide was written, else the scene's.
        run->files.closeAllFiles(run->files.isOpen(FileNumber::documentation) ? Site::closeDocumentation
                                                                              : Site::closeSceneFiles);
    });
    // Nothing of an unfinished scene has reached its file; this lets the memory go as well.
    if (run) run->files.endRun();
    int status = failure ? errorNumber(failure->error) : 0;
    const std::optional<RunFailure> ending = failureOf([&] {
        // The report is the run's last word.
        if (failure) console.showFailureReport(failure->error, failure->site);
        console.finish();
    });
    // Memory ran out where not even the report could be shown: the status says it.
    if (ending) status = errorNumber(ending->error);
    return status;
}

int runProcess(std::span<const char* const> arguments, int standardOutput) {
    std::unique_ptr<Renderer> renderer;
    Text tail;
    std::filesystem::path workingDirectory;
    const std::optional<RunFailure> failure = failureOf([&] {
        renderer = makeRendererFor(standardOutput);
        tail = commandTail(arguments);
        workingDirectory = ".";
    });
    // Not even the screen could be set up: the status alone says what happened.
    if (failure) return errorNumber(failure->error);
    Console console(renderer.get());
    return runProgram(tail, console, workingDirectory);
}

}  // namespace tamrix
