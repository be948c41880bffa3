/*
 * Tests for the two writers that turn a camera geometry and a set of file names into a scene text
 * and announce the conversion on a console. A test hands both to a writer, which appends template
 * lines through TextFiles; the text reaches the disk only at closeAllFiles, so that call comes
 * before every read that expects the scene. The bytes are then split at CR LF and checked by
 * one-based line number. A scene that must start in an empty file gets its own scratch directory,
 * because a second write under the same name lands behind the first. The last test bypasses the
 * writers and drives writeTemplateLine directly.
 */
#include "scene/scene_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "info/conversion_fixture.h"

namespace tamrix {
namespace {

using testing::crlfLines;
using testing::describe;
using testing::expectRows;
using testing::failureOf;
using testing::rowText;
using testing::ScratchDir;
using testing::workedExampleView;

// The geometry and names of the template worked examples.
SceneGeometry exampleGeometry() {
    SceneGeometry geometry;
    // These values are exact in single precision, so the expected texts show them without rounding
    // digits. The height scale below is the exception: it appears in the scene as
    // 85.33333587646484, sixteen digits of the single's exact value.
    geometry.cameraLocation = {320, 240.5f, -1000};
    geometry.lookAt = {320, 0, 240};
    geometry.sky = {0, 1, 0};
    geometry.directionDepth = 1.5f;
    geometry.heightScale = 85.33333587646484375f;  // the single nearest 256/3
    return geometry;
}

// In order: the name shown in the announcement, the base name for the pot and gif paths, and the
// name of the scene file.
OutputNames exampleNames() { return {"fract.pot", "fract", "fract.pov"}; }

// The lines of a scene file: split at CR LF, which must end the file.
std::vector<std::string> sceneLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The search resumes behind each line end found, so a lone CR or LF stays inside its line and
    // fails the text comparison. "a\r\n\r\n" gives "a" and an empty line.
    for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // After the loop, start is just behind the last CR LF; anything left over is an unterminated
    // line, which is reported but not returned. An empty file passes and gives no lines.
    EXPECT_EQ(start, bytes.size()) << "the file does not end in a line end";
    return lines;
}

using Writer = void (*)(Console&, TextFiles&, const SceneGeometry&, const OutputNames&);

// One template version as the tests see it. Both writers share a signature, so a table of cases
// can choose between them through the pointer.
struct Version {
    const char* name;
    Writer write;
    // Foreground plus 16 for blinking: 25 is a blinking 9 and 29 a blinking 13.
    int versionColour;
    const char* versionText;
};

const Version v1{"version 1", writeSceneV1, 25, "(for POV v1.0)"};
const Version v2{"version 2", writeSceneV2, 29, "(for POV v2.0)"};

class SceneWriter : public ::testing::Test {
protected:
    // At entry the reader has left the console in 14 on 0.
    void SetUp() override { console.setColour(14, 0, Site::infoColour); }

    // Writes one scene into the fixture's directory and returns its lines. The closing has to come
    // before the read, since the file holds nothing of the scene until then. A second call with
    // the same names would return both scenes, one behind the other.
    std::vector<std::string> write(const Version& version, const SceneGeometry& geometry = exampleGeometry(),
                                   const OutputNames& names = exampleNames()) {
        version.write(console, files, geometry, names);
        files.closeAllFiles(Site::closeSceneFiles);
        return sceneLines(dir.read(names.sceneFileName));
    }

    // Must stay declared before files, which is built from its path; members are constructed in
    // declaration order and destroyed in reverse, so the directory also outlives the files in it.
    ScratchDir dir;
    Console console;
    TextFiles files{dir.path()};
};

struct LineCase {
    // Counted from 1, as the templates and the sites count their lines.
    int line;
    std::string text;
};

void expectLines(const std::vector<std::string>& lines, const std::vector<LineCase>& expected) {
    for (const auto& c : expected) {
        // Stops before an index past the end is used. A line number of 0 is caught as well,
        // because the cast turns -1 into the largest size. The assertion leaves only this helper;
        // the calling test runs on.
        ASSERT_LT(static_cast<std::size_t>(c.line - 1), lines.size());
        EXPECT_EQ(lines[static_cast<std::size_t>(c.line - 1)], c.text) << "line " << c.line;
    }
}

TEST_F(SceneWriter, Version1WorkedExample) {
    const auto lines = write(v1);
    ASSERT_EQ(lines.size(), 53u);
    expectLines(lines, {
                           {2, "                  __fract.pov__ "},
                           {17, " location  < 320  240.5 -1000 >"},
                           {18, " direction <0.0 0.0  1.5 >"},
                           {20, " sky       < 0  1  0 >"},
                           {22, " look_at   < 320  0  240 >"},
                           {30, "        height_field { pot \"c:\\fractint\\fract.pot\""},
                           {31, "        scale <640.0  85.33333587646484  480.0>"},
                           {35, "       image_map { < 1.0 0.0 -1.0 > gif \"c:\\fractint\\fract.gif\" }"},
                           {36, "       scale <640.0  85.33333587646484  480.0>"},
                           {52, "object { light_source { < 0.0  240.5 -1000  > color White }}"},
                           {53, "object { light_source { <  320  240.5 -1000  > color Gray30 }}"},
                       });
}

TEST_F(SceneWriter, Version2WorkedExample) {
    const auto lines = write(v2);
    ASSERT_EQ(lines.size(), 56u);
    expectLines(lines, {
                           {2, "                   __fract.pov__ "},
                           {17, " location  < 320 , 240.5 ,-1000 >"},
                           {18, " direction <0.0 , 0.0 , 1.5 >"},
                           {20, " sky       < 0 , 1 , 0 >"},
                           {22, " look_at   < 320 , 0 , 240 >"},
                           {30, "        height_field { pot \"c:\\fractint\\fract.pot\""},
                           {31, "        scale <640.0 ,  85.33333587646484 , 480.0>"},
                           {35, "       pigment { image_map { gif \"c:\\fractint\\fract.gif\" } }"},
                           {37, "       scale <640.0 ,  85.33333587646484 , 480.0>"},
                           {55, "object { light_source { < 0.0 ,  240.5 , -1000  > color White }}"},
                           {56, "object { light_source { <  320 , 240.5 , -1000  > color Gray30 }}"},
                       });
}

TEST_F(SceneWriter, NumbersTakeTheirNumberTextInsideTheVectors) {
    SceneGeometry geometry = exampleGeometry();
    // Each value picks a different form of the number text. Negative zero loses its sign, 0.0625
    // goes to an exponent while 0.1 stays in fixed notation without a leading zero, and 1e20 needs
    // an exponent of three digits. A minus takes the place of the leading blank: " 320 " but "-.5
    // ". The digits are those of the single, so 0.1 shows as .1000000014901161.
    geometry.sky = {-0.0f, 0.0625f, 1e20f};
    geometry.lookAt = {-0.5f, 0.100000001490116119384765625f, 123456792.0f};
    struct Case {
        const Version& version;
        std::vector<LineCase> lines;
    };
    const std::vector<Case> cases = {
        {v1, {{20, " sky       < 0  6.25E-002  1.000000020040877E+020 >"}, {22, " look_at   <-.5  .1000000014901161  123456792 >"}}},
        {v2, {{20, " sky       < 0 , 6.25E-002 , 1.000000020040877E+020 >"}, {22, " look_at   <-.5 , .1000000014901161 , 123456792 >"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.name);
        ScratchDir caseDir;
        TextFiles caseFiles(caseDir.path());
        c.version.write(console, caseFiles, geometry, exampleNames());
        caseFiles.closeAllFiles(Site::closeSceneFiles);
        expectLines(sceneLines(caseDir.read("fract.pov")), c.lines);
    }
}

TEST_F(SceneWriter, AuthorLinesHaveTheirLengthsAndLeadingBlanks) {
    struct Case {
        int line;
        std::size_t length;
        std::size_t leadingBlanks;
        std::size_t trailingBlanks;
    };
    const std::vector<Case> cases = {{7, 45, 11, 3}, {8, 46, 8, 0}, {9, 45, 9, 0}};
    const auto first = write(v1);
    ScratchDir otherDir;
    TextFiles otherFiles(otherDir.path());
    writeSceneV2(console, otherFiles, exampleGeometry(), exampleNames());
    otherFiles.closeAllFiles(Site::closeSceneFiles);
    const auto second = sceneLines(otherDir.read("fract.pov"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string& line = first[static_cast<std::size_t>(c.line - 1)];
        EXPECT_EQ(line.size(), c.length);
        EXPECT_EQ(line.find_first_not_of(' '), c.leadingBlanks);
        EXPECT_EQ(line.size() - 1 - line.find_last_not_of(' '), c.trailingBlanks);
        EXPECT_EQ(second[static_cast<std::size_t>(c.line - 1)], line);  // the same in both templates
    }
    EXPECT_NE(first[7].find("@example.org"), std::string::npos);
    EXPECT_NE(first[8].find("2026"), std::string::npos);
}

TEST_F(SceneWriter, AnnouncementIsShownBeforeTheFileInItsColours) {
    for (const Version* version : {&v1, &v2}) {
        SCOPED_TRACE(version->name);
        Console screen;
        screen.setColour(14, 0, Site::infoColour);
        ScratchDir caseDir;
        TextFiles caseFiles(caseDir.path());
        version->write(screen, caseFiles, exampleGeometry(), exampleNames());
        // The files are never closed in this test; the announcement is complete as soon as the
        // writer returns. Row 3 is the blank one between the version text and the closing word.
        expectRows(screen, {"Converting info.txt (fract.pot) to fract.pov......", version->versionText, "", "Done!"});
        struct CellCase {
            int row;
            int column;
            Cell cell;
        };
        // Takes the blink bit off again, since a cell keeps blinking as a flag of its own: 25
        // gives 9 and 29 gives 13. The cast in the table is needed because braces refuse to narrow
        // an int variable to eight bits.
        const int versionForeground = version->versionColour - 16;
        // The cells sit on both sides of each colour change. "Converting info.txt (" fills columns
        // 1 to 21, the name columns 22 to 30, ") to " columns 31 to 35 and the scene file columns
        // 36 to 44, so 14 and 12 alternate exactly there.
        const std::vector<CellCase> cells = {
            // clang-format off
            {1, 1, {'C', 14, false, 0}},  {1, 21, {'(', 14, false, 0}}, {1, 22, {'f', 12, false, 0}},
            {1, 30, {'t', 12, false, 0}}, {1, 31, {')', 14, false, 0}}, {1, 35, {' ', 14, false, 0}},
            {1, 36, {'f', 12, false, 0}}, {1, 44, {'v', 12, false, 0}}, {1, 45, {'.', 14, false, 0}},
            {2, 1, {'(', static_cast<std::uint8_t>(versionForeground), true, 0}},
            {4, 1, {'D', 15, false, 0}},
            // clang-format on
        };
        for (const auto& c : cells) {
            EXPECT_EQ(screen.cell(c.row, c.column), c.cell) << "row " << c.row << " column " << c.column;
        }
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The writer leaves 15 on 0 behind, not the 14 it found.
        EXPECT_EQ(screen.colour(), (Colour{15, false, 0}));
        EXPECT_EQ(screen.cursorRow(), 5);
        EXPECT_EQ(screen.cursorColumn(), 1);
    }
}

TEST_F(SceneWriter, LongNamesBreakTheFirstRowBetweenTwoTexts) {
    // The scene name is also 27 characters, 23 plus the four of ".pov".
    const OutputNames names = {std::string(27, 'd'), std::string(23, 'b'), std::string(23, 'b') + ".pov"};
    write(v1, exampleGeometry(), names);
    // 21 + 27 + 5 + 27 characters fill the row to column 80; the full stops start the next.
    expectRows(console, {"Converting info.txt (" + names.displayName + ") to " + names.sceneFileName, "......",
                         "(for POV v1.0)", "", "Done!"});
}

TEST_F(SceneWriter, NamesGoIntoTheSceneUnchanged) {
    struct Case {
        OutputNames names;
        std::vector<LineCase> lines;
    };
    // An empty base name, a blank and a control character all pass through without quoting or
    // replacement. The escape literals are split in two because a hex escape takes in every hex
    // digit that follows, and the b after \x1b would be read as part of it.
    const std::vector<Case> cases = {
        // clang-format off
        {{".pot", "", ".pov"},
         {{2, "                  __.pov__ "},
          {30, "        height_field { pot \"c:\\fractint\\.pot\""},
          {35, "       image_map { < 1.0 0.0 -1.0 > gif \"c:\\fractint\\.gif\" }"}}},
        {{"my view.pot", "my view", "my view.pov"},
         {{2, "                  __my view.pov__ "},
          {30, "        height_field { pot \"c:\\fractint\\my view.pot\""}}},
#ifndef _WIN32  // Windows names cannot hold control characters
        {{"a\x1b" "b.pot", "a\x1b" "b", "a\x1b" "b.pov"},
         {{35, "       image_map { < 1.0 0.0 -1.0 > gif \"c:\\fractint\\a\x1b" "b.gif\" }"}}},
#endif
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.sceneFileName);
        ScratchDir caseDir;
        TextFiles caseFiles(caseDir.path());
        writeSceneV1(console, caseFiles, exampleGeometry(), c.names);
        caseFiles.closeAllFiles(Site::closeSceneFiles);
        // Exactly one file, under the name as given; the pot and gif names are only mentioned in
        // the scene, not created.
        EXPECT_EQ(caseDir.entries(), (std::set<std::string>{c.names.sceneFileName}));
        expectLines(sceneLines(caseDir.read(c.names.sceneFileName)), c.lines);
    }
}

TEST_F(SceneWriter, AppendsBehindWhatTheFileHolds) {
    dir.write("fract.pov", "// my own notes\r\n");
    writeSceneV1(console, files, exampleGeometry(), exampleNames());
    // Puts the first scene on disk before a second TextFiles, standing for a later run, appends to
    // the same file.
    files.closeAllFiles(Site::closeSceneFiles);
    TextFiles again(dir.path());
    writeSceneV2(console, again, exampleGeometry(), exampleNames());
    again.closeAllFiles(Site::closeSceneFiles);
    const auto lines = sceneLines(dir.read("fract.pov"));
    // The notes are at index 0, version 1 at 1 to 53 and version 2 at 54 to 109, so the checks
    // below hit the first and last line of each scene.
    ASSERT_EQ(lines.size(), 1u + 53u + 56u);
    EXPECT_EQ(lines[0], "// my own notes");
    EXPECT_EQ(lines[1], "/*");
    EXPECT_EQ(lines[53], "object { light_source { <  320  240.5 -1000  > color Gray30 }}");
    EXPECT_EQ(lines[54], "/*");
    EXPECT_EQ(lines[55], "                   __fract.pov__ ");
    EXPECT_EQ(lines[109], "object { light_source { <  320 , 240.5 , -1000  > color Gray30 }}");
}

// The writer leaves the closing to the run: until then the file holds none of the scene,
// and a run that ends without it leaves the file as it was.
TEST_F(SceneWriter, TheSceneReachesTheFileOnlyWhenTheRunClosesIt) {
    dir.write("info.txt", "Viewing file  (fract.pot)\r\n");
    dir.write("fract.pov", "// my own notes\r\n");
    // A second open file shows that the writer closes nothing, neither its own scene file nor one
    // it did not open.
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    writeSceneV2(console, files, exampleGeometry(), exampleNames());
    EXPECT_TRUE(files.isOpen(FileNumber::info));
    EXPECT_TRUE(files.isOpen(FileNumber::scene));
    EXPECT_EQ(dir.read("fract.pov"), "// my own notes\r\n");
    // Ends the run without closeAllFiles, so the pending scene is dropped rather than written.
    files.endRun();
    EXPECT_EQ(dir.read("fract.pov"), "// my own notes\r\n");
}

TEST_F(SceneWriter, RefusalsComeAfterTheWholeAnnouncement) {
    struct Case {
        const char* name;
        const Version& version;
        SceneGeometry geometry;
        OutputNames names;
        bool directoryInTheWay;
        RunFailure failure;
    };
    SceneGeometry infiniteHeight = exampleGeometry();
    infiniteHeight.heightScale = std::numeric_limits<float>::infinity();
    SceneGeometry nanCamera = exampleGeometry();
    nanCamera.cameraLocation.second = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"a directory of the scene's name", v1, exampleGeometry(), exampleNames(), true, {RunError::accessDenied, Site::openSceneFile}},
        {"a name that leaves the directory", v2, exampleGeometry(), {"../up.pot", "../up", "../up.pov"}, false, {RunError::accessDenied, Site::openSceneFile}},
        {"an infinite height scale", v1, infiniteHeight, exampleNames(), false, {RunError::overflow, siteAt(Site::sceneV1Line, 31)}},
        {"a camera that is not a number", v2, nanCamera, exampleNames(), false, {RunError::overflow, siteAt(Site::sceneV2Line, 17)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir caseDir;
        // The writer works one level down, so a file written to "../up.pov" would land in caseDir,
        // where the check of its entries can see it.
        const auto inner = caseDir.path() / "inner";
        std::filesystem::create_directory(inner);
        if (c.directoryInTheWay) std::filesystem::create_directory(inner / c.names.sceneFileName);
        TextFiles caseFiles(inner);
        Console screen;
        screen.setColour(14, 0, Site::infoColour);
        const RunFailure failure = failureOf([&] { c.version.write(screen, caseFiles, c.geometry, c.names); });
        EXPECT_EQ(describe(failure), describe(c.failure));
        // Row 4 is the last of the announcement, so all of it was shown before the file was opened
        // or a number was refused.
        EXPECT_EQ(rowText(screen, 4), "Done!");
        EXPECT_EQ(caseDir.entries(), (std::set<std::string>{"inner"}));  // nothing beside the directory
        caseFiles.endRun();
    }
}

// A line is one text, so it holds at most 32767 characters, its line end included; a
// longer one is refused with 15 at the line's site and adds nothing, and the next line
// starts afresh.
TEST_F(SceneWriter, ALineHoldsAtMostTheLongestText) {
    struct Case {
        const char* name;
        std::size_t blanks;  // the literal text before the number
        bool refused;
    };
    // The height of 640 is written as " 640 ", five characters, and the line end adds two. So
    // 32760 blanks make 32767, which just fits, and 32761 make 32768, which is refused. Likewise
    // 1017 blanks make a line of 1,024; with 1020 the number itself ends at 1,025.
    const std::vector<Case> cases = {
        {"blanks, number and line end of 32767 characters", 32760, false},
        {"one more blank", 32761, true},
        {"a literal text as long as a text may be", 32767, true},
        // Around the length up to which a line is built in place.
        {"a line of 1,024 characters", 1017, false},
        {"a line of 1,025 characters: its line end crosses 1,024", 1018, false},
        {"the number crosses 1,024", 1020, false},
        {"the literal text alone is over 1,024", 1025, false},
    };
    // The site is only passed through, and the refusal has to carry it back.
    const Site site = siteAt(Site::sceneV2Line, 7);
    SceneGeometry geometry = exampleGeometry();
    geometry.heightScale = 640.0f;
    geometry.directionDepth = 1.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir caseDir;
        TextFiles caseFiles(caseDir.path());
        // writeTemplateLine expects the scene file to be open already; here the test opens it in
        // place of a writer.
        caseFiles.openAppend(FileNumber::scene, "long.pov", Site::openSceneFile);
        const std::string blanks(c.blanks, ' ');
        // The line holds only a view of the blanks, so the string has to live until the call is
        // over.
        const auto line = [&] { writeTemplateLine(caseFiles, {std::string_view(blanks), Slot::fieldHeight}, geometry, exampleNames(), site); };
        if (c.refused) {
            EXPECT_EQ(describe(failureOf(line)), describe(RunFailure{RunError::textTooLong, site}));
        } else {
            line();
        }
        // Written after a refusal as well: if the refused line had left part of its text behind,
        // it would show up in front of "next".
        writeTemplateLine(caseFiles, {"next ", Slot::potFile, Slot::depth}, geometry, exampleNames(), site);
        caseFiles.closeAllFiles(Site::closeSceneFiles);
        const std::string expected = (c.refused ? "" : blanks + " 640 \r\n") + "next \"c:\\fractint\\fract.pot\" 1.5 \r\n";
        // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of up to 32 thousand
        // characters.
        EXPECT_TRUE(caseDir.read("long.pov") == expected);
    }
}

}  // namespace
}  // namespace tamrix
