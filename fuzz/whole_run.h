// One whole run in-process on fuzzer bytes, in a fresh directory, and the checks of what
// it left behind. Shared by the whole-run fuzz target and the soak.
//
// Input: the bytes up to the first LF are the command word; the bytes after it are
// info.txt. Without an LF there is no info.txt at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "control/run.h"
#include "fuzz_support.h"
#include "numbers/number_text.h"
#include "console/screen.h"

namespace tamrix::fuzz {

inline std::size_t countOf(std::string_view bytes, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(what); at != std::string_view::npos; at = bytes.find(what, at + what.size())) ++count;
    return count;
}

inline bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A scene written into an empty directory: exactly one complete scene of the version
// asked for, under the name it gives in its second line.
inline void checkScene(const std::string& name, const std::string& scene, bool version2, std::string_view input) {
    const std::string header = std::string("/*\r\n") + std::string(version2 ? 19 : 18, ' ') + "__" + name + "__ \r\n" +
                               std::string(version2 ? 16 : 15, ' ') + "(written for POV v" + (version2 ? "2" : "1") +
                               ".0)\r\n";
    TAMRIX_FUZZ_CHECK(scene.compare(0, header.size(), header) == 0, "scene %s does not begin with its header for \"%s\"",
                      visible(name).c_str(), visible(input).c_str());
    // The base name appears twice more (the two file references) and may itself hold CR LF.
    const std::string_view rest = std::string_view(scene).substr(header.size());
    const std::string_view baseName = std::string_view(name).substr(0, name.size() - 4);
    const std::size_t lineEnds = countOf(rest, "\r\n") - 2 * countOf(baseName, "\r\n");
    TAMRIX_FUZZ_CHECK(lineEnds == (version2 ? 53u : 50u), "scene of %zu lines for \"%s\"", lineEnds + 3,
                      visible(input).c_str());
    TAMRIX_FUZZ_CHECK(endsWith(scene, " > color Gray30 }}\r\n"), "scene ends without its last line for \"%s\"",
                      visible(input).c_str());
    const std::size_t lastStart = scene.rfind("\r\n", scene.size() - 3) + 2;
    const std::string_view last = std::string_view(scene).substr(lastStart);
    TAMRIX_FUZZ_CHECK(last.substr(0, 26) == "object { light_source { < " && (last.find(',') != std::string_view::npos) == version2,
                      "last line \"%s\" for \"%s\"", visible(last).c_str(), visible(input).c_str());
}

inline std::set<std::string> entriesOf(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// The same run once more in the same directory: it shows the same screen and adds the
// same bytes behind the ones the first run wrote, leaving them as they were.
inline void checkRunAgainAppends(std::string_view word, const Console& first, const std::filesystem::path& work,
                                 const std::string& name, const std::string& written, std::string_view input) {
    Console console;
    const int status = runProgram(word, console, work);
    TAMRIX_FUZZ_CHECK(status == 0, "the second run ended with %d for \"%s\"", status, visible(input).c_str());
    for (int row = 1; row <= Console::rows; ++row) {
        TAMRIX_FUZZ_CHECK(console.rowGlyphs(row) == first.rowGlyphs(row), "row %d differs in the second run for \"%s\"",
                          row, visible(input).c_str());
    }
    TAMRIX_FUZZ_CHECK(readFile(work / name) == written + written, "the second run did not append its copy for \"%s\"",
                      visible(input).c_str());
}

// The run's parts of the input.
struct RunInput {
    std::string_view word;
    std::optional<std::string_view> info;
};

inline RunInput splitInput(std::string_view input) {
    const std::size_t cut = input.find('\n');
    if (cut == std::string_view::npos) return {input, std::nullopt};
    return {input.substr(0, cut), input.substr(cut + 1)};
}

// Runs the program once in `work` (which must not exist yet) under `root`, checks
// everything, and removes `work` again. Gives the exit status.
inline int checkedRun(const std::filesystem::path& root, const std::filesystem::path& work, std::string_view input) {
    const RunInput parts = splitInput(input);
    std::filesystem::create_directory(work);
    if (parts.info) writeFile(work / "info.txt", *parts.info);
    const std::set<std::string> rootBefore = entriesOf(root);
    const std::set<std::string> currentBefore = entriesOf(std::filesystem::current_path());

    Console console;
    const int status = runProgram(parts.word, console, work);

    // Nothing outside the working directory: the rest of the scratch root and the
    // process's own current directory are as they were.
    TAMRIX_FUZZ_CHECK(entriesOf(root) == rootBefore, "an entry appeared beside the working directory for \"%s\"",
                      visible(input).c_str());
    TAMRIX_FUZZ_CHECK(entriesOf(std::filesystem::current_path()) == currentBefore,
                      "the current directory changed for \"%s\"", visible(input).c_str());

    std::set<std::string> made = entriesOf(work);
    if (parts.info) {
        TAMRIX_FUZZ_CHECK(made.erase("info.txt") == 1 && readFile(work / "info.txt") == *parts.info,
                          "info.txt changed for \"%s\"", visible(input).c_str());
    }

    // Whatever the bytes shown, output stays on rows 1 to 24 and the cursor on the screen.
    TAMRIX_FUZZ_CHECK(console.rowGlyphs(Console::rows) == std::string(Console::columns, ' '),
                      "row 25 written for \"%s\"", visible(input).c_str());
    TAMRIX_FUZZ_CHECK(console.cursorRow() >= 1 && console.cursorRow() <= Console::lastOutputRow &&
                          console.cursorColumn() >= 1 && console.cursorColumn() <= Console::columns,
                      "cursor at row %d, column %d", console.cursorRow(), console.cursorColumn());

    // The job the run was to do: the outcome table holds the choice to the specified words.
    const Job job = chooseJob(parts.word);
    if (status != 0) {
        // The failure report is the last thing on the screen, on the cursor's row, in 7 on 0.
        const std::string report = "Error" + formatNumber(Extended::fromInt64(status), Site::versionLine) + " at pgm-ctr:";
        const int row = console.cursorRow();
        TAMRIX_FUZZ_CHECK(console.rowGlyphs(row).rfind(report, 0) == 0, "status %d but the cursor row reads \"%s\" for \"%s\"",
                          status, visible(console.rowGlyphs(row)).c_str(), visible(input).c_str());
        for (int column = 1; column <= static_cast<int>(report.size()); ++column) {
            const Cell& cell = console.cell(row, column);
            TAMRIX_FUZZ_CHECK(cell.foreground == 7 && cell.background == 0 && !cell.blink,
                              "report cell %d in colour %d on %d", column, cell.foreground, cell.background);
        }
        TAMRIX_FUZZ_CHECK(made.empty(), "a failed run (%d) left %s behind for \"%s\"", status,
                          visible(*made.begin()).c_str(), visible(input).c_str());
        TAMRIX_FUZZ_CHECK(job.kind != JobKind::usage && job.kind != JobKind::usageAfterClear,
                          "the usage screen failed with %d", status);
        if (job.kind == JobKind::overflow) TAMRIX_FUZZ_CHECK(status == 6, "command word overflow gave %d", status);
    } else {
        switch (job.kind) {
            case JobKind::overflow:
                TAMRIX_FUZZ_CHECK(false, "the command word \"%s\" overflows but the run succeeded",
                                  visible(parts.word).c_str());
                break;
            case JobKind::usage:
            case JobKind::usageAfterClear:
                TAMRIX_FUZZ_CHECK(made.empty(), "the usage screen wrote %s", visible(*made.begin()).c_str());
                break;
            case JobKind::documentation: {
                TAMRIX_FUZZ_CHECK(made.size() == 1 && *made.begin() == "tamrix.doc", "the guide run made %zu entries",
                                  made.size());
                const std::string guide = readFile(work / "tamrix.doc");
                TAMRIX_FUZZ_CHECK(countOf(guide, "\r\n") == 44 && endsWith(guide, "\r\n"), "guide of %zu lines",
                                  countOf(guide, "\r\n"));
                checkRunAgainAppends(parts.word, console, work, "tamrix.doc", guide, input);
                break;
            }
            case JobKind::sceneV1:
            case JobKind::sceneV2: {
                TAMRIX_FUZZ_CHECK(made.size() == 1 && endsWith(*made.begin(), ".pov"),
                                  "a conversion made %zu entries for \"%s\"", made.size(), visible(input).c_str());
                const std::string name = *made.begin();
                const std::string scene = readFile(work / name);
                checkScene(name, scene, job.kind == JobKind::sceneV2, input);
                checkRunAgainAppends(parts.word, console, work, name, scene, input);
                break;
            }
        }
    }
    std::filesystem::remove_all(work);
    return status;
}

}  // namespace tamrix::fuzz
