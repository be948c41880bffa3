// The scenes tamrix-pov37 reads in its tests, and the edits the tests make to them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "pov37/run_tool.h"
#include "support/scratch.h"

namespace tamrix::testing {

// The two scenes of the golden conversions: fract.pov (version 1) and ridge_01.pov (version 2).
inline const std::string version1 = readSourceFile("tests/golden/conversion-v1/fract.pov");
inline const std::string version2 = readSourceFile("tests/golden/conversion-v2/ridge_01.pov");

// The text with the first `from` in it replaced; a test that names text the scene lacks fails.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

inline std::string firstLines(const std::string& text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

// A folder with the height fields and images the two scenes name, the example's files.
class SceneFolder : public ::testing::Test {
protected:
    SceneFolder() {
        for (const char* base : {"fract", "ridge_01"}) {
            dir.write(std::string(base) + ".pot", readSourceFile("examples/mandel.pot"));
            dir.write(std::string(base) + ".gif", readSourceFile("examples/mandel.gif"));
        }
    }
    ToolRun run(const std::vector<std::string>& arguments, const ToolLimits& limits = {}) const {
        return runTool(arguments, dir.path(), limits);
    }
    ScratchDir dir;
};

}  // namespace tamrix::testing
