#include "info/viewer_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/conversion_fixture.h"

namespace tamrix {
namespace {

using testing::crlfLines;
using testing::describe;
using testing::expectRows;
using testing::failureOf;
using testing::ScratchDir;
using testing::workedExampleView;

// What the reading leaves on the screen: the heading, the lines shown, two empty rows.
std::vector<std::string> echoRows(const std::vector<std::string>& lines) {
    // Two rows precede the lines, so line n of info.txt stands on row n + 2 as long as no line
    // before it wraps.
    std::vector<std::string> rows = {"reading file......", ""};
    rows.insert(rows.end(), lines.begin(), lines.end());
    rows.push_back("");
    rows.push_back("");
    return rows;
}

// GoogleTest builds a new fixture for each test, but not for each round of a loop, so the tests
// that loop over cases make their own folder, console, files and reading. The folder is declared
// before files because members are initialised in that order and files takes its path.
class ReadViewerInfo : public ::testing::Test {
protected:
    ScratchDir dir;
    Console console;
    TextFiles files{dir.path()};
    ViewerReading reading;
};

TEST_F(ReadViewerInfo, ReadsAndShowsFifteenLinesAndLeavesTheFileOpen) {
    std::vector<std::string> lines = workedExampleView();
    lines.push_back("Line 16 is never read");
    dir.write("info.txt", crlfLines(lines));

    readViewerInfo(console, files, reading);

    lines.pop_back();
    expectRows(console, echoRows(lines));
    // The heading takes rows 1 and 2, the lines rows 3 to 17 and the two empty rows 18 and 19,
    // which leaves the cursor on 20.
    EXPECT_EQ(console.cursorRow(), 20);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.colour(), (Colour{14, false, 0}));
    EXPECT_EQ(console.cell(1, 1).foreground, 15);   // the heading
    EXPECT_EQ(console.cell(3, 1).foreground, 14);   // line 1
    EXPECT_EQ(console.cell(17, 1).foreground, 14);  // line 15
    EXPECT_EQ(reading.geometry.heightScale, 1024.0f);
    EXPECT_EQ(reading.geometry.cameraLocation, (Triple{320, 192, -120}));
    EXPECT_EQ(reading.geometry.sky, (Triple{0, 0, 1}));
    EXPECT_EQ(reading.values.nextPosition, 13);
    EXPECT_EQ(reading.names.displayName, "fract.pot");
    EXPECT_EQ(reading.names.baseName, "fract");
    EXPECT_EQ(reading.names.sceneFileName, "fract.pov");
    // info.txt is still open and stands right behind line 15.
    EXPECT_EQ(files.readLine(FileNumber::info, siteAt(Site::readInfoLine, 15)), "Line 16 is never read");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt"}));
}

TEST_F(ReadViewerInfo, EveryLineEndingTheReaderKnowsGivesTheSameReading) {
    struct Case {
        const char* name;
        std::string separator;
        std::string ending;  // after line 15
    };
    const std::vector<Case> cases = {
        {"CR alone", "\r", ""},
        {"CR and several LFs", "\r\n\n\n", "\r\n"},
        {"no line end after line 15", "\r\n", ""},
        {"Ctrl-Z after line 15", "\r\n",
         "\x1a"
         "Line 16\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir caseDir;
        std::string bytes;
        const auto lines = workedExampleView();
        for (std::size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + (i + 1 < lines.size() ? c.separator : c.ending);
        caseDir.write("info.txt", bytes);
        Console caseConsole;
        TextFiles caseFiles(caseDir.path());
        ViewerReading caseReading;
        readViewerInfo(caseConsole, caseFiles, caseReading);
        expectRows(caseConsole, echoRows(lines));
        // The height is 0.1 as a float times 256; the factor is a power of two, so the product is
        // exact and can be compared without a tolerance.
        EXPECT_EQ(caseReading.geometry.lookAt, (Triple{240, 25.6000003814697265625f, 300}));
        EXPECT_EQ(caseReading.names.sceneFileName, "fract.pov");
    }
}

TEST_F(ReadViewerInfo, ShowsEachLineWholeThroughTheConsoleRules) {
    std::vector<std::string> lines = workedExampleView();
    lines[1] = "A\tB";                                         // tab to column 9
    lines[2] = std::string("NUL\0ESC\x1b!", 9);                // shown as glyphs
    lines[9] = "Eye distance: 258311" + std::string(70, '.');  // longer than 80: wraps
    dir.write("info.txt", crlfLines(lines));

    readViewerInfo(console, files, reading);

    std::vector<std::string> rows = echoRows(lines);
    rows[3] = "A       B";
    rows[11] = lines[9].substr(0, 80);
    // 20 characters and 70 dots make 90, so 10 dots go to a second row and everything below moves
    // down by one.
    rows.insert(rows.begin() + 12, lines[9].substr(80));
    expectRows(console, rows);
    // The number of line 10 is still read from its columns 14 to 48.
    EXPECT_EQ(reading.geometry.directionDepth, 1.2999999523162841796875f);
}

TEST_F(ReadViewerInfo, ALineOver255CharactersGoesOnInTheNextRead) {
    // Line 5 carries line 6 behind its 255th character: the reader sees the same 15 lines.
    std::vector<std::string> lines = workedExampleView();
    std::vector<std::string> physical = lines;
    physical[4] = lines[4] + std::string(255 - lines[4].size(), '=') + lines[5];
    lines[4] = physical[4].substr(0, 255);
    physical.erase(physical.begin() + 5);
    dir.write("info.txt", crlfLines(physical));

    readViewerInfo(console, files, reading);

    // Line 5 fills rows 7 to 10; line 6 starts a row of its own, line 15 is the last one.
    std::vector<std::string> rows = echoRows(lines);
    rows[6] = lines[4].substr(0, 80);
    // 255 characters fill three rows of 80 and 15 places of a fourth.
    rows.insert(rows.begin() + 7, {lines[4].substr(80, 80), lines[4].substr(160, 80), lines[4].substr(240)});
    expectRows(console, rows);
    EXPECT_EQ(reading.geometry.cameraLocation, (Triple{320, 192, -120}));
    EXPECT_EQ(reading.names.sceneFileName, "fract.pov");
}

TEST_F(ReadViewerInfo, FailuresEndTheReadingAtTheirStep) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        RunFailure failure;
        // Counts the failing line too when its numbers are at fault, as a line is shown before
        // they are taken; when a read fails, just the lines before it.
        int linesShown;
    };
    const auto changed = [](int number, std::string line) {
        auto lines = workedExampleView();
        lines[static_cast<std::size_t>(number - 1)] = std::move(line);
        return lines;
    };
    const auto firstLines = [](int count) {
        auto lines = workedExampleView();
        lines.resize(static_cast<std::size_t>(count));
        return lines;
    };
    const std::vector<Case> cases = {
        {"one line", firstLines(1), {RunError::readPastEnd, siteAt(Site::readInfoLine, 2)}, 1},
        {"fourteen lines", firstLines(14), {RunError::readPastEnd, siteAt(Site::readInfoLine, 15)}, 14},
        {"third value of line 4 is 0", changed(4, "Field center  (0.5 0.5 0)"), {RunError::divisionByZero, Site::heightScale}, 4},
        {"empty line 4", changed(4, ""), {RunError::divisionByZero, Site::heightScale}, 4},
        {"number of line 4 too large", changed(4, "Field center  (1e39 0.5 0.25)"), {RunError::overflow, siteAt(Site::extractLine, 4)}, 4},
        {"number of line 10 too large", changed(10, "Eye distance: 4e38"), {RunError::overflow, Site::depthNumber}, 10},
        {"number of line 13 too large", changed(13, "Up vector     (0 1 -1e39)"), {RunError::overflow, siteAt(Site::extractLine, 13)}, 13},
        {"camera out of range", changed(11, "Eye position  (0.5 -1 2e36)"), {RunError::overflow, siteAt(Site::cameraLocation, 2)}, 11},
        {"target out of range", changed(12, "Target point  (3e36 0.75 0.1)"), {RunError::overflow, siteAt(Site::lookAt, 1)}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir caseDir;
        caseDir.write("info.txt", crlfLines(c.lines));
        Console caseConsole;
        TextFiles caseFiles(caseDir.path());
        ViewerReading caseReading;
        const RunFailure failure = failureOf([&] { readViewerInfo(caseConsole, caseFiles, caseReading); });
        EXPECT_EQ(describe(failure), describe(c.failure));
        std::vector<std::string> rows = {"reading file......", ""};
        rows.insert(rows.end(), c.lines.begin(), c.lines.begin() + c.linesShown);
        expectRows(caseConsole, rows);
    }
}

// The echo is the caller's: read without one, or into another, the steps, the values and
// the failures are those of the reading tamrix shows.
TEST(ReadViewerInfoEcho, WithoutTheConsoleTheSameReadingAndTheSameFailures) {
    // Keeps what it is shown, in order, marking the heading and the end.
    struct Kept final : InfoEcho {
        // The two markers match no line of the files below, so the loop at the end can tell them
        // from echoed text.
        std::vector<std::string> seen;
        void heading() override { seen.push_back("<heading>"); }
        void line(std::string_view text) override { seen.emplace_back(text); }
        void end() override { seen.push_back("<end>"); }
    };
    const auto changed = [](int number, std::string line) {
        auto lines = workedExampleView();
        lines[static_cast<std::size_t>(number - 1)] = std::move(line);
        return crlfLines(lines);
    };
    const std::vector<std::string> files = {
        crlfLines(workedExampleView()),
        changed(13, "Up vector     (0.25 -1 0.5)"),
        changed(10, "Eye distance: 4e38"),
        changed(4, "Field center  (0.5 0.5 0)"),
        changed(12, "Target point  (3e36 0.75 0.1)"),
        crlfLines({"Viewing file  (fract.pot)", "two lines"}),
        "",
    };
    // The failure a reading ends with, or "none".
    const auto ending = [](auto&& reading) -> std::string {
        try {
            reading();
        } catch (const RunFailure& failure) {
            return describe(failure);
        }
        return "none";
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        ScratchDir caseDir;
        caseDir.write("info.txt", files[i]);
        Console console;
        TextFiles shownFiles(caseDir.path());
        ViewerReading shown;
        const std::string shownFailure = ending([&] { readViewerInfo(console, shownFiles, shown); });
        // Each reading gets a TextFiles of its own, since the one before may have left info.txt
        // open behind the lines it read.
        TextFiles silentFiles(caseDir.path());
        ViewerReading silent;
        const std::string silentFailure = ending([&] { readViewerInfo(silentFiles, silent, nullptr); });
        TextFiles keptFiles(caseDir.path());
        ViewerReading kept;
        Kept echo;
        const std::string keptFailure = ending([&] { readViewerInfo(keptFiles, kept, &echo); });
        EXPECT_EQ(silentFailure, shownFailure);
        EXPECT_EQ(keptFailure, shownFailure);
        // Holds by position in the list: a further good file must go in front of the failing ones
        // and raise the bound.
        EXPECT_EQ(shownFailure == "none", i < 2);
        for (const ViewerReading* other : {&silent, &kept}) {
            EXPECT_EQ(other->geometry.cameraLocation, shown.geometry.cameraLocation);
            EXPECT_EQ(other->geometry.lookAt, shown.geometry.lookAt);
            EXPECT_EQ(other->geometry.sky, shown.geometry.sky);
            EXPECT_EQ(other->geometry.directionDepth, shown.geometry.directionDepth);
            EXPECT_EQ(other->geometry.heightScale, shown.geometry.heightScale);
            EXPECT_EQ(other->names.sceneFileName, shown.names.sceneFileName);
        }
        // The kept echo saw what the screen shows, in the same order.
        std::vector<std::string> rows;
        // Turns the echo back into screen rows. For the empty file nothing was seen, and all 25
        // rows must be blank.
        for (const std::string& seen : echo.seen) {
            if (seen == "<heading>") {
                rows.push_back("reading file......");
                rows.push_back("");
            } else if (seen == "<end>") {
                rows.push_back("");
                rows.push_back("");
            } else {
                rows.push_back(seen);
            }
        }
        expectRows(console, rows);
    }
}

TEST_F(ReadViewerInfo, NothingIsShownBeforeTheFirstLineIsRead) {
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
        RunFailure failure;
    };
    const std::vector<Case> cases = {
        {"no info.txt", false, "", {RunError::fileNotFound, Site::openInfoFile}},
        {"empty info.txt", true, "", {RunError::readPastEnd, siteAt(Site::readInfoLine, 1)}},
        {"Ctrl-Z first", true,
         "\x1a"
         "Viewing file  (fract.pot)\r\n",
         {RunError::readPastEnd, siteAt(Site::readInfoLine, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir caseDir;
        if (c.present) caseDir.write("info.txt", c.bytes);
        Console caseConsole;
        TextFiles caseFiles(caseDir.path());
        ViewerReading caseReading;
        const RunFailure failure = failureOf([&] { readViewerInfo(caseConsole, caseFiles, caseReading); });
        EXPECT_EQ(describe(failure), describe(c.failure));
        expectRows(caseConsole, {});
        EXPECT_EQ(caseConsole.colour(), Colour{});
        EXPECT_EQ(caseDir.entries().size(), c.present ? 1u : 0u);
    }
}

TEST(TakeLine, OnlyTheNumberedLinesGiveAnything) {
    // Numbers from column 14 on and in the window from column 16: every line offers them.
    const std::string line = "Field center: 258311 2 3)";
    for (int number = 1; number <= viewerInfoLines; ++number) {
        SCOPED_TRACE("line " + std::to_string(number));
        ViewerReading reading;
        takeLine(number, line, reading);
        const bool scanned = number == 4 || (number >= 11 && number <= 13);
        EXPECT_EQ(reading.values.nextPosition, scanned ? 4 : 1);
        EXPECT_EQ(reading.geometry.heightScale, number == 4 ? 85.33333587646484375f : 0.0f);
        EXPECT_EQ(reading.geometry.directionDepth, number == 10 ? 1.2999999523162841796875f : 0.0f);
        if (!scanned) {
            EXPECT_EQ(reading.working.v, WorkingValues{}.v);
        }
    }
}

// The name field loses its last character, the place of the ")", and the base name four more for
// the extension, whatever these characters are: "fract.pot)" gives "fract.pot", then "fract".
// Without the ")" the cut takes the "t" instead. The long name is first limited to 28 characters,
// which leaves 27 and then 23.
TEST(DeriveOutputNames, CutsColumns16To43ByCount) {
    struct Case {
        std::string line1;
        OutputNames names;
    };
    const std::string prefix = "Viewing file  (";
    const std::vector<Case> cases = {
        {prefix + "fract.pot)", {"fract.pot", "fract", "fract.pov"}},
        {prefix + "fract.pot", {"fract.po", "frac", "frac.pov"}},
        {prefix + "abcde", {"abcd", "", ".pov"}},  // exactly 20 characters
        {prefix + "a_very_long_height_field_name.pot)", {"a_very_long_height_field_na", "a_very_long_height_fiel", "a_very_long_height_fiel.pov"}},
        {prefix + "../../up.pot)", {"../../up.pot", "../../up", "../../up.pov"}},  // cut, not checked
        {prefix + std::string("a\tb\x1b.pot)", 9), {"a\tb\x1b.pot", "a\tb\x1b", "a\tb\x1b.pov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        const OutputNames names = deriveOutputNames(c.line1);
        EXPECT_EQ(names.displayName, c.names.displayName);
        EXPECT_EQ(names.baseName, c.names.baseName);
        EXPECT_EQ(names.sceneFileName, c.names.sceneFileName);
    }
}

// The cuts keep the field's length less 1 and less 5, and a negative length is refused. An empty
// field fails at -1 for the display name; one to four characters pass that and fail at the base
// name, "abcd" with 4 - 5 = -1. Five are enough.
TEST(DeriveOutputNames, ANameFieldTooShortToCutIsRefused) {
    struct Case {
        std::string line1;
        Site site;
    };
    const std::vector<Case> cases = {
        {"", Site::displayName},
        {"Viewing file  (", Site::displayName},   // 15 characters: empty name field
        {"Viewing file  (a", Site::baseName},     // 16 characters
        {"Viewing file  (abcd", Site::baseName},  // 19 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        const RunFailure failure = failureOf([&] { deriveOutputNames(c.line1); });
        EXPECT_EQ(describe(failure), describe({RunError::invalidOperation, c.site}));
    }
}

TEST_F(ReadViewerInfo, AShortLine1FailsOnlyAfterEverythingIsShown) {
    std::vector<std::string> lines = workedExampleView();
    // Three characters: the display name keeps 2, but the base name comes to 3 - 5 = -2.
    lines[0] = "Viewing file  (abc";
    dir.write("info.txt", crlfLines(lines));
    const RunFailure failure = failureOf([&] { readViewerInfo(console, files, reading); });
    EXPECT_EQ(describe(failure), describe({RunError::invalidOperation, Site::baseName}));
    expectRows(console, echoRows(lines));
}

}  // namespace
}  // namespace tamrix
