// One run of the program: the command word decides, the chosen job is done, the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "console/screen.h"
#include "files/text_file.h"
#include "info/viewer_info.h"

namespace tamrix {

// What a run is for. The command word alone decides it.
enum class JobKind {
    usage,            // "-h", "-H"
    usageAfterClear,  // a word whose number is 0 or above 2: one more screen clear first
    documentation,    // "makedoc", "MAKEDOC"
    sceneV1,          // a conversion in the first scene language: version 1 and every negative one
    sceneV2,          // a conversion in the second: version 2
    overflow,         // a number outside -32768 to 32767: the run fails before anything is shown
};

struct Job {
    JobKind kind = JobKind::usage;
    std::int16_t sceneVersion = 0;  // sceneV1 and sceneV2: the version the version line shows
    friend bool operator==(const Job&, const Job&) = default;
};

// Chooses the job; shows, reads and writes nothing. Words are matched exactly: case and
// trailing blanks count, so "Makedoc" or "-h " are read as numbers (0: the usage screen).
//   chooseJob("-h")      -> {usage}
//   chooseJob("-h ")     -> {usageAfterClear}
//   chooseJob("1.5")     -> {sceneV2, 2}
//   chooseJob("-2.5")    -> {sceneV1, -2}
//   chooseJob("32768")   -> {overflow}
Job chooseJob(std::string_view commandWord);

// The conversion of a sceneV1 or sceneV2 job after its version line: reads info.txt into
// `reading`, then writes the scene in the job's language.
void convertView(Console& console, TextFiles& files, ViewerReading& reading, const Job& job);

// Runs the program on `commandTail` with files in `workingDirectory`; returns the exit
// status: 0 for a normal end, the error number after a failure report.
int runProgram(std::string_view commandTail, Console& console, const std::filesystem::path& workingDirectory);

// The program as a process: the arguments after its name become the command tail, the
// screen goes to `standardOutput` in the form that suits it, and the run works in the
// current directory. Returns the exit status, as runProgram; 14 when memory ran out
// before the screen was set up.
int runProcess(std::span<const char* const> arguments, int standardOutput);

}  // namespace tamrix
