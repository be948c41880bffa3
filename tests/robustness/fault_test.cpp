// The built program meeting faults of the machine it runs on. Every case checks the last
// line of the transcript (the failure report), the exit status (the error number), and
// that every scene the user had before the run is still there byte for byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "robustness/launch.h"
#include "support/scratch.h"
#include "support/system_call.h"
#include "run_error.h"

namespace tamrix {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

const std::string& exampleInfo = testing::exampleInfo();
constexpr const char* sceneName = "mandel.pov";  // what the example view converts to

using testing::Limits;
using testing::Outcome;
using testing::run;

Limits fileSizeLimit(rlim_t bytes) {
    Limits limits;
    limits.fileSize = bytes;
    return limits;
}
Limits openFilesLimit(rlim_t files) {
    Limits limits;
    limits.openFiles = files;
    return limits;
}

// The rows of the transcript, trailing blanks dropped.
std::vector<std::string> transcriptRows(const std::string& out) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string row = out.substr(start, end - start);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// The run ends with the report on a row of its own, after one empty row; the row before
// that is `before` ("Done!" when the scene was announced, the version line when the
// reading failed at once).
void expectFailure(const Outcome& outcome, RunError error, Site site, const std::string& before) {
    ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status << "\n"
                                << outcome.out;
    EXPECT_EQ(outcome.status, errorNumber(error)) << outcome.out;
    auto rows = transcriptRows(outcome.out);
    if (!rows.empty() && rows.back().empty()) rows.pop_back();  // a line end after the report
    ASSERT_GE(rows.size(), 3u) << outcome.out;
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()), (std::vector<std::string>{before, "", testing::reportLine(error, site)}))
        << outcome.out;
}

std::map<std::string, std::string> filesIn(const fs::path& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

// A working directory as a user leaves it: the view, the scene of an earlier run of the
// same view, and the scene of another view.
void layOutView(const ScratchDir& dir, bool withEarlierScene = true) {
    dir.write("info.txt", exampleInfo);
    dir.write("other.pov", "// another view's scene\r\n" + testing::cleanOutput("1", sceneName));
    if (withEarlierScene) dir.write(sceneName, testing::cleanOutput("2", sceneName) + "// edited by hand\r\n");
}

// ---------------------------------------------------------------------------------------
// The disk fills up.

TEST(DiskFull, SceneFileOnAFullDeviceFailsAtItsFirstLine) {
    const ScratchDir dir;
    layOutView(dir, false);
    fs::create_symlink("/dev/full", dir / sceneName);
    const auto before = filesIn(dir.path());

    for (const std::string version : {"1", "2"}) {
        const Outcome outcome = run({TAMRIX_BINARY, version}, dir.path());
        const Site firstLine = siteAt(version == "1" ? Site::sceneV1Line : Site::sceneV2Line, 1);
        expectFailure(outcome, RunError::diskFull, firstLine, "Done!");
        EXPECT_TRUE(fs::is_symlink(dir / sceneName)) << "the link to the device was replaced";
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

// The limit on the size of a file a process may write stands in for a disk that fills up
// in the middle of the scene: the first part of the scene goes in, the rest does not. The
// program starts as from a shell after `ulimit -f`, every signal at its default; what it
// needs against SIGXFSZ it does itself.
TEST(DiskFull, SceneCutShortByTheFileSizeLimitLeavesTheEarlierScenesAsTheyWere) {
    const rlim_t sceneSize = testing::cleanOutput("2", sceneName).size();
    for (const bool withEarlierScene : {true, false}) {
        for (const rlim_t room : {rlim_t{1}, rlim_t{100}, sceneSize / 2, sceneSize - 1}) {
            SCOPED_TRACE(std::string(withEarlierScene ? "earlier scene present" : "no earlier scene") + ", room for " +
                         std::to_string(room) + " of the " + std::to_string(sceneSize) + " bytes of the scene");
            const ScratchDir dir;
            layOutView(dir, withEarlierScene);
            const auto before = filesIn(dir.path());
            const rlim_t limit = (withEarlierScene ? static_cast<rlim_t>(before.at(sceneName).size()) : 0) + room;
            // A memory checker wrapped around the program writes its own log under the
            // same limit; where the program cannot even show its usage screen the case
            // says nothing.
            if (run({TAMRIX_BINARY, "-h"}, dir.path(), fileSizeLimit(limit)).status != 0) {
                GTEST_SKIP() << "the program does not run under a file size limit of " << limit << " bytes";
            }
            const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path(), fileSizeLimit(limit));
            ASSERT_TRUE(outcome.exited) << outcome.out;
            EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull)) << outcome.out;
            // The report names the template line the disk ran out in.
            const std::string last = testing::lastShownRow(outcome.out);
            const std::string prefix = "Error 61  at pgm-ctr: ";
            ASSERT_EQ(last.rfind(prefix, 0), 0u) << outcome.out;
            const int site = std::stoi(last.substr(prefix.size()));
            EXPECT_GE(site, siteNumber(siteAt(Site::sceneV2Line, room < 100 ? 1 : 2)));
            EXPECT_LE(site, siteNumber(siteAt(Site::sceneV2Line, room == sceneSize - 1 ? 56 : 55)));
            if (room == sceneSize - 1) {
                EXPECT_EQ(site, siteNumber(siteAt(Site::sceneV2Line, 56)));
            }
            // An earlier scene is cut back to its old end; a file this run created stays, empty.
            auto expected = before;
            if (!withEarlierScene) expected[sceneName] = "";
            EXPECT_EQ(filesIn(dir.path()), expected);
        }
    }
}

// Nobody can take the screen output: the conversion still writes its whole scene.
TEST(DiskFull, ScreenOutputOnAFullDeviceStillGivesTheWholeScene) {
    const ScratchDir dir;
    layOutView(dir);
    auto expected = filesIn(dir.path());
    expected[sceneName] += testing::cleanOutput("2", sceneName);
    Limits limits;
    limits.standardOutput = "/dev/full";
    const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path(), limits);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(filesIn(dir.path()), expected);
}

// A real file system that is full, where one can be mounted: a small tmpfs in a mount
// namespace of the run's own.
std::optional<std::vector<std::string>> privateMountCommand() {
    for (const std::vector<std::string>& prefix : {std::vector<std::string>{"unshare", "--mount", "--propagation", "private"},
                                                   std::vector<std::string>{"unshare", "--user", "--map-root-user", "--mount"}}) {
        const ScratchDir probe;
        std::vector<std::string> command = prefix;
        command.insert(command.end(), {"sh", "-c", "mount -t tmpfs -o size=16k tmpfs \"$0\"", probe.path().string()});
        const Outcome outcome = run(command, probe.path());
        if (outcome.exited && outcome.status == 0) return prefix;
    }
    return std::nullopt;
}

TEST(DiskFull, FullTmpfsInTheMiddleOfTheSceneLeavesTheEarlierScenesAsTheyWere) {
    const auto prefix = privateMountCommand();
    if (!prefix) GTEST_SKIP() << "no tmpfs can be mounted here";
    const ScratchDir dir;
    fs::create_directories(dir / "seed");
    fs::create_directories(dir / "view");
    fs::create_directories(dir / "after");
    // Four pages: one for info.txt, three for the earlier scene, which leaves room for
    // a few hundred bytes of the new one.
    const ScratchDir seed;
    layOutView(seed);
    std::string earlier = seed.read(sceneName);
    while (earlier.size() + 2 < 3 * 4096 - 600) earlier += "//\r\n";
    seed.write(sceneName, earlier);
    fs::remove(seed / "other.pov");  // no room for it
    for (const auto& [name, bytes] : filesIn(seed.path())) {
        std::ofstream(dir / "seed" / name, std::ios::binary) << bytes;
    }
    std::vector<std::string> command = *prefix;
    command.insert(command.end(),
                   {"sh", "-c",
                    "mount -t tmpfs -o size=16k tmpfs view && cp seed/* view/ && cd view && \"$0\" 2; s=$?; "
                    "cp ./* ../after/; exit $s",
                    TAMRIX_BINARY});
    const Outcome outcome = run(command, dir.path());
    ASSERT_TRUE(outcome.exited) << outcome.out;
    EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull)) << outcome.out;
    const std::string last = testing::lastShownRow(outcome.out);
    ASSERT_EQ(last.rfind("Error 61  at pgm-ctr: ", 0), 0u) << outcome.out;
    EXPECT_GT(std::stoi(last.substr(22)), siteNumber(siteAt(Site::sceneV2Line, 1))) << "the disk was to fill mid-scene";
    EXPECT_EQ(filesIn(dir / "after"), filesIn(dir / "seed"));
}

// `tamrix 2 >> transcript` with the transcript already past `ulimit -f`: the screen output
// cannot go there, which does no harm (as with a closed pipe); the scene is written whole and
// the run ends well, not ended by SIGXFSZ at its first row.
TEST(DiskFull, ScreenOutputToATranscriptPastTheFileSizeLimitStillGivesTheWholeScene) {
    const ScratchDir dir;
    layOutView(dir, false);
    const std::string transcript(64 * 1024, '-');
    dir.write("transcript", transcript);
    Limits limits = fileSizeLimit(16 * 1024);
    limits.standardOutput = (dir / "transcript").string();
    limits.appendOutput = true;
    auto expected = filesIn(dir.path());
    expected[sceneName] = testing::cleanOutput("2", sceneName);
    const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path(), limits);
    ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(filesIn(dir.path()), expected);
}

// Every position the user can read in a report for a write (401-453, 501-556, 801-844: the
// line being written): a file-size limit at the first byte of each line in turn stops the
// write there, and the report names that line.
TEST(DiskFull, AWriteStoppedInEachLineNamesThatLine) {
    struct Case {
        const char* word;
        const char* file;
        Site firstLine;
        int lines;
    };
    for (const Case& c : {Case{"1", sceneName, Site::sceneV1Line, 53}, Case{"2", sceneName, Site::sceneV2Line, 56},
                          Case{"makedoc", "tamrix.doc", Site::documentationLine, 44}}) {
        SCOPED_TRACE(c.word);
        const std::string& whole = testing::cleanOutput(c.word, c.file);
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < whole.size(); at = whole.find("\r\n", at) + 2) starts.push_back(at);
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.lines));
        for (int line = 1; line <= c.lines; ++line) {
            SCOPED_TRACE("stopped at the first byte of line " + std::to_string(line));
            const ScratchDir dir;
            dir.write("info.txt", exampleInfo);
            const rlim_t limit = starts[static_cast<std::size_t>(line - 1)];
            if (run({TAMRIX_BINARY, "-h"}, dir.path(), fileSizeLimit(limit)).status != 0) {
                GTEST_SKIP() << "the program does not run under a file size limit of " << limit << " bytes";
            }
            const Outcome outcome = run({TAMRIX_BINARY, c.word}, dir.path(), fileSizeLimit(limit));
            ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
            EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull));
            EXPECT_EQ(testing::lastShownRow(outcome.out), testing::reportLine(RunError::diskFull, siteAt(c.firstLine, line)));
            EXPECT_EQ(dir.read(c.file), "") << "the file this run created stays, empty";
        }
    }
}

// The close of the file fails after its one write (strace fails it, as a disk or a network
// file system can): the run reports it with the close's own position and number. The file
// then holds the whole scene or guide: the write had gone through before the close failed,
// and a closed file can no longer be cut back.
TEST(DeviceFailure, AFailedCloseIsReportedAndTheFileHoldsTheWholeScene) {
    if (!testing::haveStrace()) GTEST_SKIP() << "needs strace, allowed to trace here and with no emulator in between, to make the close fail";
    struct Case {
        const char* word;
        const char* file;
        const char* failure;
        RunError error;
        Site site;
        const char* before;  // the row above the empty one above the report
    };
    for (const Case& c : {Case{"2", sceneName, "EIO", RunError::dataError, Site::closeSceneFiles, "Done!"},
                          Case{"1", sceneName, "ENOSPC", RunError::diskFull, Site::closeSceneFiles, "Done!"},
                          Case{"makedoc", "tamrix.doc", "EIO", RunError::dataError, Site::closeDocumentation, ""}}) {
        SCOPED_TRACE(std::string(c.word) + ", close fails with " + c.failure);
        const ScratchDir dir;
        layOutView(dir);
        auto expected = filesIn(dir.path());
        expected[c.file] += testing::cleanOutput(c.word, c.file);
        const Outcome outcome = run(testing::underStrace(dir.path(), c.file, "close",
                                                         std::string("close:error=") + c.failure, {TAMRIX_BINARY, c.word}),
                                    dir.path());
        expectFailure(outcome, c.error, c.site, c.before);
        EXPECT_EQ(filesIn(dir.path()), expected);
    }
}

// ---------------------------------------------------------------------------------------
// Names and directories that cannot be written.

TEST(UnwritableScene, SceneNameTakenByADirectory) {
    const ScratchDir dir;
    layOutView(dir, false);
    fs::create_directory(dir / sceneName);
    dir.write("mandel.pov/inside", "kept");
    const auto before = filesIn(dir.path());
    const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path());
    expectFailure(outcome, RunError::accessDenied, Site::openSceneFile, "Done!");
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_EQ(filesIn(dir / sceneName), (std::map<std::string, std::string>{{"inside", "kept"}}));
}

// A link that leads out of the directory, planted under the scene's name after the run has
// found no such entry and just before it creates one (strace holds the creation up for it):
// the creation is exclusive, so the link is not followed and nothing is written outside.
TEST(UnwritableScene, ALinkPlantedJustBeforeTheCreationIsNotFollowed) {
    if (!testing::haveStrace()) GTEST_SKIP() << "needs strace, allowed to trace here and with no emulator in between, to hold the creation up";
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    const ScratchDir dir;
    const ScratchDir elsewhere;
    layOutView(dir, false);
    const auto before = filesIn(dir.path());
    testing::Child tracer = testing::start(testing::underStrace(dir.path(), sceneName, "openat", "openat:delay_enter=200000",
                                                                {TAMRIX_BINARY, "2"}),
                                           dir.path());
    const pid_t program = testing::tracedChild(tracer.pid, TAMRIX_BINARY);
    const bool creating = program > 0 && testing::waitForSystemCall(program, [](const testing::SystemCall& call) {
                              return call.number == SYS_openat && (call.arguments[2] & O_CREAT) != 0;
                          });
    if (creating) fs::create_symlink(elsewhere / "planted.pov", dir / sceneName);
    const Outcome outcome = testing::finish(tracer);
    ASSERT_TRUE(creating) << "the run never created its scene\n"
                          << outcome.out;
    ASSERT_TRUE(outcome.exited) << outcome.out;
    EXPECT_TRUE(outcome.status == errorNumber(RunError::fileNotFound) || outcome.status == errorNumber(RunError::accessDenied))
        << outcome.out;
    EXPECT_EQ(testing::lastShownRow(outcome.out).rfind("Error", 0), 0u) << outcome.out;
    EXPECT_TRUE(elsewhere.entries().empty()) << "the link was followed out of the directory";
    EXPECT_TRUE(fs::is_symlink(dir / sceneName));
    EXPECT_EQ(filesIn(dir.path()), before);
}

// setpriv, if there is one: the way to run a case as a user who is not root.
std::optional<std::string> setprivProgram() {
    for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"})
        if (access(candidate, X_OK) == 0) return std::string(candidate);
    return std::nullopt;
}

// A directory that the user may read but not write: the scene can be neither created
// nor appended to. As root the case runs as nobody, since root may write anywhere.
TEST(UnwritableScene, DirectoryNotWritableForTheUser) {
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        const auto setpriv = setprivProgram();
        if (!setpriv) GTEST_SKIP() << "running as root and setpriv is missing";
        asUser = {*setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    for (const bool withEarlierScene : {false, true}) {
        SCOPED_TRACE(withEarlierScene ? "earlier scene present" : "no earlier scene");
        const ScratchDir dir;
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        // A copy of the program where the other user can surely run it.
        fs::create_directory(dir / "bin");
        fs::copy_file(TAMRIX_BINARY, dir / "bin" / "tamrix");
        fs::permissions(dir / "bin" / "tamrix", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(dir / "view");
        const ScratchDir view;
        layOutView(view, withEarlierScene);
        for (const auto& [name, bytes] : filesIn(view.path())) std::ofstream(dir / "view" / name, std::ios::binary) << bytes;
        fs::permissions(dir / "view", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const auto before = filesIn(dir / "view");

        std::vector<std::string> command = asUser;
        command.push_back((dir / "bin" / "tamrix").string());
        command.push_back("2");
        const Outcome outcome = run(command, dir / "view");
        expectFailure(outcome, RunError::accessDenied, Site::openSceneFile, "Done!");
        EXPECT_EQ(filesIn(dir / "view"), before);
        fs::permissions(dir / "view", fs::perms::owner_all, fs::perm_options::add);  // so the scratch can go
    }
}

// A scene file that the user may write but not read: it is opened for writing alone, its
// last page is not brought in, and the run adds its scene as to any other file. As root the
// case runs as nobody, since root may read anything.
TEST(UnwritableScene, ASceneFileThatMayBeWrittenButNotReadGetsItsScene) {
    if (testing::underEmulator()) GTEST_SKIP() << "a copy of the program started as another user runs without the emulator";
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        const auto setpriv = setprivProgram();
        if (!setpriv) GTEST_SKIP() << "running as root and setpriv is missing";
        asUser = {*setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const ScratchDir dir;
    const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec;
    fs::permissions(dir.path(), everyone);
    fs::create_directory(dir / "bin");
    fs::copy_file(TAMRIX_BINARY, dir / "bin" / "tamrix");
    fs::permissions(dir / "bin" / "tamrix", everyone);
    fs::create_directory(dir / "view");
    fs::permissions(dir / "view", everyone);
    const ScratchDir view;
    layOutView(view);
    for (const auto& [name, bytes] : filesIn(view.path())) std::ofstream(dir / "view" / name, std::ios::binary) << bytes;
    const auto before = filesIn(dir / "view");
    fs::permissions(dir / "view" / sceneName, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    std::vector<std::string> command = asUser;
    command.push_back((dir / "bin" / "tamrix").string());
    command.push_back("2");
    const Outcome outcome = run(command, dir / "view");
    ASSERT_TRUE(outcome.exited) << outcome.out;
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    auto expected = before;
    expected[sceneName] += testing::cleanOutput("2", sceneName);
    EXPECT_EQ(filesIn(dir / "view"), expected);
}

// ---------------------------------------------------------------------------------------
// No file descriptors left.

// With the limit on open files raised step by step the run fails at the opening of
// info.txt or of the scene, and at last succeeds; every failure leaves the files as they
// were, and no limit makes it end any other way.
TEST(TooManyOpenFiles, EveryLimitEndsInAReportOrAWholeScene) {
    if (testing::sanitized) GTEST_SKIP() << "the checkers' run-time needs descriptors of its own";
    for (const bool withEarlierScene : {true, false}) {
        SCOPED_TRACE(withEarlierScene ? "earlier scene present" : "no earlier scene");
        std::set<int> failedAt;
        bool succeeded = false;
        // Below some limit the program cannot even be loaded (a build with the sanitizers
        // needs more files before main, a memory checker many more): such limits say
        // nothing here.
        rlim_t lowest = 3;
        for (const ScratchDir probe; lowest <= 64; ++lowest)
            if (run({TAMRIX_BINARY, "-h"}, probe.path(), openFilesLimit(lowest)).status == 0) break;
        if (lowest > 64) GTEST_SKIP() << "the program does not start with 64 open files or fewer";
        for (rlim_t limit = lowest; limit <= lowest + 16 && !succeeded; ++limit) {
            SCOPED_TRACE("open files limited to " + std::to_string(limit));
            const ScratchDir dir;
            layOutView(dir, withEarlierScene);
            const auto before = filesIn(dir.path());
            const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path(), openFilesLimit(limit));
            ASSERT_TRUE(outcome.exited) << outcome.out;
            if (outcome.status == 0) {
                auto expected = before;
                expected[sceneName] += testing::cleanOutput("2", sceneName);
                EXPECT_EQ(filesIn(dir.path()), expected);
                succeeded = true;
                continue;
            }
            EXPECT_EQ(outcome.status, errorNumber(RunError::tooManyFiles)) << outcome.out;
            const std::string last = testing::lastShownRow(outcome.out);
            ASSERT_EQ(last.rfind("Error 67  at pgm-ctr: ", 0), 0u) << outcome.out;
            failedAt.insert(std::stoi(last.substr(22)));
            EXPECT_EQ(filesIn(dir.path()), before);
        }
        EXPECT_TRUE(succeeded);
        // The opening of info.txt can only be met where the program loads with a
        // descriptor to spare for its directory alone, which a sanitizer build may not.
        EXPECT_TRUE(failedAt.count(siteNumber(Site::openSceneFile)) == 1);
        failedAt.erase(siteNumber(Site::openInfoFile));
        failedAt.erase(siteNumber(Site::openSceneFile));
        EXPECT_TRUE(failedAt.empty()) << "failed at " << *failedAt.begin();
    }
}

// A working directory that another program removed while the shell stayed in it: the path
// is missing (76), for the view to be read and for the guide to be created, and nothing is
// made anywhere.
TEST(UnwritableScene, AWorkingDirectoryRemovedUnderTheShell) {
    struct Case {
        const char* word;
        Site site;
    };
    const char* launcher = std::getenv("TAMRIX_TEST_LAUNCHER");
    const std::string program = std::string(launcher != nullptr ? launcher : "") + " \"$0\" \"$1\"";
    for (const Case& c : {Case{"makedoc", Site::openDocumentation}, Case{"1", Site::openInfoFile}, Case{"2", Site::openInfoFile}}) {
        SCOPED_TRACE(c.word);
        const ScratchDir dir;
        fs::create_directory(dir / "x");
        const Outcome outcome = run({"sh", "-c", "cd x && rmdir ../x && exec " + program, TAMRIX_BINARY, c.word}, dir.path());
        ASSERT_TRUE(outcome.exited) << outcome.out;
        EXPECT_EQ(outcome.status, errorNumber(RunError::pathNotFound)) << outcome.out;
        EXPECT_EQ(testing::lastShownRow(outcome.out), testing::reportLine(RunError::pathNotFound, c.site)) << outcome.out;
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// ---------------------------------------------------------------------------------------
// info.txt that cannot be read.

TEST(UnreadableInfo, MissingOrADirectory) {
    struct Case {
        const char* name;
        bool infoIsDirectory;
        RunError error;
    };
    for (const Case& c : {Case{"missing", false, RunError::fileNotFound}, Case{"a directory", true, RunError::accessDenied}}) {
        SCOPED_TRACE(c.name);
        const ScratchDir dir;
        layOutView(dir);
        fs::remove(dir / "info.txt");
        if (c.infoIsDirectory) fs::create_directory(dir / "info.txt");
        const auto before = filesIn(dir.path());
        const Outcome outcome = run({TAMRIX_BINARY, "2"}, dir.path());
        expectFailure(outcome, c.error, Site::openInfoFile, " 2");
        EXPECT_EQ(transcriptRows(outcome.out).size(), 3u) << "nothing but the version line before the report";
        EXPECT_EQ(filesIn(dir.path()), before);
        EXPECT_EQ(fs::is_directory(dir / "info.txt"), c.infoIsDirectory);
    }
}

}  // namespace
}  // namespace tamrix
