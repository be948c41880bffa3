#include "control/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/job_names.h"
#include "support/scratch.h"
#include "help/expected_screens.h"
#include "console/terminal.h"

namespace tamrix {
namespace {

using testing::countLineEnds;
using testing::ScratchDir;

// Counts the renderer's finish, which must come exactly once at the end of every run.
class FinishCounter : public Renderer {
public:
    int finishes = 0;
    void screenCleared(const Console&) override {}
    void rowLeft(const Console&, int, Leaving) override {}
    void beep(const Console&) override {}
    void finish(const Console&) override { ++finishes; }
};

std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(Console::columns, ' ');
    return row;
}

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

struct RunResult {
    int status = -1;
    int finishes = 0;
    std::vector<std::string> rows;  // rows[1]..rows[25], trailing blanks dropped
};

RunResult runIn(const ScratchDir& dir, std::string_view commandTail) {
    FinishCounter renderer;
    Console console(&renderer);
    RunResult result;
    result.status = runProgram(commandTail, console, dir.path());
    result.finishes = renderer.finishes;
    result.rows.push_back("");
    for (int row = 1; row <= Console::rows; ++row) result.rows.push_back(trimmed(console.rowGlyphs(row)));
    return result;
}

const std::string exampleInfo = testing::readSourceFile("examples/info.txt");

// The outcome table: every word as the command tail hands it over (leading blanks
// already gone), and the job it asks for.
struct OutcomeCase {
    std::string word;
    Job job;
};

const OutcomeCase outcomeCases[] = {
    {"", {JobKind::usageAfterClear}},
    {"-h", {JobKind::usage}},
    {"-H", {JobKind::usage}},
    {"makedoc", {JobKind::documentation}},
    {"MAKEDOC", {JobKind::documentation}},
    {"Makedoc", {JobKind::usageAfterClear}},
    {"makedoc ", {JobKind::usageAfterClear}},
    {"-h ", {JobKind::usageAfterClear}},
    {"x2", {JobKind::usageAfterClear}},
    {"1", {JobKind::sceneV1, 1}},
    {"1 ", {JobKind::sceneV1, 1}},
    {"1x", {JobKind::sceneV1, 1}},
    {"1 2", {JobKind::sceneV1, 1}},
    {"1e0", {JobKind::sceneV1, 1}},
    {"0.6", {JobKind::sceneV1, 1}},
    {"2", {JobKind::sceneV2, 2}},
    {"+2", {JobKind::sceneV2, 2}},
    {"2 x", {JobKind::sceneV2, 2}},
    {"1.5", {JobKind::sceneV2, 2}},
    {"2.5", {JobKind::sceneV2, 2}},
    {"\t2", {JobKind::sceneV2, 2}},
    {"0", {JobKind::usageAfterClear}},
    {"-0", {JobKind::usageAfterClear}},
    {"0.5", {JobKind::usageAfterClear}},
    {"-0.4", {JobKind::usageAfterClear}},
    {"3", {JobKind::usageAfterClear}},
    {"2.51", {JobKind::usageAfterClear}},
    // Just above the tie: rounded to a single first it would fall onto 2.5 and then to 2.
    {"2.5000001", {JobKind::usageAfterClear}},
    {"32767", {JobKind::usageAfterClear}},
    {"-1", {JobKind::sceneV1, -1}},
    {"-0.6", {JobKind::sceneV1, -1}},
    {"-2.5", {JobKind::sceneV1, -2}},
    {"-32768", {JobKind::sceneV1, -32768}},
    {"-32768.5", {JobKind::sceneV1, -32768}},
    {"32768", {JobKind::overflow}},
    {"32767.5", {JobKind::overflow}},
    {"1e5", {JobKind::overflow}},
    {"-40000", {JobKind::overflow}},
};

TEST(ChooseJob, FollowsTheOutcomeTable) {
    for (const OutcomeCase& c : outcomeCases) EXPECT_EQ(chooseJob(c.word), c.job) << "command word \"" << c.word << "\"";
}

// The whole run shows and leaves what its job stands for.
TEST(RunProgram, DoesTheJobOfEachWordInTheOutcomeTable) {
    for (const OutcomeCase& c : outcomeCases) {
        SCOPED_TRACE("command word \"" + c.word + "\"");
        ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        const RunResult result = runIn(dir, c.word);
        EXPECT_EQ(result.finishes, 1);
        std::set<std::string> files{"info.txt"};

        switch (c.job.kind) {
            case JobKind::usage:
            case JobKind::usageAfterClear:
                EXPECT_EQ(result.status, 0);
                for (const auto& [row, text] : testing::usageRows) EXPECT_EQ(result.rows[row], text) << "row " << row;
                EXPECT_EQ(result.rows[1], "");
                break;
            case JobKind::documentation:
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(result.rows[3], "  Creating tamrix.doc....");
                EXPECT_EQ(result.rows[5], "Done!");
                EXPECT_EQ(dir.read("tamrix.doc"), testing::expectedDocumentation());
                files.insert("tamrix.doc");
                break;
            case JobKind::sceneV1:
            case JobKind::sceneV2: {
                const bool v2 = c.job.kind == JobKind::sceneV2;
                EXPECT_EQ(result.status, 0);
                // The last line end scrolled rows 2 to 24 up by one; the version line stays.
                EXPECT_EQ(result.rows[1], testing::versionLine(c.job));
                EXPECT_EQ(result.rows[20], "Converting info.txt (mandel.pot) to mandel.pov......");
                EXPECT_EQ(result.rows[21], v2 ? "(for POV v2.0)" : "(for POV v1.0)");
                EXPECT_EQ(result.rows[23], "Done!");
                const std::string scene = dir.read("mandel.pov");
                EXPECT_EQ(countLineEnds(scene), v2 ? 56 : 53);
                EXPECT_NE(scene.find(v2 ? "(written for POV v2.0)" : "(written for POV v1.0)"), std::string::npos);
                files.insert("mandel.pov");
                break;
            }
            case JobKind::overflow:
                EXPECT_EQ(result.status, 6);
                // Nothing was shown before the report: it follows the empty first row.
                EXPECT_EQ(result.rows[1], "");
                EXPECT_EQ(result.rows[2], "Error 6  at pgm-ctr: 100");
                for (int row = 3; row <= Console::rows; ++row) EXPECT_EQ(result.rows[row], "") << "row " << row;
                break;
        }
        EXPECT_EQ(dir.entries(), files);
    }
}

TEST(RunProgram, VersionLineIsInTheStartingColours) {
    ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    Console console;
    ASSERT_EQ(runProgram("-2", console, dir.path()), 0);
    for (int column = 1; column <= 3; ++column) {
        EXPECT_EQ(console.cell(1, column).foreground, 7);
        EXPECT_EQ(console.cell(1, column).background, 0);
        EXPECT_FALSE(console.cell(1, column).blink);
    }
}

TEST(RunProgram, UsageScreenStartsOnACleanScreen) {
    // Whatever stood on the terminal before the run is gone on the usage screen.
    for (const std::string_view word : {"-h", "7", ""}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        Console console;
        console.showText("left over from before");
        ASSERT_EQ(runProgram(word, console, dir.path()), 0);
        EXPECT_EQ(console.rowGlyphs(1), padded(""));
        EXPECT_EQ(console.rowGlyphs(5), padded(testing::usageRows[0].second));
        EXPECT_TRUE(dir.entries().empty());
    }
}

// The failure report ends the run and its number becomes the exit status.
struct FailureCase {
    const char* name;
    std::string info;  // the bytes of info.txt; absent when empty and !withInfo
    bool withInfo;
    std::string word;
    int status;
    std::string report;  // the report's row, up to the position number
};

TEST(RunProgram, FailureReportEndsTheRunWithItsNumber) {
    const FailureCase cases[] = {
        {"no info.txt", "", false, "2", 53, "Error 53  at pgm-ctr:"},
        {"empty info.txt", "", true, "1", 62, "Error 62  at pgm-ctr:"},
        {"three lines only", "a\r\nb\r\nc\r\n", true, "2", 62, "Error 62  at pgm-ctr:"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.withInfo) dir.write("info.txt", c.info);
        FinishCounter renderer;
        Console console(&renderer);
        EXPECT_EQ(runProgram(c.word, console, dir.path()), c.status);
        EXPECT_EQ(renderer.finishes, 1);
        // The report stands in 7 on 0 on a row of its own, without a line end after it.
        const int row = console.cursorRow();
        EXPECT_EQ(console.rowGlyphs(row).substr(0, c.report.size()), c.report);
        EXPECT_EQ(console.rowGlyphs(1), padded(" " + c.word));
        EXPECT_EQ(console.colour(), (Colour{7, false, 0}));
        EXPECT_FALSE(dir.exists("mandel.pov"));
    }
}

int openDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(RunProgram, FailureClosesEveryOpenFile) {
#ifdef _WIN32
    GTEST_SKIP() << "files are handles here, not descriptors";  // under wine /proc/self/fd is wine's own
#endif
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no list of open descriptors here";
    // The scene file cannot be opened (a directory of that name) while info.txt is open.
    ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    std::filesystem::create_directory(dir / "mandel.pov");
    const int before = openDescriptors();
    Console console;
    EXPECT_EQ(runProgram("2", console, dir.path()), 75);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(console.rowGlyphs(24).substr(0, 21), "Error 75  at pgm-ctr:");
}

TEST(RunProgram, TwoRunsAppendTwoCopies) {
    struct Case {
        std::string word;
        std::string file;
    };
    for (const Case& c : {Case{"makedoc", "tamrix.doc"}, Case{"1", "mandel.pov"}, Case{"2", "mandel.pov"}}) {
        SCOPED_TRACE(c.word);
        ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        Console first;
        ASSERT_EQ(runProgram(c.word, first, dir.path()), 0);
        const std::string once = dir.read(c.file);
        ASSERT_FALSE(once.empty());
        Console second;
        ASSERT_EQ(runProgram(c.word, second, dir.path()), 0);
        EXPECT_EQ(dir.read(c.file), once + once);
        EXPECT_EQ(dir.read("info.txt"), exampleInfo);
    }
}

}  // namespace
}  // namespace tamrix
