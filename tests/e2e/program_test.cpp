// The built program as a user runs it: a real process in a directory of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/job_names.h"
#include "files/command_tail.h"
#include "support/process.h"
#include "support/scratch.h"
#include "help/expected_screens.h"

namespace tamrix {
namespace {

using testing::countLineEnds;
using testing::Outcome;
using testing::ScratchDir;

// Runs the built program in scratch directories and checks its exit status, the text it shows, its
// error output and the files it leaves behind. Each test fills a fresh directory, starts the
// process through one shared helper, and compares the transcript with lines built here from the
// usage rows or from the example's own text. The outcome table also asks the job-choosing code
// directly, so that choice and the real process are held to the same row. The example text is read
// once, before the tests run, and is shared by them unchanged.
const std::string exampleInfo = testing::readSourceFile("examples/info.txt");

// Standard error is caught apart: nothing may ever come there. With `unread` nobody reads
// the screen output: every write to it meets a broken pipe.
Outcome tamrix(const ScratchDir& dir, const std::vector<std::string>& arguments, bool unread = false) {
    std::vector<std::string> command = {TAMRIX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testing::Limits limits;
    limits.separateErrors = true;
    limits.closedOutput = unread;
    return testing::run(command, dir.path(), limits);
}

// The transcript's lines that hold anything, trailing blanks dropped: what a reader of
// the output sees, whatever number of empty rows stands between them.
std::vector<std::string> shownLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // For a line of blanks only, find_last_not_of gives npos and adding 1 wraps it to 0, so
        // the whole line is erased and then dropped below.
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> usageLines() {
    std::vector<std::string> lines;
    // The row numbers are left out because shownLines drops empty rows: only the texts and their
    // order can be compared.
    for (const auto& [row, text] : testing::usageRows) lines.emplace_back(text);
    return lines;
}

// The transcript expected of a conversion: the version line, then every line of the example
// echoed, then the closing messages. Empty lines are kept here but dropped by shownLines, so the
// example must hold none for the two to match.
std::vector<std::string> conversionLines(const std::string& versionLine, bool v2) {
    std::vector<std::string> lines{versionLine, "reading file......"};
    std::istringstream in(exampleInfo);
    for (std::string line; std::getline(in, line);) {
        // The example's lines end in CR LF and getline removes only the LF, so the CR goes here
        // together with trailing blanks.
        line.erase(line.find_last_not_of("\r ") + 1);
        lines.push_back(line);
    }
    lines.emplace_back("Converting info.txt (mandel.pot) to mandel.pov......");
    lines.emplace_back(v2 ? "(for POV v2.0)" : "(for POV v1.0)");
    lines.emplace_back("Done!");
    return lines;
}

// The tail the program makes of the arguments, and the job that asks for.
Job jobOf(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    // The pointers refer to the caller's strings, which outlive the call below.
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    return chooseJob(commandTail(pointers));
}

struct Case {
    std::vector<std::string> arguments;
    Job job;
};

TEST(Program, FollowsTheOutcomeTable) {
    // Numbers are rounded with ties going to the even neighbour: 0.5 becomes 0 and gives the usage
    // screen, 2.5 becomes 2. The bounds are those of a signed 16-bit integer, so -32768 is
    // accepted and 32768 overflows.
    const Case cases[] = {
        {{}, {JobKind::usageAfterClear}},
        {{"-h"}, {JobKind::usage}},
        {{"-H"}, {JobKind::usage}},
        {{"-h", ""}, {JobKind::usageAfterClear}},  // the tail is "-h ": read as the number 0
        {{"  makedoc"}, {JobKind::documentation}},
        {{"MAKEDOC"}, {JobKind::documentation}},
        {{"makedoc", ""}, {JobKind::usageAfterClear}},
        {{"Makedoc"}, {JobKind::usageAfterClear}},
        {{"0.5"}, {JobKind::usageAfterClear}},
        {{"3"}, {JobKind::usageAfterClear}},
        {{"1"}, {JobKind::sceneV1, 1}},
        {{"1", "2"}, {JobKind::sceneV1, 1}},
        {{"2"}, {JobKind::sceneV2, 2}},
        {{"\t2"}, {JobKind::sceneV2, 2}},
        {{"2.5"}, {JobKind::sceneV2, 2}},
        {{"-1"}, {JobKind::sceneV1, -1}},
        {{"-32768"}, {JobKind::sceneV1, -32768}},
        {{"32768"}, {JobKind::overflow}},
        {{"-40000"}, {JobKind::overflow}},
    };
    for (const Case& c : cases) {
        std::string words;
        // The brackets keep an empty argument visible in a failure message.
        for (const auto& a : c.arguments) words += "[" + a + "]";
        SCOPED_TRACE("arguments " + words);
        EXPECT_EQ(jobOf(c.arguments), c.job);
        ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        const Outcome result = tamrix(dir, c.arguments);
        ASSERT_TRUE(result.exited) << "ended by signal " << -result.status;
        EXPECT_EQ(result.err, "");
        // Starts with the input file, and each case adds what its job writes. The whole directory
        // is compared at the end, so a stray file fails the test as a missing one does.
        std::set<std::string> files{"info.txt"};
        switch (c.job.kind) {
            case JobKind::usage:
            case JobKind::usageAfterClear:
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(shownLines(result.out), usageLines());
                break;
            case JobKind::documentation:
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(shownLines(result.out), (std::vector<std::string>{"  Creating tamrix.doc....", "Done!"}));
                EXPECT_EQ(dir.read("tamrix.doc"), testing::expectedDocumentation());
                files.insert("tamrix.doc");
                break;
            case JobKind::sceneV1:
            case JobKind::sceneV2: {
                const bool v2 = c.job.kind == JobKind::sceneV2;
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(shownLines(result.out), conversionLines(testing::versionLine(c.job), v2));
                EXPECT_EQ(countLineEnds(dir.read("mandel.pov")), v2 ? 56 : 53);
                files.insert("mandel.pov");
                break;
            }
            case JobKind::overflow:
                EXPECT_EQ(result.status, 6);
                EXPECT_EQ(shownLines(result.out), (std::vector<std::string>{"Error 6  at pgm-ctr: 100"}));
                break;
        }
        EXPECT_EQ(dir.entries(), files);
    }
}

TEST(Program, EveryVersionButTwoWritesTheSameFirstLanguageScene) {
    std::string first;
    // The first word's scene becomes the reference for the others. Were it empty, the search after
    // the loop would fail, so empty scenes cannot pass as equal.
    for (const char* word : {"1", "-1", "-32768", "0.6"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        ASSERT_EQ(tamrix(dir, {word}).status, 0);
        const std::string scene = dir.read("mandel.pov");
        if (first.empty()) first = scene;
        EXPECT_EQ(scene, first);
    }
    EXPECT_NE(first.find("(written for POV v1.0)"), std::string::npos);
}

TEST(Program, FailuresExitWithTheirNumberAndWriteNoScene) {
    // A flag apart from the text, because a missing info.txt and an empty one end with different
    // statuses, 53 and 62.
    struct Failure {
        const char* name;
        bool withInfo;
        std::string info;
        int status;
    };
    // The fourteen-line text starts its backward search before the final CR LF, so it finds the
    // end of the line before: "a\r\nb\r\n" would become "a\r\n". In the last case the replaced
    // text must occur in the example, or replace throws.
    const Failure cases[] = {
        {"no info.txt", false, "", 53},
        {"empty info.txt", true, "", 62},
        {"fourteen lines", true, exampleInfo.substr(0, exampleInfo.rfind("\r\n", exampleInfo.size() - 3) + 2), 62},
        {"line 4 without a third number", true,
         std::string(exampleInfo).replace(exampleInfo.find("0.5 0.5 1)"), 10, "0.5 0.5)"), 11},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.withInfo) dir.write("info.txt", c.info);
        const Outcome result = tamrix(dir, {"2"});
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, "");
        const auto lines = shownLines(result.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), " 2");
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the number after it open.
        EXPECT_EQ(lines.back().rfind("Error " + std::to_string(c.status) + "  at pgm-ctr: ", 0), 0u) << lines.back();
        EXPECT_FALSE(dir.exists("mandel.pov"));
        if (c.withInfo) {
            EXPECT_EQ(dir.read("info.txt"), c.info);
        }
    }
}

TEST(Program, TwoRunsLeaveTwoCopiesBehindEarlierContent) {
    for (const char* word : {"makedoc", "1", "2"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        // The word is a char pointer; making one side a string compares the text, not the
        // addresses.
        const std::string file = word == std::string("makedoc") ? "tamrix.doc" : "mandel.pov";
        const std::string earlier = "kept as it was\r\n";
        dir.write(file, earlier);
        ASSERT_EQ(tamrix(dir, {word}).status, 0);
        const std::string once = dir.read(file).substr(earlier.size());
        ASSERT_EQ(tamrix(dir, {word}).status, 0);
        // Output must be appended: a run that truncated the file would lose the earlier text, and
        // one that skipped existing output would lack the second copy.
        EXPECT_EQ(dir.read(file), earlier + once + once);
    }
}

TEST(Program, ConversionCompletesWhenNobodyReadsTheScreen) {
    ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    // With the screen pipe broken, the program must still exit normally instead of ending by a
    // signal, and the scene must have its full 56 lines.
    const Outcome result = tamrix(dir, {"2"}, true);
    ASSERT_TRUE(result.exited) << "ended by signal " << -result.status;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(countLineEnds(dir.read("mandel.pov")), 56);
}

}  // namespace
}  // namespace tamrix
