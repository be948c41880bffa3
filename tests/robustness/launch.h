// The runs of the robustness tests: the built program started as a shell does (see
// support/process.h), the example view, what an undisturbed run writes, and how a report
// and the last row of the screen read.
#pragma once

#include <map>
#include <string>

#include "run_error.h"
#include "support/process.h"
#include "support/scratch.h"

namespace tamrix::testing {

// The example view, as the viewer writes it.
inline const std::string& exampleInfo() {
    static const std::string info = readSourceFile("examples/info.txt");
    return info;
}

// What one undisturbed run of the program with `word` appends to `file`, from the example view.
inline const std::string& cleanOutput(const std::string& word, const std::string& file) {
    static std::map<std::string, std::string> outputs;
    std::string& output = outputs[word];
    if (output.empty()) {
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo());
        const Outcome outcome = run({TAMRIX_BINARY, word}, dir.path());
        if (!outcome.exited || outcome.status != 0) ADD_FAILURE() << "a plain run failed:\n"
                                                                  << outcome.out;
        output = dir.read(file);
    }
    return output;
}

// The failure report as the screen shows it.
inline std::string reportLine(RunError error, Site site) {
    return "Error " + std::to_string(errorNumber(error)) + "  at pgm-ctr: " + std::to_string(siteNumber(site));
}

// The last row of a transcript that holds anything, without its trailing blanks.
inline std::string lastShownRow(const std::string& out) {
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::size_t start = text.rfind('\n');
    std::string row = start == std::string::npos ? text : text.substr(start + 1);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

}  // namespace tamrix::testing
