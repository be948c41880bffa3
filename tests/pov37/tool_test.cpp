// tamrix-pov37 as users run it: real files in a scratch folder, the built program started
// as a process, its exit status, its messages and the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pov37/old_scenes.h"
#include "pov37/run_tool.h"
#include "support/system_call.h"
#include "support/scratch.h"

namespace tamrix {
namespace {

using testing::firstLines;
using testing::readSourceFile;
using testing::replaced;
using testing::runTool;
using testing::ScratchDir;
using testing::ToolRun;
using testing::version1;
using testing::version2;

// Only a CR that stands before an LF is taken out, and the LF stays. Each round erases one
// character, so the search ends when no pair is left.
std::string withLf(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Lists the names directly in one folder, without their path and without going into folders below.
// It serves for a folder inside the scratch folder, which a test compares with a set of bare
// names.
std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Adds nothing to the scratch folder with its images but a name for the tests, and is the base of
// the fixtures below that need more files or parameters.
class Pov37 : public testing::SceneFolder {};

// --- Output bytes ---------------------------------------------------------------------

TEST_F(Pov37, WritesTheGoldenSceneOfAVersion1AndAVersion2Scene) {
    // No -o is given, so the output's name comes from the scene's: fract.pov gives
    // fract-pov37.pov. A run that succeeds says nothing on either stream, and the output is
    // compared byte for byte with the golden file.
    for (const auto& [name, text] : {std::pair{"fract", version1}, std::pair{"ridge_01", version2}}) {
        dir.write(std::string(name) + ".pov", text);
        const ToolRun result = run({std::string(name) + ".pov"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.read(std::string(name) + "-pov37.pov"),
                  readSourceFile("tests/pov37/golden/" + std::string(name) + "-pov37.pov"))
            << name;
    }
}

// tamrix 1 and tamrix 2 on one view: the same 3.7 scene, so the same picture.
TEST_F(Pov37, WritesOneSceneForBothLanguagesOfAView) {
    dir.write("info.txt", readSourceFile("examples/info.txt"));
    ASSERT_EQ(testing::runWithErrorsApart(TAMRIX_BINARY, {"1"}, dir.path()).status, 0);
    ASSERT_EQ(run({"-o", "from1.pov", "mandel.pov"}).status, 0);
    // The scene of the first run goes away so that the second starts a new file, and from2.pov can
    // come from nothing but the version 2 scene.
    std::filesystem::remove(dir / "mandel.pov");
    ASSERT_EQ(testing::runWithErrorsApart(TAMRIX_BINARY, {"2"}, dir.path()).status, 0);
    ASSERT_EQ(run({"-o", "from2.pov", "mandel.pov"}).status, 0);
    EXPECT_EQ(dir.read("from1.pov"), dir.read("from2.pov"));
    // Two empty texts would be equal as well, so one line that a real scene must hold is looked
    // for.
    EXPECT_NE(dir.read("from1.pov").find("pot \"mandel.pot\""), std::string::npos);
}

// The same scene in any of the forms a user's file may take gives the same bytes.
TEST_F(Pov37, ReadsTheSameSceneInEveryFormAlike) {
    const std::string header = firstLines(version2, 11);
    // Each entry changes one thing that must not matter. replaced() changes only the first place
    // it finds, and the folder stands before both the pot and the gif, so those forms call it
    // twice: the first call alters the pot's folder, and the second then finds the gif's. The
    // comment at a line's end holds an opening mark behind two slashes, which must not open a
    // comment that runs on.
    const std::vector<std::pair<const char*, std::string>> forms = {
        {"LF line ends", withLf(version2)},
        {"another header", replaced(version2, header, "/* my ridge, rendered in 1995\r\n   by someone else */\r\n")},
        {"no header", version2.substr(header.size())},
        {"folder in capitals", replaced(replaced(version2, "c:\\fractint\\", "C:\\FRACTINT\\"), "c:\\fractint\\", "C:\\Fractint\\")},
        {"folder taken off", replaced(replaced(version2, "c:\\fractint\\", ""), "c:\\fractint\\", "")},
        {"blanks changed", replaced(replaced(version2, " location  <", "\tlocation<"), "        water_level 0.0", "water_level   0.0   ")},
        {"a comment at a line's end", replaced(version2, "camera {", "camera { // the eye /* of the viewer */")},
        {"a trailing comment", version2 + "// rendered on the old PC\r\n/* nothing\r\nmore */\r\n"},
    };
    dir.write("ridge_01.pov", version2);
    ASSERT_EQ(run({"ridge_01.pov"}).status, 0);
    const std::string expected = dir.read("ridge_01-pov37.pov");
    for (const auto& [label, text] : forms) {
        dir.write("form.pov", text);
        // All forms are written as form.pov and so share one output, which --force lets each run
        // replace. The expected bytes come from a file of another name, so the new scene must not
        // depend on what its input was called.
        const ToolRun result = run({"--force", "form.pov"});
        EXPECT_EQ(result.status, 0) << label << ": " << result.err;
        EXPECT_EQ(dir.read("form-pov37.pov"), expected) << label;
    }
}

// --- Bad input --------------------------------------------------------------------------

struct BadFile {
    const char* label;
    // A function and not a string, so the bytes are built while the case runs. If replaced() does
    // not find its text, the failure then belongs to the test of that case.
    std::function<std::string()> bytes;
    std::string message;  // standard error, whole
};

// GoogleTest finds this by the argument's type and prints the label. Without it a parameter is
// shown as the raw bytes of the struct.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.label; }

class BadInputTable : public Pov37, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadInputTable, IsRefusedWithItsLineAndNothingIsWritten) {
    dir.write("in.pov", GetParam().bytes());
    // Taken after the input is written, so the comparison at the end allows in.pov and the images
    // but nothing new. The entries include names that begin with a point, as those of temporary
    // files do.
    const auto before = dir.entries();
    const ToolRun result = run({"in.pov"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, GetParam().message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.entries(), before);  // no output and no staged file
}

const std::string mandelGif = readSourceFile("examples/mandel.gif");

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, BadInputTable, ::testing::Values(
    BadFile{"empty", [] { return std::string(); },
        "tamrix-pov37: in.pov:1: the file is empty; expected a scene that tamrix wrote\n"},
    BadFile{"text", [] { return std::string("Dear diary,\r\nno scene today.\r\n"); },
        "tamrix-pov37: in.pov:1: not a scene that tamrix wrote: expected '# include \"colors.inc\"'; the line reads \"Dear diary,\"\n"},
    BadFile{"binary", [] { return mandelGif; },
        "tamrix-pov37: in.pov:1: byte 0x00 in column 8: this is not a text file; expected a scene that tamrix wrote\n"},
    BadFile{"header alone", [] { return firstLines(version2, 13); },
        "tamrix-pov37: in.pov:13: the file ends without a scene; expected a scene that tamrix wrote, beginning '# include \"colors.inc\"'\n"},
    BadFile{"cut in the header", [] { return version1 + firstLines(version1, 5); },
        "tamrix-pov37: in.pov:58: the file ends inside the comment begun on line 54, a scene cut short; expected '*/' and a scene\n"},
    BadFile{"cut short", [] { return firstLines(version2, 40); },
        "tamrix-pov37: in.pov:40: the file ends inside the scene begun on line 14, a scene cut short; expected 'ambient 0.4'\n"},
    BadFile{"cut inside the last line", [] { return version2.substr(0, version2.size() - 30); },
        "tamrix-pov37: in.pov:56: the file ends in the middle of this line, inside the scene begun on line 14, a scene cut short; expected 'object { light_source { <  N , N ,  N  > color Gray30 }}'\n"},
    BadFile{"cut before the last line", [] { return firstLines(version1, 52); },
        "tamrix-pov37: in.pov:52: the file ends inside the scene begun on line 14, a scene cut short; expected 'object { light_source { <  N  N  N  > color Gray30 }}'\n"},
    BadFile{"exponent the ray tracer cannot read", [] { return replaced(version2, "-512 ,", "-5.12D+002 ,"); },
        "tamrix-pov37: in.pov:17: expected 'location  < N , N , N >' or 'location  < N  N  N >'; the line reads \"location  < 80 ,-5.12D+002 , 420 >\": \"-5.12D+002\" is not a number the ray tracer reads\n"},
    BadFile{"an exponent in the other language", [] { return replaced(version1, "< 320  192 -120 >", "< 320  1.92D+002 -120 >"); },
        "tamrix-pov37: in.pov:17: expected 'location  < N , N , N >' or 'location  < N  N  N >'; the line reads \"location  < 320  1.92D+002 -120 >\": \"1.92D+002\" is not a number the ray tracer reads\n"},
    BadFile{"two points", [] { return replaced(version1, "1.299999952316284", "1.2999.99"); },
        "tamrix-pov37: in.pov:18: expected 'direction <0.0 0.0  N >'; the line reads \"direction <0.0 0.0  1.2999.99 >\": \"1.2999.99\" is not a number the ray tracer reads\n"},
    BadFile{"too large", [] { return replaced(version1, "scale <640.0  1024  480.0>", "scale <640.0  1E+999  480.0>"); },
        "tamrix-pov37: in.pov:31: expected 'scale <640.0  N  480.0>'; the line reads \"scale <640.0  1E+999  480.0>\": \"1E+999\" is too large for the ray tracer\n"},
    BadFile{"a word for a number", [] { return replaced(version2, "< 5.000000074505806E-002 ,", "< nan ,"); },
        "tamrix-pov37: in.pov:20: expected 'sky       < N , N , N >'; the line reads \"sky       < nan ,-.5 , 1 >\": \"nan\" is not a number\n"},
    BadFile{"name with a slash", [] { return replaced(version2, "c:\\fractint\\ridge_01.pot", "c:\\fractint\\maps/ridge_01.pot"); },
        "tamrix-pov37: in.pov:30: the file name \"c:\\fractint\\maps/ridge_01.pot\" holds \"/\"; expected a plain file name, in the folder c:\\fractint\\ or in none\n"},
    BadFile{"name in another folder", [] { return replaced(version2, "c:\\fractint\\ridge_01.pot", "d:\\pics\\ridge_01.pot"); },
        "tamrix-pov37: in.pov:30: the file name \"d:\\pics\\ridge_01.pot\" holds \"\\\"; expected a plain file name, in the folder c:\\fractint\\ or in none\n"},
    BadFile{"name going up", [] { return replaced(version1, "c:\\fractint\\fract.gif", "../fract.gif"); },
        "tamrix-pov37: in.pov:35: the file name \"../fract.gif\" holds \"/\"; expected a plain file name, in the folder c:\\fractint\\ or in none\n"},
    BadFile{"name with two points", [] { return replaced(version1, "c:\\fractint\\fract.pot", "c:\\fractint\\..pot"); },
        "tamrix-pov37: in.pov:30: the file name \"c:\\fractint\\..pot\" holds \"..\"; expected a plain file name, in the folder c:\\fractint\\ or in none\n"},
    BadFile{"name not closed", [] { return replaced(version2, "ridge_01.gif\" } }", "ridge_01.gif } }"); },
        "tamrix-pov37: in.pov:35: a name in double quotes that the line does not close; expected 'pigment { image_map { gif \"NAME\" } }'\n"},
    BadFile{"a finish changed", [] { return replaced(version2, "ambient 0.4", "ambient 0.6"); },
        "tamrix-pov37: in.pov:41: expected 'ambient 0.4'; the line reads \"ambient 0.6\": \"0.6\" stands where \"0.4\" belongs\n"},
    BadFile{"an object added", [] { return version2 + "sphere { <0, 0, 0>, 100 }\r\n"; },
        "tamrix-pov37: in.pov:57: this line stands outside any scene (the last one ends on line 56); expected the file's end or a scene that tamrix wrote, beginning '# include \"colors.inc\"'; the line reads \"sphere { <0, 0, 0>, 100 }\"\n"},
    BadFile{"the languages mixed", [] { return replaced(version2, "        scale <640.0 ,  85.33333587646484 , 480.0>", "        scale <640.0  85.33333587646484  480.0>"); },
        "tamrix-pov37: in.pov:31: expected 'scale <640.0 ,  N , 480.0>'; the line reads \"scale <640.0  85.33333587646484  480.0>\": \"85.33333587646484\" stands where \",\" belongs\n"},
    BadFile{"a line too long", [] { return std::string(70000, ' ') + "\r\n" + version2; },
        "tamrix-pov37: in.pov:1: a line longer than 65536 characters; expected a line of a scene that tamrix wrote\n"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a test's name, so "cut in the
        // header" becomes cut_in_the_header. Labels must still differ after that, since two tests
        // of a suite cannot share a name. The cast is needed because isalnum is undefined for
        // negative values of char.
        std::string name = info.param.label;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });
// clang-format on

// The ray tracer reads the field's size from the pot file: the tool needs no image, and
// writes the same scene whether they are there or not.
TEST_F(Pov37, NeedsNoImageToWriteTheScene) {
    dir.write("ridge_01.pov", version2);
    // The fixture's constructor put both images here, so they have to be taken away for this test.
    std::filesystem::remove(dir / "ridge_01.pot");
    std::filesystem::remove(dir / "ridge_01.gif");
    const ToolRun result = run({"ridge_01.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("ridge_01-pov37.pov"), readSourceFile("tests/pov37/golden/ridge_01-pov37.pov"));
}

// --- The command line -----------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> arguments;
    std::string message;  // the first line of standard error
};

// Status 2 is kept for the command line, where a bad scene or a failed write gives 1. The scene
// file is there, so a refusal cannot come from its absence, and no output may appear although most
// cases name a good scene.
TEST_F(Pov37, RefusesAWrongCommandLineWithStatus2) {
    dir.write("ridge_01.pov", version2);
    const std::vector<UsageCase> cases = {
        {{}, "tamrix-pov37: no scene file given"},
        {{"ridge_01.pov", "fract.pov"}, "tamrix-pov37: one scene file at a time: \"ridge_01.pov\" and \"fract.pov\""},
        {{"--frobnicate", "ridge_01.pov"}, "tamrix-pov37: unknown option \"--frobnicate\""},
        {{"-f", "ridge_01.pov"}, "tamrix-pov37: unknown option \"-f\""},
        {{"ridge_01.pov", "-o"}, "tamrix-pov37: the option -o needs a value"},
        {{"--output=", "ridge_01.pov"}, "tamrix-pov37: the option --output needs a value"},
        {{"--scene", "0", "ridge_01.pov"}, "tamrix-pov37: --scene takes a scene number (1 is the first) or \"all\", not \"0\""},
        {{"--scene=-1", "ridge_01.pov"}, "tamrix-pov37: --scene takes a scene number (1 is the first) or \"all\", not \"-1\""},
        {{"--scene", "last", "ridge_01.pov"}, "tamrix-pov37: --scene takes a scene number (1 is the first) or \"all\", not \"last\""},
        {{"--scene", "2x", "ridge_01.pov"}, "tamrix-pov37: --scene takes a scene number (1 is the first) or \"all\", not \"2x\""},
        {{"ridge_01.pov", "--images"}, "tamrix-pov37: the option --images needs a value"},
        // Of several faults the first is told.
        {{"--frobnicate", "--scene", "0", "ridge_01.pov", "fract.pov"}, "tamrix-pov37: unknown option \"--frobnicate\""},
        {{"--scene", "0", "ridge_01.pov", "fract.pov", "--frobnicate"}, "tamrix-pov37: --scene takes a scene number (1 is the first) or \"all\", not \"0\""},
    };
    for (const UsageCase& usage : cases) {
        const ToolRun result = run(usage.arguments);
        EXPECT_EQ(result.status, 2) << usage.message;
        // Standard error is compared whole: the message of the case, then the same hint for all of
        // them, and nothing more.
        EXPECT_EQ(result.err, usage.message + "\nTry 'tamrix-pov37 --help' for more information.\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(dir.exists("ridge_01-pov37.pov"));
}

TEST_F(Pov37, ShowsHelpAndVersionOnStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        // An unknown option behind --help does not turn the help into a usage error: the request
        // for help wins and the status is 0.
        const ToolRun result = run({option, "--no-such-option"});
        EXPECT_EQ(result.status, 0);
        // rfind with position 0 can match only at the very start, so 0 means that the text begins
        // with these lines. The rest of the help may change without touching this test.
        EXPECT_EQ(result.out.rfind("Usage: tamrix-pov37 [-o OUT.pov] [--scene N|all] [--images DIR] [--force]\n"
                                   "                    SCENE.pov\n",
                                   0),
                  0u);
        EXPECT_EQ(result.err, "");
        // An 80-column terminal breaks no line of it.
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
    const ToolRun result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "tamrix-pov37 " TAMRIX_VERSION "\n");
}

// Help that cannot be written is a failure, as any output that cannot be written.
TEST_F(Pov37, FailsWhenTheHelpCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        // /dev/full takes an open but fails each write as a full disk does. Text this short can
        // wait in a buffer until the end of the run, so the tool must look at the result of the
        // last flush and not only at the printing. testing::run is called directly here, so the
        // separate standard error has to be asked for.
        testing::Limits limits;
        limits.separateErrors = true;
        limits.standardOutput = "/dev/full";
        const ToolRun result = testing::run({TAMRIX_POV37, option}, dir.path(), limits);
        EXPECT_TRUE(result.exited) << option;
        EXPECT_EQ(result.status, 1) << option;
    }
}

// "--" ends the options: a scene file whose name begins with a minus sign.
TEST_F(Pov37, TakesAFileNamedLikeAnOptionAfterTwoMinusSigns) {
    // The name keeps its minus sign in the output, -ridge-pov37.pov, and is not read as an option
    // at any later step either.
    dir.write("-ridge.pov", version2);
    const ToolRun result = run({"--", "-ridge.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(dir.exists("-ridge-pov37.pov"));
}

// --- Choosing the scene ---------------------------------------------------------------

class Scenes : public Pov37 {
protected:
    // Three runs' worth: ridge (v2), fract (v1), ridge again with the camera moved (v2).
    Scenes() {
        // Each scene is converted alone first, and those outputs are what the tests on all.pov
        // compare with. EXPECT is used because GoogleTest's ASSERT macros return from the
        // function, which a constructor does not allow.
        dir.write("ridge_01.pov", version2);
        dir.write("fract.pov", version1);
        // The camera is moved from 80 to 81 so that the third scene differs from the first.
        // Otherwise a tool that took the first scene by default would pass for one that takes the
        // last.
        dir.write("moved.pov", replaced(version2, "< 80 ,-512 , 420 >", "< 81 ,-512 , 420 >"));
        for (const char* name : {"ridge_01", "fract", "moved"}) {
            EXPECT_EQ(run({std::string(name) + ".pov"}).status, 0);
            single.push_back(dir.read(std::string(name) + "-pov37.pov"));
        }
        // The order must be that of the names above, as scene n of this file is compared with
        // single[n - 1]. The lengths add up to 56 + 53 + 56 = 165 lines.
        dir.write("all.pov", version2 + version1 + replaced(version2, "< 80 ,-512 , 420 >", "< 81 ,-512 , 420 >"));
    }
    // The new scenes converted one by one, in the order they have in all.pov. The index starts at
    // 0 while --scene counts from 1.
    std::vector<std::string> single;
};

TEST_F(Scenes, TakesTheLastByDefaultAndTheNthOnRequest) {
    ToolRun result = run({"all.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("all-pov37.pov"), single[2]);
    for (int n = 1; n <= 3; ++n) {
        // The same output name serves all three rounds, so --force is needed from the second on.
        result = run({"--scene", std::to_string(n), "-o", "n.pov", "--force", "all.pov"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("n.pov"), single[n - 1]) << n;
    }
    // One past the last scene. That there is no fourth is known only at the end of the file, so
    // the message names its last line, 165.
    result = run({"--scene=4", "-o", "four.pov", "all.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: all.pov:165: the file ends after 3 scenes; expected scene 4 (--scene 4)\n");
    EXPECT_FALSE(dir.exists("four.pov"));
}

TEST_F(Scenes, WritesEachSceneWithAllOrNoneOfThem) {
    ToolRun result = run({"--scene", "all", "all.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The number goes between the default name and its extension: all-pov37.pov becomes
    // all-pov37-1.pov and so on.
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(dir.read("all-pov37-" + std::to_string(n) + ".pov"), single[n - 1]) << n;

    // The folder out does not exist yet, and the tool does not make it: the run fails. Once the
    // folder is there the same words succeed, and a name without an extension just gets its number
    // at the end, x-1 to x-3.
    result = run({"--scene", "all", "-o", "out/x", "all.pov"});
    EXPECT_EQ(result.status, 1);
    std::filesystem::create_directory(dir / "out");
    result = run({"--scene", "all", "-o", "out/x", "all.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ((std::set<std::string>{"x-1", "x-2", "x-3"}), entriesOf(dir / "out"));

    // The third scene is cut short: none of the three is written, and nothing is left.
    dir.write("cut.pov", version2 + version1 + firstLines(version2, 50));
    const auto before = dir.entries();
    result = run({"--scene", "all", "cut.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tamrix-pov37: cut.pov:159: the file ends inside the scene begun on line 123, a scene cut short; "
              "expected 'scale <1.0 , 1.0 , 1.0>'\n");
    EXPECT_EQ(dir.entries(), before);

    // One of the outputs exists: refused before anything is written.
    std::filesystem::remove(dir / "all-pov37-1.pov");
    std::filesystem::remove(dir / "all-pov37-3.pov");
    dir.write("all-pov37-2.pov", "mine");
    result = run({"--scene", "all", "all.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: all-pov37-2.pov exists; --force replaces it\n");
    EXPECT_EQ(dir.read("all-pov37-2.pov"), "mine");
    EXPECT_FALSE(dir.exists("all-pov37-1.pov"));
}

// --- The files it writes ------------------------------------------------------------------

TEST_F(Pov37, RefusesAnExistingOutputUnlessForced) {
    dir.write("ridge_01.pov", version2);
    dir.write("ridge_01-pov37.pov", "keep me");
    ToolRun result = run({"ridge_01.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: ridge_01-pov37.pov exists; --force replaces it\n");
    EXPECT_EQ(dir.read("ridge_01-pov37.pov"), "keep me");

    // The forced output is the golden scene from end to end: nothing of the old file's bytes stays
    // in it.
    result = run({"--force", "ridge_01.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("ridge_01-pov37.pov"), readSourceFile("tests/pov37/golden/ridge_01-pov37.pov"));
}

TEST_F(Pov37, NeverWritesTheInputEvenThroughALink) {
    dir.write("ridge_01.pov", version2);
    std::filesystem::create_symlink("ridge_01.pov", dir / "link.pov");
    std::filesystem::create_hard_link(dir / "ridge_01.pov", dir / "hard.pov");
    // Four ways to the same file: its name, another spelling of it, a symbolic link and a hard
    // link. Comparing names would catch only the first, and a hard link has no target to follow,
    // so the files themselves must be compared. --force is given each time to show that it does
    // not lift this rule.
    for (const char* output : {"ridge_01.pov", "./ridge_01.pov", "link.pov", "hard.pov"}) {
        const ToolRun result = run({"--force", "-o", output, "ridge_01.pov"});
        EXPECT_EQ(result.status, 1) << output;
        EXPECT_EQ(result.err, "tamrix-pov37: " + std::string(output) +
                                  " is the scene file itself; expected another output name (-o)\n");
        EXPECT_EQ(dir.read("ridge_01.pov"), version2);
    }
}

// A write that fails half way (here at a file-size limit, which the tool meets on its own)
// leaves neither the output nor the staged file.
TEST_F(Pov37, LeavesNothingWhenTheWriteFails) {
    dir.write("ridge_01.pov", version2);
    const auto before = dir.entries();
    // The new scene is longer than 100 bytes, so the write meets the limit. Going past a file-size
    // limit raises SIGXFSZ, which ends a process that does not ignore or handle it. The checks
    // below want an ordinary exit and the system's error text instead, with the temporary file
    // gone.
    const ToolRun result = run({"ridge_01.pov"}, {.addressSpace = std::nullopt, .fileSize = 100});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: cannot write ridge_01-pov37.pov: File too large\n");
    EXPECT_EQ(dir.entries(), before);
}

TEST_F(Pov37, NamesTheImagesInTheFolderGiven) {
    std::filesystem::create_directory(dir / "maps");
    // Only the pot is moved, yet both names get the folder in the new scene: --images changes what
    // is written and does not look for the files.
    std::filesystem::rename(dir / "ridge_01.pot", dir / "maps/ridge_01.pot");
    dir.write("ridge_01.pov", version2);
    const ToolRun result = run({"--images", "maps", "ridge_01.pov"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string scene = dir.read("ridge_01-pov37.pov");
    EXPECT_NE(scene.find("\"maps/ridge_01.pot\""), std::string::npos) << scene;
    EXPECT_NE(scene.find("\"maps/ridge_01.gif\""), std::string::npos) << scene;
}

// POV-Ray 3.7 takes a backslash in a file name as itself ("b\\s" would name "b\\s"), and
// can write no double quote there.
TEST_F(Pov37, NamesAFolderAsPovrayReadsIt) {
    // The folder's name is three characters, b, a backslash and s; the doubling is C++ only. The
    // expected texts below hold a single backslash as well, so a tool that doubled it for the
    // scene would fail.
    std::filesystem::create_directory(dir / "b\\s");
    std::filesystem::rename(dir / "ridge_01.pot", dir / "b\\s/ridge_01.pot");
    std::filesystem::rename(dir / "ridge_01.gif", dir / "b\\s/ridge_01.gif");
    dir.write("ridge_01.pov", version2);
    ToolRun result = run({"--images", "b\\s", "ridge_01.pov"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string scene = dir.read("ridge_01-pov37.pov");
    EXPECT_NE(scene.find("\"b\\s/ridge_01.pot\""), std::string::npos) << scene;
    EXPECT_NE(scene.find("\"b\\s/ridge_01.gif\""), std::string::npos) << scene;
    // Where POV-Ray is installed the names are tried for real, on a picture of 16 by 12 points
    // with no display. Its output is searched as well as its status, so a complaint about an image
    // it cannot find is not passed over.
    if (const auto povray = testing::findOnPath("povray"); povray && !testing::underEmulator()) {
        const ToolRun render = testing::run({povray->string(), "+Iridge_01-pov37.pov", "+Oridge.png", "+W16", "+H12", "-D"}, dir.path());
        EXPECT_EQ(render.status, 0) << render.out;
        EXPECT_EQ(render.out.find("Cannot find"), std::string::npos) << render.out;
        EXPECT_TRUE(dir.exists("ridge.png"));
    }

    const auto before = dir.entries();
    // --force would allow the old output to be replaced, but the folder is refused before that
    // happens, so the scene of the first run must still be there unchanged.
    result = run({"--force", "--images", "my \"maps\"", "ridge_01.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: --images \"my \"maps\"\": a POV-Ray 3.7 scene cannot name a folder holding a double quote\n");
    EXPECT_EQ(dir.entries(), before);
    EXPECT_EQ(dir.read("ridge_01-pov37.pov"), scene);
}

// --- Outputs all or none ------------------------------------------------------------------

std::set<std::string> temporaryFiles(const ScratchDir& dir) {
    // A temporary file is known by the point its name begins with. No file the tests make
    // themselves has such a name, so an empty set means that the tool left none.
    std::set<std::string> names;
    for (const std::string& name : dir.entries())
        if (name.starts_with(".")) names.insert(name);
    return names;
}

// A rename would put a plain file where a folder, a FIFO or (as root) a device was.
TEST_F(Scenes, RefusesAnOutputThatIsNotAFileEvenWhenForced) {
    namespace fs = std::filesystem;
    // One output whose name is taken by something else. In the second case it is the middle one of
    // three, so the first must not have been written when the refusal comes.
    struct Taken {
        const char* label;
        std::vector<std::string> arguments;
        const char* name;  // the output whose name is taken
    };
    const std::vector<Taken> cases = {
        {"the output", {"-o", "out.pov", "all.pov"}, "out.pov"},
        {"a later output of --scene all", {"--scene", "all", "all.pov"}, "all-pov37-2.pov"},
    };
    for (const Taken& taken : cases) {
        for (const auto kind : {fs::file_type::directory, fs::file_type::fifo, fs::file_type::character}) {
            for (const bool force : {false, true}) {
                SCOPED_TRACE(std::string(taken.label) + ", " + std::to_string(static_cast<int>(kind)) + (force ? ", --force" : ""));
                if (kind == fs::file_type::fifo) {
                    // Nobody reads from this FIFO, and a plain open for writing would wait for a
                    // reader. The run has to end with its message all the same, so the kind must
                    // be seen before such an open.
                    ASSERT_EQ(mkfifo((dir / taken.name).c_str(), 0600), 0);
                } else if (kind == fs::file_type::character) {
                    // A device of its own, as /dev/null is one (only the superuser may make it).
                    if (mknod((dir / taken.name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) continue;
                } else {
                    fs::create_directory(dir / taken.name);
                }
                const auto before = dir.entries();
                std::vector<std::string> arguments = taken.arguments;
                // The message is the same with and without --force, since force is about replacing
                // files and these are not files.
                if (force) arguments.insert(arguments.begin(), "--force");
                const ToolRun result = run(arguments);
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, "tamrix-pov37: " + std::string(taken.name) +
                                          " is not a regular file; expected the name of a file to write (-o)\n");
                EXPECT_EQ(dir.entries(), before);
                // The status is taken without following links, and the thing must be of the kind
                // it was. It is removed afterwards because the next round puts another kind under
                // the same name.
                EXPECT_EQ(fs::symlink_status(dir / taken.name).type(), kind);
                std::filesystem::remove(dir / taken.name);
            }
        }
    }
}

// The limit on descriptors that leaves a run `free` of them beside its standard three and
// those it inherits, which the test's own surroundings may have left open across exec.
rlim_t limitLeaving(int free) {
    // A limit on descriptors bounds their numbers, not their count: with limit n + 1 the highest
    // one a run can get is n. The loop steps over the numbers that stay open across exec and stops
    // at the last free one wanted. For 3 free and nothing inherited it passes 3, 4 and 5 and gives
    // 6; with 4 inherited it gives 7. The argument must be at least 1, as the count is compared
    // with zero after it is lowered.
    for (int n = 3;; ++n) {
        const int flags = fcntl(n, F_GETFD);
        const bool inherited = flags >= 0 && (flags & FD_CLOEXEC) == 0;
        if (!inherited && --free == 0) return static_cast<rlim_t>(n + 1);
    }
}

// Each output keeps its descriptor until its commit; with few descriptors left, those
// written let theirs go, and the run goes on.
TEST_F(Scenes, WritesAllWithFewDescriptorsLeft) {
    if (testing::sanitized) GTEST_SKIP() << "the checkers' run-time needs descriptors of its own";
    // Four copies of the three scenes make twelve, far more outputs than the descriptors left can
    // hold open together. Output n must then equal single[(n - 1) % 3], so that the fourth is the
    // first scene again.
    std::string twelve;
    for (int i = 0; i < 4; ++i) twelve += dir.read("all.pov");
    dir.write("many.pov", twelve);
    const auto before = dir.entries();
    testing::Limits limits;
    limits.separateErrors = true;
    limits.openFiles = limitLeaving(3);  // the scene file and two outputs
    const ToolRun result = testing::run({TAMRIX_POV37, "--scene", "all", "many.pov"}, dir.path(), limits);
    EXPECT_EQ(result.status, 0) << result.err;
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(dir.read("many-pov37-" + std::to_string(n) + ".pov"), single[(n - 1) % 3]) << n;
    // Exactly twelve new entries: the outputs are all there and no temporary file is left among
    // them.
    EXPECT_EQ(dir.entries().size(), before.size() + 12);
}

// With --scene all a later output may be the scene file itself.
TEST_F(Scenes, NeverWritesTheInputAsALaterOutput) {
    // With -o x.pov the outputs are x-1.pov, x-2.pov and x-3.pov, so the input bears the name of
    // the second. The name given with -o is harmless by itself: the check has to be made on the
    // numbered names. The folder must stay as it was, so x-1.pov is not written first either.
    dir.write("x-2.pov", dir.read("all.pov"));
    const auto before = dir.entries();
    const ToolRun result = run({"--force", "--scene", "all", "-o", "x.pov", "x-2.pov"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: x-2.pov is the scene file itself; expected another output name (-o)\n");
    EXPECT_EQ(dir.read("x-2.pov"), dir.read("all.pov"));
    EXPECT_EQ(dir.entries(), before);
}

#ifdef __linux__
// The words that start the tool under strace with `calls` traced and `injections` done.
std::vector<std::string> tracedTool(const std::string& calls, const std::vector<std::string>& injections,
                                    const std::vector<std::string>& arguments) {
    // strace's own log goes to /dev/null, so standard error holds only what the tool says. Leak
    // detection is switched off for the tool because the leak checker cannot work in a process
    // that is already traced. Each injection needs an -e of its own, and all of strace's words
    // must come before the program's name.
    std::vector<std::string> words = {"strace", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + calls};
    for (const std::string& injection : injections) {
        words.push_back("-e");
        words.push_back("inject=" + injection);
    }
    words.push_back(TAMRIX_POV37);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The two ways to a temporary file, and the copy made where a file without a name cannot be
// named: each gives the output, leaves nothing else, and a failed close of the output
// (as NFS or a quota reports a failed write) fails the run and leaves nothing.
TEST_F(Pov37, WritesTheOutputWholeOrNothingInEveryWay) {
    if (!testing::haveStrace()) GTEST_SKIP() << "strace cannot trace here";
    if (testing::sanitized) GTEST_SKIP() << "the checkers' run-time opens and closes files of its own, so the output's close is not the one counted";
    struct Way {
        const char* label;
        std::vector<std::string> injections;
        // Counted from the start of the run, since strace fails a call by its number. Where a copy
        // is made, another close comes before the output's, so it is the second. An open or close
        // added to the tool ahead of these shifts the counts in this table.
        const char* outputClose;  // which close call closes the output
    };
    // No injection leaves the normal way. EOPNOTSUPP is what a file system without nameless files
    // answers, and it drives the tool to a temporary with a name. EXDEV from linkat keeps the
    // finished nameless file from getting its name, so its bytes must be copied.
    const std::vector<Way> ways = {
        {"a file without a name", {}, "1"},
        {"a named temporary", {"openat:error=EOPNOTSUPP:when=2"}, "1"},
        {"a copy, where the file without a name cannot be named", {"linkat:error=EXDEV"}, "2"},
    };
    dir.write("ridge_01.pov", version2);
    const auto before = dir.entries();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        testing::Limits limits;
        limits.separateErrors = true;
        ToolRun result = testing::run(tracedTool("openat,linkat,close", way.injections, {"ridge_01.pov"}), dir.path(), limits);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("ridge_01-pov37.pov"), readSourceFile("tests/pov37/golden/ridge_01-pov37.pov"));
        EXPECT_EQ(temporaryFiles(dir), std::set<std::string>{});
        // The second run is made without --force and would otherwise be refused for the output of
        // the first, not for the failed close.
        std::filesystem::remove(dir / "ridge_01-pov37.pov");

        // The way's own injections stay in place, so the close fails on the same path that has
        // just succeeded. Every byte has been written by then: only a tool that looks at the
        // result of close can report this.
        std::vector<std::string> failedClose = way.injections;
        failedClose.push_back(std::string("close:error=EIO:when=") + way.outputClose);
        result = testing::run(tracedTool("openat,linkat,close", failedClose, {"ridge_01.pov"}), dir.path(), limits);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tamrix-pov37: cannot write ridge_01-pov37.pov: Input/output error\n");
        EXPECT_EQ(dir.entries(), before);
    }
}

// A moment in a run and the signal sent at it. What must remain follows from the moment: signals
// that come during the writes leave no output, while those that come from the fsync or a linkat on
// find the commits begun and leave every output of the run.
struct SignalCase {
    const char* label;
    std::vector<long> calls;  // the signal comes once the run has been in these, in turn
    bool allScenes;
    int signal;
    bool outputsStay;  // all outputs made (the signal came in the commits), else none
};

void PrintTo(const SignalCase& signalCase, std::ostream* out) { *out << signalCase.label; }

// Built on Scenes for its all.pov, which serves both kinds of run: the last scene alone, or all
// three.
class SignalTable : public Scenes, public ::testing::WithParamInterface<SignalCase> {};

// Ending signals wait from the first temporary file to the last commit: one that comes while
// the files are written ends the run with none of them, one during the commits once all are
// there. Either way no temporary file stays, and the signal ends the run as it would have.
// Those system calls are slowed, and the signal sent when the run is seen in them.
TEST_P(SignalTable, LeavesAllOrNoneAndNoTemporaryFile) {
    if (!testing::haveStrace() || !testing::systemCallsVisible()) GTEST_SKIP() << "strace or /proc cannot follow the run";
    const SignalCase& signalCase = GetParam();
    const auto before = dir.entries();
    const std::vector<std::string> arguments =
        signalCase.allScenes ? std::vector<std::string>{"--scene", "all", "all.pov"} : std::vector<std::string>{"all.pov"};
    // The delays are in microseconds, so each of these calls is held for a tenth of a second
    // before it does its work. That is the time the test has to see the run in the call and send
    // the signal.
    const std::vector<std::string> slowed = {"write:delay_enter=100000", "fsync:delay_enter=100000", "close:delay_enter=100000",
                                             "linkat:delay_enter=100000"};
    testing::Limits limits;
    limits.separateErrors = true;
    // The process started here is strace, and the tool is its child. The signal has to go to the
    // tool itself, so its own process number is looked up first.
    testing::Child tracer = testing::start(tracedTool("write,fsync,close,linkat", slowed, arguments), dir.path(), limits);
    const pid_t tool = testing::tracedChild(tracer.pid, TAMRIX_POV37);
    ASSERT_GT(tool, 0);
    // A write counts only where it goes to a file of the folder, an output, and one not
    // counted before: the outputs keep their descriptors until their commits.
    const std::string folder = std::filesystem::canonical(dir.path()).string() + "/";
    // The descriptors of the outputs already seen being written. With three writes asked for, a
    // second write to the first output matches nothing, and the wait goes on until another
    // descriptor appears. The folder's path is made canonical because the system reports a
    // descriptor's target with its links resolved.
    std::set<unsigned long> written;
    // Each call is waited for only after the one before it was seen. For anything but a write the
    // call's number alone decides, so one slowed linkat could be seen twice. A case that wants the
    // second linkat therefore names a close between the two.
    for (const long call : signalCase.calls) {
        ASSERT_TRUE(testing::waitForSystemCall(tool, [&](const testing::SystemCall& in) {
            if (in.number != call) return false;
            if (call != SYS_write) return true;
            return !written.contains(in.arguments[0]) && testing::descriptorTarget(tool, in.arguments[0]).starts_with(folder);
        }));
        if (call == SYS_write) written.insert(testing::currentSystemCall(tool).value_or(testing::SystemCall{}).arguments[0]);
    }
    kill(tool, signalCase.signal);
    const ToolRun result = testing::finish(tracer);
    // A run ended by a signal has that signal's number, negated, as its status: -15 for SIGTERM.
    // The status is that of strace, which ends by the same signal as the program it traced, so an
    // ordinary exit of the tool after its clean-up would show here.
    EXPECT_EQ(result.status, -signalCase.signal) << result.err;
    // SIGKILL cannot be caught, so after it no code of the tool runs to remove anything. The set
    // can be empty in those cases only because a file without a name disappears with its last
    // descriptor.
    EXPECT_EQ(temporaryFiles(dir), std::set<std::string>{});
    std::set<std::string> expected = before;
    if (signalCase.outputsStay && signalCase.allScenes) {
        for (const char* name : {"all-pov37-1.pov", "all-pov37-2.pov", "all-pov37-3.pov"}) expected.insert(name);
    } else if (signalCase.outputsStay) {
        expected.insert("all-pov37.pov");
    }
    EXPECT_EQ(dir.entries(), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Signals, SignalTable, ::testing::Values(
    SignalCase{"TERM while the output is written", {SYS_write}, false, SIGTERM, false},
    SignalCase{"INT while the output is written", {SYS_write}, false, SIGINT, false},
    SignalCase{"KILL while the output is written", {SYS_write}, false, SIGKILL, false},
    SignalCase{"TERM while the output goes to the disk", {SYS_fsync}, false, SIGTERM, true},
    SignalCase{"TERM while the second of all is written", {SYS_write, SYS_write}, true, SIGTERM, false},
    SignalCase{"HUP while the third of all is written", {SYS_write, SYS_write, SYS_write}, true, SIGHUP, false},
    SignalCase{"KILL while the third of all is written", {SYS_write, SYS_write, SYS_write}, true, SIGKILL, false},
    SignalCase{"TERM during the commits", {SYS_linkat}, true, SIGTERM, true},
    SignalCase{"INT during the second commit", {SYS_linkat, SYS_close, SYS_linkat}, true, SIGINT, true}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });
// clang-format on

// An output's name taken between the look before the writing and the commit: the outputs
// committed before it go again.
TEST_F(Scenes, ARefusedCommitTakesBackTheOutputsBeforeIt) {
    if (!testing::haveStrace() || !testing::systemCallsVisible()) GTEST_SKIP() << "strace or /proc cannot follow the run";
    const auto before = dir.entries();
    testing::Limits limits;
    limits.separateErrors = true;
    // Only linkat is traced and slowed here, as the test needs no more than the moment when the
    // commits begin.
    testing::Child tracer = testing::start(tracedTool("linkat", {"linkat:delay_enter=100000"}, {"--scene", "all", "all.pov"}), dir.path(), limits);
    const pid_t tool = testing::tracedChild(tracer.pid, TAMRIX_POV37);
    ASSERT_GT(tool, 0);
    // The first linkat shows that the look at the names is over and the commits have started. Each
    // of them takes a tenth of a second, which leaves time to take the third name before its turn
    // comes.
    ASSERT_TRUE(testing::waitForSystemCall(tool, [](const testing::SystemCall& in) { return in.number == SYS_linkat; }));
    dir.write("all-pov37-3.pov", "mine");
    const ToolRun result = testing::finish(tracer);
    // linkat does not replace a name that exists, so the third commit fails although the earlier
    // look found the name free. The message is the one that the early look gives.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamrix-pov37: all-pov37-3.pov exists; --force replaces it\n");
    // Of the three outputs only the name made by the test may be there. The first two had been
    // committed by then and must be gone again, and the file that took the third name keeps its
    // contents.
    std::set<std::string> expected = before;
    expected.insert("all-pov37-3.pov");
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(dir.read("all-pov37-3.pov"), "mine");
}
#endif  // __linux__

#ifdef TAMRIX_POV37_FAILING_NEW
// Memory that runs out at any allocation of a run: told, status 1, and nothing left; never
// an abort that leaves a temporary file. The allocations are failed from each one on in
// turn until the run has none left to fail.
TEST_F(Scenes, RunningOutOfMemoryAnywhereIsToldAndLeavesNothing) {
    if (testing::underEmulator()) GTEST_SKIP() << "the test program is not built for the emulator";
    const auto before = dir.entries();
    bool finished = false;
    int failed = 0;
    // Round 0 fails the first allocation and those after it, round 1 lets one succeed, and so on,
    // until a round gets through the whole run. The upper bound only keeps the test from going on
    // for ever.
    for (int allocation = 0; allocation < 100000 && !finished; ++allocation) {
        testing::Limits limits;
        limits.separateErrors = true;
        limits.environment = {{"TAMRIX_FAIL_ALLOCATION", std::to_string(allocation)}};
        const ToolRun result = testing::run({TAMRIX_POV37_FAILING_NEW, "--scene", "all", "all.pov"}, dir.path(), limits);
        // The status is minus the signal's number when a run did not exit, so an abort from an
        // exception nobody caught is reported here with its signal.
        ASSERT_TRUE(result.exited) << "allocation " << allocation << ": ended by signal " << -result.status;
        if (result.status == 0) {
            finished = true;
            break;
        }
        ++failed;
        ASSERT_EQ(result.status, 1) << "allocation " << allocation << ": " << result.err;
        ASSERT_EQ(result.err, "tamrix-pov37: out of memory\n") << "allocation " << allocation;
        // Checked in every round, so a file left behind is blamed on the allocation that caused
        // it, and each round starts with the same folder.
        ASSERT_EQ(dir.entries(), before) << "allocation " << allocation;
    }
    EXPECT_TRUE(finished);
    // If the program took no notice of the variable, the very first round would succeed and the
    // loop would end having tried nothing. At least one failed round shows that allocations were
    // refused.
    EXPECT_GT(failed, 0);
}
#endif

// --- A huge file ------------------------------------------------------------------------

// More than 2 GB of comment lines before a scene, through a pipe, with the address space
// capped far below the file's size: the file is read as a stream.
TEST_F(Pov37, ReadsAHugeFileAsAStream) {
    if (testing::underEmulator()) GTEST_SKIP() << "an emulator needs more address space than the cap";
#if defined(__SANITIZE_ADDRESS__)
    // This macro is GCC's sign of the address sanitizer. Clang tells it through __has_feature,
    // asked in an inner #if because a compiler without it could not parse the expression.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap";
#endif
#endif
    const auto fifo = dir / "huge.pov";
    // A FIFO stands in for the scene file, so more than 2 GB pass through without taking room on
    // the disk. It cannot be rewound or asked for its size, so the tool has to manage with one
    // pass.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 2200 MiB are 2306867200 bytes, above the 2147483647 that a signed 32-bit number holds, so a
    // count of bytes kept in one would overflow.
    constexpr long long total = 2200LL * 1024 * 1024;
    // Opening a FIFO for writing waits until somebody opens it for reading. The writer therefore
    // needs a thread of its own, while this one starts the tool.
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (out == nullptr) return;
        // Each line is 3 + 1021 + 2 = 1026 bytes, well under the longest line the tool accepts.
        // Some 2.2 million of them come before the scene.
        const std::string line = "// " + std::string(1021, 'x') + "\r\n";
        for (long long written = 0; written < total; written += static_cast<long long>(line.size())) {
            if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) break;
        }
        std::fwrite(version2.data(), 1, version2.size(), out);
        // The tool sees the end of the file only when the writing end is closed, and it needs that
        // end to know that no other scene follows.
        std::fclose(out);
    });
    // The cap is 64 MiB, about a thirty-fourth of what comes through the pipe, so neither the text
    // nor a growing record of its comments could be kept in memory.
    const ToolRun result = run({"-o", "out.pov", "huge.pov"}, {.addressSpace = 64u << 20, .fileSize = std::nullopt});
    // Joined before the results are looked at: a thread still joinable when its object is
    // destroyed ends the whole test program.
    writer.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("out.pov"), readSourceFile("tests/pov37/golden/ridge_01-pov37.pov"));
}

}  // namespace
}  // namespace tamrix
