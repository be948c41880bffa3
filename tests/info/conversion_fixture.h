// Helpers for the conversion tests: info.txt views built from their lines, and the rows
// of the in-memory screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "run_error.h"
#include "support/failure.h"
#include "support/scratch.h"

namespace tamrix::testing {

// The lines of a view, each ended with CR LF as the viewer writes them.
inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// The view of the geometry worked example: every numbered line in the three-number layout
// from column 16, the depth number 258311 from column 14.
inline std::vector<std::string> workedExampleView() {
    return {
        "Viewing file  (fract.pot)",
        "Lviewer 3-D view information",
        "----------------------------------------",
        "Field center  (0.5 0.5 0.25)",
        "Rotation     : 30.0 0.0 0.0",
        "Light vector : 0.577 0.577 0.577",
        "Ambient light: 0.25",
        "Shading      : Gouraud",
        "Colour map   : default.map",
        "Eye distance: 258311",
        "Eye position  (0.5 -1 0.75)",
        "Target point  (0.25 0.75 0.1)",
        "Up vector     (0 1 0)",
        "Field size   : 640 x 480",
        "View saved with [F1]",
    };
}

// A row of the screen without its trailing blanks.
inline std::string rowText(const Console& console, int row) {
    std::string glyphs = console.rowGlyphs(row);
    glyphs.erase(glyphs.find_last_not_of(' ') + 1);
    return glyphs;
}

// Checks rows 1..25: the given rows first, blank rows after them.
inline void expectRows(const Console& console, const std::vector<std::string>& rows) {
    for (int row = 1; row <= Console::rows; ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const std::string expected = index < rows.size() ? rows[index] : std::string();
        EXPECT_EQ(rowText(console, row), expected) << "row " << row;
    }
}

}  // namespace tamrix::testing
