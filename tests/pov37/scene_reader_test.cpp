// The reader against the writers: every slot a template leaves open is read back from the
// scene tamrix wrote; and files that differ from a scene in a way the new scene could not
// carry, or that POV-Ray 3.7 could not parse, refused with the line that shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "info/conversion_fixture.h"
#include "pov37/line_source.h"
#include "pov37/old_scenes.h"
#include "pov37/scene_reader.h"
#include "pov37/scene_tokens.h"
#include "scene/scene_writer.h"

namespace tamrix {
namespace {

using testing::firstLines;
using testing::replaced;
using testing::ScratchDir;
using testing::version1;
using testing::version2;

// One reader takes scene after scene until next() gives false, so the vector holds them in the
// file's order. The file is opened as binary so that its line ends reach the reader as they stand,
// and the stream is declared first, so it is closed only after the reader and its lines are gone.
std::vector<pov37::OldScene> readAll(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "rb"), std::fclose);
    pov37::LineSource lines(stream.get(), "in.pov");
    pov37::SceneReader reader(lines);
    std::vector<pov37::OldScene> scenes;
    for (pov37::OldScene scene; reader.next(scene);) scenes.push_back(scene);
    return scenes;
}

// Each slot its own number, so that a slot read into another place shows.
TEST(TemplateRoundTrip, TheReaderTakesBackEverySlotTheWriterFilled) {
    SceneGeometry geometry;
    // The two lights have no numbers of their own here. They are expected at the camera's
    // location, the gray one as 1, 2, -3 and the white one with its y and z alone, 2 and -3.
    geometry.cameraLocation = {1, 2, -3};
    geometry.lookAt = {4, 5, 6};
    geometry.sky = {7, 8, 9};
    geometry.directionDepth = 10;
    // 11.5 is exact in binary, so its text is short. It must come back from two slots, the field's
    // height scale and the image's.
    geometry.heightScale = 11.5f;
    const OutputNames names{"Field.pot", "Field", "field.pov"};
    ScratchDir dir;
    // Both writers get the same names in the same folder, and the second scene lands behind the
    // first in one file. The files are closed in each round, before the next writer opens them and
    // before the reader looks.
    for (const auto write : {writeSceneV1, writeSceneV2}) {
        TextFiles files(dir.path());
        Console console;
        write(console, files, geometry, names);
        files.closeAllFiles(Site::closeSceneFiles);
        files.endRun();
    }
    const std::vector<pov37::OldScene> scenes = readAll((dir / "field.pov").string());
    ASSERT_EQ(scenes.size(), 2u);
    for (int version = 1; version <= 2; ++version) {
        const pov37::OldScene& scene = scenes[static_cast<std::size_t>(version - 1)];
        SCOPED_TRACE(version);
        EXPECT_EQ(scene.version, version);
        EXPECT_EQ(scene.location, (std::array<std::string, 3>{"1", "2", "-3"}));
        EXPECT_EQ(scene.lookAt, (std::array<std::string, 3>{"4", "5", "6"}));
        EXPECT_EQ(scene.sky, (std::array<std::string, 3>{"7", "8", "9"}));
        EXPECT_EQ(scene.directionDepth, "10");
        EXPECT_EQ(scene.fieldHeightScale, "11.5");
        EXPECT_EQ(scene.imageHeightScale, "11.5");
        EXPECT_EQ(scene.potName, "Field.pot");
        EXPECT_EQ(scene.gifName, "Field.gif");
        EXPECT_EQ(scene.whiteLight, (std::array<std::string, 2>{"2", "-3"}));
        EXPECT_EQ(scene.grayLight, (std::array<std::string, 3>{"1", "2", "-3"}));
    }
    EXPECT_EQ(scenes[0].firstLine, 14);
    EXPECT_EQ(scenes[1].firstLine, 53 + 14);
}

// --- tamrix-pov37 as users run it --------------------------------------------------------

struct FileCase {
    const char* label;
    std::string bytes;
    std::string message;  // standard error, whole; empty: the file converts
};

class ReaderCases : public testing::SceneFolder {
protected:
    // Runs the tool on each case under the one name in.pov. The output of the case before is
    // removed first, since without --force the tool refuses an existing one. The message alone
    // decides what is expected: an empty one means status 0 and an output, any other means status
    // 1 and no output.
    void expectCases(const std::vector<FileCase>& cases) const {
        for (const FileCase& c : cases) {
            SCOPED_TRACE(c.label);
            dir.write("in.pov", c.bytes);
            std::filesystem::remove(dir / "in-pov37.pov");
            const testing::ToolRun result = run({"in.pov"});
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.err, c.message);
            EXPECT_EQ(result.status, c.message.empty() ? 0 : 1);
            EXPECT_EQ(dir.exists("in-pov37.pov"), c.message.empty());
        }
    }
};

// The point counts as a character: "1." and 253 zeros make 255, the longest that passes, and one
// zero more makes 256.
const std::string digits255 = "1." + std::string(253, '0');
const std::string digits256 = "1." + std::string(254, '0');

// The exponent counts too: 251 ones and "E+02" are 255 characters and pass, 252 ones and "E+02"
// are 256 and do not. The sign does not count, so a minus before 255 characters is still taken.
// The messages show long texts cut off with points, so they stay readable.
TEST_F(ReaderCases, NumbersAreTakenAsLongAsTheRayTracerReadsThem) {
    // POV-Ray 3.7 reads 255 characters of a number, its sign aside; one more is "String too long".
    expectCases({
        {"255 characters", replaced(version2, " 80 ,", " " + digits255 + " ,"), ""},
        {"255 characters after a minus", replaced(version2, " 80 ,", "-" + digits255 + " ,"), ""},
        {"255 characters with an exponent", replaced(version2, " 80 ,", " " + std::string(251, '1') + "E+02 ,"), ""},
        {"256 characters", replaced(version2, " 80 ,", " " + digits256 + " ,"),
         "tamrix-pov37: in.pov:17: expected 'location  < N , N , N >' or 'location  < N  N  N >'; the line reads "
         "\"location  < 1.0000000000000000000000000000000000000000000...\": "
         "\"1.0000000000000000000000000000000000000000000000000000000...\" is longer than the ray tracer reads (255 characters after its sign)\n"},
        {"256 characters with an exponent", replaced(version1, "scale <640.0  1024  480.0>", "scale <640.0  " + std::string(252, '1') + "E+02  480.0>"),
         "tamrix-pov37: in.pov:31: expected 'scale <640.0  N  480.0>'; the line reads \"scale <640.0  1111111111111111111111111111111111111111111...\": "
         "\"111111111111111111111111111111111111111111111111111111111...\" is longer than the ray tracer reads (255 characters after its sign)\n"},
    });
    // The long number is copied into the new scene as it stands.
    dir.write("in.pov", replaced(version2, " 80 ,", "-" + digits255 + " ,"));
    std::filesystem::remove(dir / "in-pov37.pov");
    ASSERT_EQ(run({"in.pov"}).status, 0);
    // The whole text is looked for, sign and zeros included. A reader that turned the number into
    // a double and printed it again would fail here.
    EXPECT_NE(dir.read("in-pov37.pov").find("-" + digits255), std::string::npos);
}

TEST_F(ReaderCases, AnythingAddedToALineIsRefused) {
    expectCases({
        {"a word after a line's end", replaced(version2, "  phong_size 100.0", "  phong_size 100.0 metallic"),
         "tamrix-pov37: in.pov:44: expected 'phong_size 100.0'; the line reads \"phong_size 100.0 metallic\": \"metallic\" follows its end\n"},
        {"a mark after a vector", replaced(version1, " up        <0 1 0>", " up        <0 1 0> }"),
         "tamrix-pov37: in.pov:19: expected 'up        <0 1 0>'; the line reads \"up        <0 1 0> }\": \"}\" follows its end\n"},
        {"a word after an include", replaced(version2, "# include \"textures.inc\"", "# include \"textures.inc\" camera"),
         "tamrix-pov37: in.pov:15: not a scene that tamrix wrote: expected '# include \"textures.inc\"'; the line reads "
         "\"# include \"textures.inc\" camera\": \"camera\" follows its end\n"},
    });
}

TEST_F(ReaderCases, CommentsNestAsTheRayTracerNestsThem) {
    // The depth goes 1, 2, 1, 0 over this line. A reader that did not nest would leave the comment
    // at the first closing mark and take "comment: sphere" for scene text.
    const std::string nested = "/* an outer /* and an inner */ comment: sphere { 0, 1 } */\r\n";
    expectCases({
        {"a nested comment before the scene", replaced(version2, "# include \"colors.inc\"", nested + "# include \"colors.inc\""), ""},
        {"a nested comment inside a line", replaced(version1, " ambient 0.4", " ambient /* 0.6 /* 0.5 */ 0.7 */ 0.4"), ""},
        {"a comment closed once too often", replaced(version1, " ambient 0.4", " ambient /* 0.6 */ 0.7 */ 0.4"),
         "tamrix-pov37: in.pov:39: expected 'ambient 0.4'; the line reads \"ambient /* 0.6 */ 0.7 */ 0.4\": \"0.7\" stands where \"0.4\" belongs\n"},
    });
}

TEST_F(ReaderCases, WhatFollowsTheLastSceneIsNamedForWhatItIs) {
    expectCases({
        {"cut after the next scene's header", version2 + firstLines(version1, 11),
         "tamrix-pov37: in.pov:67: the file ends after the comment begun on line 57, the header of a scene cut short; "
         "expected '# include \"colors.inc\"'\n"},
        {"cut in the blank lines after it", version2 + firstLines(version1, 13),
         "tamrix-pov37: in.pov:69: the file ends after the comment begun on line 57, the header of a scene cut short; "
         "expected '# include \"colors.inc\"'\n"},
        {"cut after the header's end with no line end", version2 + firstLines(version1, 10) + "*/",
         "tamrix-pov37: in.pov:67: the file ends after the comment begun on line 57, the header of a scene cut short; "
         "expected '# include \"colors.inc\"'\n"},
        {"a note of the user's after the scene", version2 + "/* rendered at 320x240 */\r\n// the end\r\n", ""},
        {"another program's scene", "#include \"colors.inc\"\r\n#include \"shapes.inc\"\r\nsphere { 0, 1 }\r\n",
         "tamrix-pov37: in.pov:2: not a scene that tamrix wrote: expected '# include \"textures.inc\"'; the line reads "
         "\"#include \"shapes.inc\"\": \"\"shapes.inc\"\" stands where \"\"textures.inc\"\" belongs\n"},
        {"another program's scene after one of tamrix's", version2 + "#include \"colors.inc\"\r\ncamera {\r\n",
         "tamrix-pov37: in.pov:58: not a scene that tamrix wrote: expected '# include \"textures.inc\"'; the line reads "
         "\"camera {\": \"camera\" stands where \"#\" belongs\n"},
    });
}

// A run of tamrix ended at any moment of the second scene's header, and the blank lines
// after it, leaves a file that is refused, never one that converts the first scene alone.
TEST_F(ReaderCases, EveryCutInTheNextScenesHeaderIsRefused) {
    // The cuts run from one byte of the header to all 13 lines before the scene's first include.
    const std::size_t header = firstLines(version1, 13).size();
    for (std::size_t cut = 1; cut <= header; ++cut) {
        dir.write("in.pov", version2 + version1.substr(0, cut));
        const testing::ToolRun result = run({"in.pov"});
        EXPECT_EQ(result.status, 1) << "cut after " << cut << " bytes: " << result.err;
        EXPECT_NE(result.err.find("a scene cut short"), std::string::npos) << "cut after " << cut << " bytes: " << result.err;
    }
    // One look after the loop covers every cut, as nothing in the loop removes an output: one
    // written by any run would still be here.
    EXPECT_FALSE(dir.exists("in-pov37.pov"));
}

}  // namespace
}  // namespace tamrix
