// The pieces of tamrix-pov37 whose rules are easy to get wrong: which number texts the ray
// tracer reads, which file names are refused, the output names and the command line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pov37/conversion.h"
#include "pov37/old_scene.h"
#include "pov37/options.h"
#include "pov37/scene_reader.h"
#include "pov37/scene_tokens.h"
#include "support/scratch.h"

namespace tamrix::pov37 {
namespace {

TEST(RayTracerNumber, ReadsWhatTamrixWritesAndNothingElse) {
    // Every form the converter's number texts take, and a few a user may type.
    for (const char* text : {"0", "-1000", "240.5", ".5", "-.5", "1.", "1E+016", "6.25E-002", "-1.000000047497451E-003",
                             "3.399999952144364E+038", "+2", "1e5", "007"}) {
        EXPECT_TRUE(isRayTracerNumber(text)) << text;
    }
    // D exponents are read by the old BASIC, not by the ray tracer; nor are the others.
    for (const char* text : {"", "-", ".", "1D+020", "1d3", "1.2.3", "1e", "1E+", "--1", "0x10", "1,5", "1e5.5", "inf"}) {
        EXPECT_FALSE(isRayTracerNumber(text)) << text;
    }
    EXPECT_TRUE(isTooLarge("1E+999"));
    EXPECT_TRUE(isTooLarge("-2E+308"));
    EXPECT_FALSE(isTooLarge("1.7E+308"));
    EXPECT_FALSE(isTooLarge("1E-999"));  // it reads as 0, as small numbers do
}

TEST(FileName, TakesOffTheOldFolderAndRefusesAnyOther) {
    const std::vector<std::pair<const char*, const char*>> kept = {
        {"c:\\fractint\\mandel.pot", "mandel.pot"},
        {"C:\\FRACTINT\\mandel.pot", "mandel.pot"},
        {"mandel.pot", "mandel.pot"},
        {"c:\\fractint\\.pot", ".pot"},  // an empty name, as tamrix writes it
        {"c:\\fractint\\a.b.pot", "a.b.pot"},
    };
    for (const auto& [given, name] : kept) EXPECT_EQ(plainFileName(given, "x:1: "), name) << given;
    for (const char* given : {"d:\\pics\\mandel.pot", "c:\\fractint\\maps\\mandel.pot", "c:/fractint/mandel.pot",
                              "../mandel.pot", "c:\\fractint\\..pot", "c:\\fractint\\a..pot", "/etc/passwd",
                              "c:\\fractint\\c:\\fractint\\x.pot"}) {
        EXPECT_THROW(plainFileName(given, "x:1: "), BadInput) << given;
    }
}

TEST(OutputNames, GoBesideTheSceneWithTheirNumber) {
    EXPECT_EQ(defaultOutput("mandel.pov").generic_string(), "mandel-pov37.pov");
    EXPECT_EQ(defaultOutput("maps/Mandel.POV").generic_string(), "maps/Mandel-pov37.pov");
    EXPECT_EQ(defaultOutput("notes").generic_string(), "notes-pov37.pov");
    EXPECT_EQ(numberedOutput("out.pov", 3).generic_string(), "out-3.pov");
    EXPECT_EQ(numberedOutput("a/out", 12).generic_string(), "a/out-12");
}

Options parsed(std::vector<const char*> words) { return parseOptions(words); }

TEST(CommandLine, ReadsOptionsInAnyOrder) {
    Options o = parsed({"--force", "m.pov", "--scene=3", "-o", "x.pov", "--images", "maps"});
    EXPECT_EQ(o.job, Job::convert);
    EXPECT_EQ(o.scene, "m.pov");
    EXPECT_EQ(o.output, "x.pov");
    EXPECT_EQ(o.sceneNumber, 3);
    EXPECT_FALSE(o.allScenes);
    EXPECT_EQ(o.images, "maps");
    EXPECT_TRUE(o.force);

    o = parsed({"--scene", "all", "m.pov"});
    EXPECT_TRUE(o.allScenes);
    o = parsed({"--scene", "all", "--scene", "2", "m.pov"});  // the last one counts
    EXPECT_FALSE(o.allScenes);
    EXPECT_EQ(o.sceneNumber, 2);
    EXPECT_EQ(parsed({"m.pov"}).sceneNumber, 0);
    EXPECT_EQ(parsed({"--", "--force"}).scene, "--force");
    EXPECT_EQ(parsed({"-"}).scene, "-");
    EXPECT_EQ(parsed({"--bad", "--version"}).job, Job::version);
    EXPECT_EQ(parsed({"--scene", "9999999999", "m.pov"}).job, Job::usageError);
}

}  // namespace
}  // namespace tamrix::pov37

namespace tamrix::pov37 {
namespace {

// Windows takes CON or NUL.gif for a device and C:x.gif for a file of another folder of
// drive C: the tool refuses such image names there as tamrix refuses such scene names, and
// takes them elsewhere, where they are plain names.
TEST(ImageName, RefusesWhatWindowsTakesForADeviceOrADrive) {
    const std::string scene = testing::readSourceFile("tests/golden/conversion-v2/ridge_01.pov");
    const std::string given = "c:\\fractint\\ridge_01.gif";
    ASSERT_NE(scene.find(given), std::string::npos);
    for (const char* name : {"CON.gif", "nul.gif", "Com1.gif", "LPT9", "CONOUT$.gif", "C:x.gif"}) {
        testing::ScratchDir dir;
        std::string text = scene;
        text.replace(text.find(given), given.size(), name);
        dir.write("in.pov", text);
        Options options;
        options.scene = (dir / "in.pov").generic_string();
        options.output = (dir / "out.pov").generic_string();
        std::ostringstream out;
        std::ostringstream errors;
        const int status = runTool(options, out, errors);
#ifdef _WIN32
        EXPECT_EQ(status, badInput) << name;
        EXPECT_NE(errors.str().find(":14: the scene names the file \"" + std::string(name) + "\", which is not a plain file name on this system"),
                  std::string::npos)
            << errors.str();
        EXPECT_FALSE(dir.exists("out.pov")) << name;
#else
        EXPECT_EQ(status, done) << name << ": " << errors.str();
        EXPECT_NE(dir.read("out.pov").find(std::string("gif \"") + name + "\""), std::string::npos) << name;
#endif
    }
}

}  // namespace
}  // namespace tamrix::pov37
