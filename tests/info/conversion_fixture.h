// Helpers for the conversion tests: a fresh working directory per test, info.txt views
// built from their lines, and the rows of the in-memory screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_error.h"
#include "console/screen.h"

namespace tamrix::testing {

namespace fs = std::filesystem;

// A directory of its own, removed with everything in it when the test ends.
class WorkingDirectory {
public:
    WorkingDirectory() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (;;) {
            path_ = fs::temp_directory_path() / ("tamrix-conversion-" + std::to_string(random()));
            if (fs::create_directory(path_)) break;
        }
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    const fs::path& path() const { return path_; }

    void write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(std::string_view name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(std::string_view name) const { return fs::exists(path_ / name); }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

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

// The failure an operation ends the run with; a test failure when it does not fail.
template <typename Operation>
RunFailure failureOf(Operation&& operation) {
    try {
        operation();
    } catch (const RunFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the run did not fail";
    return RunFailure{RunError::invalidOperation, Site::commandWordVersion};
}

inline std::string describe(const RunFailure& failure) {
    return "error " + std::to_string(errorNumber(failure.error)) + " at " + std::to_string(siteNumber(failure.site));
}

}  // namespace tamrix::testing
