// Whole conversions as the run does them: info.txt read and echoed, then the scene written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "control/run.h"
#include "info/conversion_fixture.h"

namespace tamrix {
namespace {

using testing::crlfLines;
using testing::describe;
using testing::expectRows;
using testing::failureOf;
using testing::ScratchDir;
using testing::workedExampleView;

// Reads in binary mode so CR LF pairs survive for the byte comparison. A missing file does not
// stop the test: EXPECT_TRUE reports its path and the result is an empty string.
std::string golden(const std::string& relative) {
    std::ifstream in(std::filesystem::path(TAMRIX_SOURCE_DIR) / "tests" / "golden" / relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The conversion the command word asks for, after its version line.
void convert(Console& console, const ScratchDir& dir, std::string_view word) {
    // Each call builds its own TextFiles and ViewerReading, so two calls on one directory share
    // nothing but the files on disk.
    TextFiles files(dir.path());
    ViewerReading reading;
    convertView(console, files, reading, chooseJob(word));
    // Reached only when convertView returns; a RunFailure passes straight through to the caller,
    // which is what failureOf relies on below.
    files.closeAllFiles(Site::closeSceneFiles);
}

// The scene name serves twice: as the file expected in the scratch directory and as the golden
// file inside the folder, next to its info.txt.
struct GoldenCase {
    const char* folder;
    const char* word;
    const char* scene;
};

const std::vector<GoldenCase> goldenCases = {
    {"conversion-v1", "1", "fract.pov"},
    {"conversion-v2", "2", "ridge_01.pov"},
};

TEST(Conversion, WritesTheGoldenSceneByteForByte) {
    for (const auto& c : goldenCases) {
        SCOPED_TRACE(c.folder);
        ScratchDir dir;
        const std::string info = golden(std::string(c.folder) + "/info.txt");
        dir.write("info.txt", info);
        Console console;
        convert(console, dir, c.word);
        EXPECT_EQ(dir.read(c.scene), golden(std::string(c.folder) + "/" + c.scene));
        EXPECT_EQ(dir.read("info.txt"), info);  // never written
        // Comparing the whole set also catches a stray extra file, not just a missing scene.
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt", c.scene}));
    }
}

TEST(Conversion, TwoRunsLeaveTwoWholeScenes) {
    for (const auto& c : goldenCases) {
        SCOPED_TRACE(c.folder);
        ScratchDir dir;
        dir.write("info.txt", golden(std::string(c.folder) + "/info.txt"));
        Console first;
        convert(first, dir, c.word);
        Console second;
        convert(second, dir, c.word);
        const std::string scene = golden(std::string(c.folder) + "/" + c.scene);
        // The second run appends to the scene left by the first instead of replacing it, so the
        // file holds the same text twice.
        EXPECT_EQ(dir.read(c.scene), scene + scene);
    }
}

TEST(Conversion, ShowsTheEchoThenTheAnnouncement) {
    ScratchDir dir;
    const auto lines = workedExampleView();
    dir.write("info.txt", crlfLines(lines));
    Console console;
    convert(console, dir, "2");
    // The echo repeats the view's lines unchanged, so the expected rows are built from the same
    // vector that was written to info.txt.
    std::vector<std::string> rows = {"reading file......", ""};
    rows.insert(rows.end(), lines.begin(), lines.end());
    for (const char* row : {"", "", "Converting info.txt (fract.pot) to fract.pov......", "(for POV v2.0)", "", "Done!"}) {
        rows.push_back(row);
    }
    expectRows(console, rows);
}

// Every failure of the reading ends the run before the scene file is opened.
TEST(Conversion, AFailedReadingCreatesNoSceneFile) {
    struct Case {
        const char* name;
        std::string bytes;
        RunFailure failure;
    };
    const auto view = workedExampleView();
    // Takes the line number counted from 1, as the sites do, and changes a copy, so the cases stay
    // independent of each other.
    const auto withLine = [&](int number, const std::string& line) {
        auto lines = view;
        lines[static_cast<std::size_t>(number - 1)] = line;
        return crlfLines(lines);
    };
    std::string lfOnly;  // one line of the first five, shorter than 255 characters
    for (std::size_t i = 0; i < 5; ++i) lfOnly += view[i] + "\n";
    std::string ctrlZ = crlfLines(view);
    ctrlZ.insert(ctrlZ.find("Field center"), "\x1a");
    const std::vector<Case> cases = {
        {"empty file", "", {RunError::readPastEnd, siteAt(Site::readInfoLine, 1)}},
        {"lines ended by LF alone", lfOnly, {RunError::readPastEnd, siteAt(Site::readInfoLine, 2)}},
        {"Ctrl-Z before line 4", ctrlZ, {RunError::readPastEnd, siteAt(Site::readInfoLine, 4)}},
        {"fourteen lines", crlfLines({view.begin(), view.begin() + 14}), {RunError::readPastEnd, siteAt(Site::readInfoLine, 15)}},
        {"third value 0", withLine(4, "Field center  (0.5 0.5 0)"), {RunError::divisionByZero, Site::heightScale}},
        {"third value tiny", withLine(4, "Field center  (0.5 0.5 1e-40)"), {RunError::overflow, Site::heightScale}},
        {"number too large", withLine(12, "Target point  (0.25 1e39 0.1)"), {RunError::overflow, siteAt(Site::extractLine, 12)}},
        {"line 1 of 15 characters", withLine(1, "Viewing file  ("), {RunError::invalidOperation, Site::displayName}},
        {"line 1 of 19 characters", withLine(1, "Viewing file  (a.p)"), {RunError::invalidOperation, Site::baseName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("info.txt", c.bytes);
        Console console;
        const RunFailure failure = failureOf([&] { convert(console, dir, "1"); });
        EXPECT_EQ(describe(failure), describe(c.failure));
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt"}));
    }
}

TEST(Conversion, ControlBytesInTheViewEndInACorrectScene) {
    // NUL, ESC and bells in lines that carry no numbers.
    auto lines = workedExampleView();
    // The explicit length 12 keeps the bytes after the NUL: 7 letters, NUL, ESC and the 3
    // characters of "[2J". Without it the string would end at "Lviewer".
    lines[1] = std::string("Lviewer\0\x1b[2J", 12);
    lines[7] = "Shading\a\a";
    ScratchDir dir;
    dir.write("info.txt", crlfLines(lines));
    Console console;
    convert(console, dir, "1");
    ScratchDir plain;
    plain.write("info.txt", crlfLines(workedExampleView()));
    Console other;
    convert(other, plain, "1");
    EXPECT_EQ(dir.read("fract.pov"), plain.read("fract.pov"));
}

// Views damaged at random, with the bytes that matter most to the reader and the scanner:
// every run ends in a whole scene or in a failure that leaves no scene file behind.
TEST(Conversion, DamagedViewsEndInASceneOrAFailureNeverInBetween) {
    const std::string base = crlfLines(workedExampleView());
    // The length 21 is needed because the first byte is NUL; without it the string would be empty
    // and the modulo by its size below would divide by zero.
    const std::string special = std::string("\0\r\n\t\x1a\x1b\a\f\x7f\xff )(./\\-+eE9", 21);
    // The fixed seed lets the same build repeat its damage, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = base;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int edit = 0; edit < edits; ++edit) {
            // The position may equal the size, meaning the very end. Inserting there is valid, but
            // overwriting is not, hence the bounds checks in the other cases.
            const std::size_t at = random() % (bytes.size() + 1);
            switch (random() % 4) {
                case 0: bytes.insert(at, 1, special[random() % special.size()]); break;
                case 1:
                    if (at < bytes.size()) bytes.erase(at, 1 + random() % 40);
                    break;
                // A run of up to 300 equal bytes can push a line past 255 characters.
                case 2: bytes.insert(at, std::string(1 + random() % 300, special[random() % special.size()])); break;
                default:
                    if (at < bytes.size()) bytes[at] = static_cast<char>(random() % 256);
                    break;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir dir;
        dir.write("info.txt", bytes);
        Console console;
        // The steps of convert are spelled out here because the scene's name must be read from the
        // reading afterwards.
        TextFiles files(dir.path());
        ViewerReading reading;
        bool failed = false;
        // Only RunFailure counts as an orderly failure; any other exception escapes and fails the
        // test.
        try {
            convertView(console, files, reading, chooseJob("1"));
            files.closeAllFiles(Site::closeSceneFiles);
        } catch (const RunFailure&) {
            failed = true;
        }
        files.endRun();
        const auto entries = dir.entries();
        if (failed) {
            EXPECT_EQ(entries, (std::set<std::string>{"info.txt"}));
        } else {
            ASSERT_EQ(entries.size(), 2u);
#ifdef _WIN32
            // The name's bytes went through the Windows name rule: take the entry that is not info.txt.
            std::string scene;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (entry.path().filename() == "info.txt") continue;
                std::ifstream in(entry.path(), std::ios::binary);
                scene.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
#else
            const std::string scene = dir.read(reading.names.sceneFileName);
#endif
            // Names may bring line ends of their own into lines 2, 30 and 35.
            std::size_t lineEnds = 0;
            for (std::size_t at = scene.find("\r\n"); at != std::string::npos; at = scene.find("\r\n", at + 2)) ++lineEnds;
            EXPECT_GE(lineEnds, 53u);
            EXPECT_EQ(scene.substr(0, 4), "/*\r\n");
            const std::string last = " > color Gray30 }}\r\n";
            // This must stop the test when it fails: the sizes are unsigned, so the subtraction
            // below would wrap and substr would throw.
            ASSERT_GE(scene.size(), last.size());
            EXPECT_EQ(scene.substr(scene.size() - last.size()), last);
            EXPECT_EQ(dir.read("info.txt"), bytes);
        }
    }
}

}  // namespace
}  // namespace tamrix
