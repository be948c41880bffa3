/*
 * Drives TextFiles over real files in a scratch directory and compares the lines it returns, the
 * bytes left on disk and the refusals it throws. A case lays out the directory, opens by file
 * number, then reads lines or hands over texts that reach the file at closeAllFiles. A refusal
 * arrives as a RunFailure holding an error and the site the caller passed in, and failureOf
 * catches it for checking. The POSIX half uses pipes, links, devices and lowered process limits as
 * real causes of failure, so limits have to be restored before the test goes on.
 */
#include "files/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/os_file.h"
#include "support/failure.h"
#include "support/scratch.h"

namespace tamrix {
namespace {

namespace fs = std::filesystem;

// Sites are passed along with the calls and come back in a failure, so a test can tell which call,
// or which text, a refusal belongs to. The line numbers 3 and 7 are plain sample values.
constexpr Site readSite = siteAt(Site::readInfoLine, 3);
constexpr Site openSite = Site::openSceneFile;
constexpr Site writeSite = siteAt(Site::sceneV2Line, 7);

using testing::failureOf;

// A fresh directory per test, removed with everything in it afterwards.
class FilesTest : public ::testing::Test {
protected:
    // These three helpers go round TextFiles straight to the directory, so they show what is
    // really on disk and not what an open TextFiles still holds back.
    void put(const std::string& name, const std::string& bytes) const { scratch_.write(name, bytes); }
    std::string contents(const std::string& name) const { return scratch_.read(name); }
    std::set<std::string> entries() const { return scratch_.entries(); }
    // Every line until the read that is refused, which must be refused with 62.
    std::vector<std::string> allLines(const std::string& bytes) {
        // Each call replaces info.txt and reads it through a new TextFiles, so one test can call
        // this many times without one input reaching into the next.
        put("info.txt", bytes);
        TextFiles files(dir_);
        files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
        std::vector<std::string> lines;
        for (;;) {
            // The end of the file is told by a refusal and by no return value, so the catch is the
            // normal way out of this loop.
            try {
                lines.push_back(files.readLine(FileNumber::info, readSite));
            } catch (const RunFailure& failure) {
                EXPECT_EQ(failure.error, RunError::readPastEnd);
                EXPECT_EQ(failure.site, readSite);
                return lines;
            }
            // A bound far above the 200 lines of the longest input here: a reader that never
            // reported the end would otherwise loop for good and fill the memory.
            if (lines.size() > 10000) {
                ADD_FAILURE() << "no end of file";
                return lines;
            }
        }
    }

    // Has to stay above dir_: members are initialised in the order of declaration, and dir_ is a
    // reference to the path that scratch_ holds.
    testing::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

using Lines = std::vector<std::string>;

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// A CR ends a line and the LFs behind it are skipped, while an LF without a CR before it is kept,
// and so is a CR directly behind such an LF. A line is also cut at 255 characters, and what
// follows counts as a new line: 255 letters and CR LF give the full line and then an empty one.
// After 254 letters and a stored LF the cut falls before the CR, which therefore ends an empty
// line instead of being stored.
TEST_F(FilesTest, ReadingFollowsTheLineRules) {
    // Kept as a string of its own because a hex escape takes in every hex digit after it: written
    // in one literal, the B or C that follows in some cases would become part of the escape.
    const std::string z("\x1a");
    // Lengths around 126, 127 and 128 put a line end before, across or right behind the edge of a
    // 128-byte block: 127 letters and the CR fill one block, so the LF to be skipped comes with
    // the next. The case with control bytes gives explicit lengths, since a zero byte would end a
    // plain literal.
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
        {"last line without a line end", "A\r\nB", {"A", "B"}},
        {"runs of LF after CR vanish", "A\r\n\n\nB\r\n", {"A", "B"}},
        {"lone LF is stored", "A\nB\n", {"A\nB\n"}},
        {"lone CR ends a line", "A\rB\r", {"A", "B"}},
        {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
        {"leading CR is an empty line", "\r\nA", {"", "A"}},
        {"CR after a stored LF is stored", "A\n\rB\r\nC", {"A\n\rB", "C"}},
        {"each CR after a stored LF is stored", "\n\r\n\r", {"\n\r\n\r"}},
        {"Ctrl-Z in the middle ends the file", "A\r\nB" + z + "C\r\nD\r\n", {"A", "B"}},
        {"Ctrl-Z at a line start", "A\r\n" + z + "B", {"A"}},
        {"Ctrl-Z as the first byte", z + "A\r\n", {}},
        {"Ctrl-Z while skipping LFs", "A\r\n\n" + z, {"A"}},
        {"only line ends", "\r\n\r\n", {"", ""}},
        {"control bytes and high bytes kept", std::string("\t\0\x7f\xff x\r\n", 7), {std::string("\t\0\x7f\xff x", 6)}},
        {"blanks kept", "  a  \r\n", {"  a  "}},
        {"255 characters end the line", repeat('a', 255) + "\r\nB", {repeat('a', 255), "", "B"}},
        {"the next read resumes after the 255th", repeat('a', 300) + "\r\nB", {repeat('a', 255), repeat('a', 45), "B"}},
        {"a stored LF does not reach over a cut", repeat('a', 254) + "\n\rB\r\n", {repeat('a', 254) + "\n", "", "B"}},
        {"a 510-character line", repeat('x', 510), {repeat('x', 255), repeat('x', 255)}},
        {"CR LF split over two blocks", repeat('a', 127) + "\r\nB", {repeat('a', 127), "B"}},
        {"LF run over a block end", "A\r" + repeat('\n', 300) + "B", {"A", "B"}},
        {"exactly one block", repeat('b', 126) + "\r\n", {repeat('b', 126)}},
        {"Ctrl-Z right after a full block", repeat('b', 128) + z + "C", {repeat('b', 128)}},
    };
    for (const auto& c : cases) EXPECT_EQ(allLines(c.bytes), c.lines) << c.what;
}

// The end has to last: a second or third read past it is refused like the first, and neither
// returns an empty line nor starts again.
TEST_F(FilesTest, ReadingAfterTheEndIsRefusedEveryTime) {
    put("info.txt", "A\r\n");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    EXPECT_EQ(files.readLine(FileNumber::info, readSite), "A");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(failureOf([&] { files.readLine(FileNumber::info, readSite); }).error, RunError::readPastEnd);
}

TEST_F(FilesTest, AManyBlockFileReadsBackLineForLine) {
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back("line " + std::to_string(i) + repeat('.', static_cast<std::size_t>(i % 37)));
        // Every third line ends with a CR alone, the others with CR LF. Together with tails of 0
        // to 36 dots this moves the line ends to many different places within the blocks.
        bytes += expected.back() + (i % 3 == 0 ? "\r" : "\r\n");
    }
    EXPECT_EQ(allLines(bytes), expected);
}

TEST_F(FilesTest, OpeningAMissingFileIsRefusedWith53AndCreatesNothing) {
    TextFiles files(dir_);
    // Opening for reading must not create the entry, unlike opening for appending, so the
    // directory is still empty afterwards.
    const auto failure = failureOf([&] { files.openInput(FileNumber::info, "info.txt", Site::openInfoFile); });
    EXPECT_EQ(failure.error, RunError::fileNotFound);
    EXPECT_EQ(failure.site, Site::openInfoFile);
    EXPECT_TRUE(entries().empty());
}

TEST_F(FilesTest, AppendingKeepsEveryByteAndAddsBehindIt) {
    // A reader stops at a Ctrl-Z, but appending does not look for one: the new text goes behind
    // the last byte, whatever that byte is. The length 14 is 11 letters and blanks, CR LF and the
    // Ctrl-Z.
    const std::string earlier("earlier run\r\n\x1a", 14);  // a Ctrl-Z at the end stays where it is
    put("scene.pov", earlier);
    {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        files.writeText(FileNumber::scene, "camera", writeSite);
        files.writeText(FileNumber::scene, "", writeSite);
        files.writeText(FileNumber::scene, Text(lineEnd), writeSite);
        files.closeAllFiles(Site::closeSceneFiles);
    }
    // Texts are joined with nothing between them: the empty one leaves no trace, and the line end
    // is there because it was written as a text of its own.
    EXPECT_EQ(contents("scene.pov"), earlier + "camera\r\n");
}

TEST_F(FilesTest, AppendingCreatesAMissingFile) {
    TextFiles files(dir_);
    files.openAppend(FileNumber::documentation, "tamrix.doc", Site::openDocumentation);
    // Checked before the closing: the entry is made by the opening itself, not by the first text
    // or by the write at the end.
    EXPECT_EQ(entries(), std::set<std::string>{"tamrix.doc"});
    files.closeAllFiles(Site::closeDocumentation);
    EXPECT_EQ(contents("tamrix.doc"), "");  // an opened file stays, even when nothing was written
}

// What a run writes reaches the file whole, at the closing, or not at all.
TEST_F(FilesTest, WhatIsWrittenReachesTheFileAtTheClosingInOnePiece) {
    put("scene.pov", "earlier\r\n");
    {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        files.writeText(FileNumber::scene, "first", writeSite);
        files.writeText(FileNumber::scene, "second\r\n", writeSite);
        // Two texts have been accepted, yet the file still holds its old bytes, because they are
        // kept back until closeAllFiles.
        EXPECT_EQ(contents("scene.pov"), "earlier\r\n");
        files.closeAllFiles(Site::closeSceneFiles);
    }
    EXPECT_EQ(contents("scene.pov"), "earlier\r\nfirstsecond\r\n");
    // A run that ends before the closing (a failure, say) adds nothing.
    for (const bool byEndRun : {true, false}) {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        files.writeText(FileNumber::scene, "location <", writeSite);
        if (byEndRun) files.endRun();
    }
    EXPECT_EQ(contents("scene.pov"), "earlier\r\nfirstsecond\r\n");
}

// The hook comes before every step that can wait, and nowhere else.
TEST_F(FilesTest, TheWaitingHookComesBeforeEveryReadOpeningAndWrite) {
    // 202 bytes with the line end: one full block of 128 and a rest of 74, so reading this line
    // takes exactly two reads.
    put("info.txt", repeat('a', 200) + "\r\n");
    std::vector<std::string> steps;
    TextFiles files(dir_);
    files.beforeWaiting([&] { steps.push_back("wait"); });
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);  // the opening and the first block
    EXPECT_EQ(steps.size(), 2u);
    // The second block: a plain file that gives less than a block has ended, so no
    // read asks for more.
    files.readLine(FileNumber::info, readSite);
    EXPECT_EQ(steps.size(), 3u);
    files.openAppend(FileNumber::scene, "scene.pov", openSite);
    files.writeText(FileNumber::scene, "x", writeSite);
    files.writeText(FileNumber::scene, "y", writeSite);
    // One step more than before, for the opening. The two texts add none, since they are just kept
    // in memory.
    EXPECT_EQ(steps.size(), 4u);
    files.closeAllFiles(Site::closeSceneFiles);
    EXPECT_EQ(steps.size(), 5u);  // the one write
}

TEST_F(FilesTest, NamesMatchEntriesWhateverTheirLetterCase) {
    const struct {
        const char* what;
        std::vector<std::string> present;
        std::string asked;
        // Empty when no entry may match, in which case the opening has to be refused.
        std::string used;
    } cases[] = {
        {"other case", {"INFO.TXT"}, "info.txt", "INFO.TXT"},
        {"exact entry wins", {"INFO.TXT", "info.txt", "Info.txt"}, "info.txt", "info.txt"},
        {"first in byte order", {"Info.txt", "iNFO.TXT", "INFO.txt"}, "info.txt", "INFO.txt"},
        {"only ASCII letters fold", {"\xc3\x89T\xc3\x89.TXT"}, "\xc3\xa9t\xc3\xa9.txt", ""},
        {"capitals found without a listing", {"INFO.TXT", "Info.Txt"}, "info.txt", "INFO.TXT"},
        {"capitals of a name with other bytes", {"Z_1-\xe9.TXT", "z_1-\xe9.TXT", "Z_1-\xe9.txt"}, "z_1-\xe9.txt", "Z_1-\xe9.TXT"},
        {"a non-ASCII byte is not a letter", {"\xc9NFO.TXT"}, "\xe9nfo.txt", ""},
        {"no partial match", {"info.txt.bak", "info.tx"}, "info.txt", ""},
        {"Z and A fold", {"zooma.pov"}, "ZoomA.pov", "zooma.pov"},
        {"a and z fold", {"aZ.pov"}, "Az.pov", "aZ.pov"},
        {"@ is not a capital", {"`x.pov"}, "@x.pov", ""},
        {"[ is not a capital", {"{x.pov"}, "[x.pov", ""},
        {"` is not a small letter", {"@X.POV"}, "`x.pov", ""},
        {"{ is not a small letter", {"[X.POV"}, "{x.pov", ""},
    };
    for (const auto& c : cases) {
        // Emptied for every case, since an entry left by the one before could match the next name
        // asked for.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        // Each file holds its own name, so the first line read tells which of several similar
        // entries was opened.
        for (const auto& name : c.present) put(name, "from " + name + "\r\n");
        // A file system that folds letter case itself (Windows, macOS) holds only one of
        // several such names, and on Windows it folds non-ASCII letters as well.
        if (entries().size() < c.present.size()) continue;
#ifdef _WIN32
        // Made a string_view so that the characters are compared: two char pointers would compare
        // as addresses.
        if (std::string_view(c.what) == "only ASCII letters fold") continue;
#endif
        TextFiles files(dir_);
        if (c.used.empty()) {
            EXPECT_EQ(failureOf([&] { files.openInput(FileNumber::info, c.asked, Site::openInfoFile); }).error,
                      RunError::fileNotFound)
                << c.what;
            continue;
        }
        files.openInput(FileNumber::info, c.asked, Site::openInfoFile);
        EXPECT_EQ(files.readLine(FileNumber::info, readSite), "from " + c.used) << c.what;
    }
}

TEST_F(FilesTest, ALaterRunAppendsToTheFileWhateverItsCase) {
    put("MANDEL.POV", "one\r\n");
    {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "mandel.pov", openSite);
        files.writeText(FileNumber::scene, "two\r\n", writeSite);
        files.closeAllFiles(Site::closeSceneFiles);
    }
    // One entry is left: the file was found under its capitals, and no second one was created in
    // small letters beside it.
    EXPECT_EQ(entries(), std::set<std::string>{"MANDEL.POV"});
    EXPECT_EQ(contents("MANDEL.POV"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, ANewFileIsCreatedUnderTheNameAsGiven) {
    put("other.pov", "");
    {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "MixedCase.pov", openSite);
        // Never closed, so the text is dropped. The test is about the name of the entry, which the
        // opening has already created.
        files.writeText(FileNumber::scene, "x", writeSite);
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"MixedCase.pov", "other.pov"}));
}

TEST_F(FilesTest, NamesThatLeaveTheDirectoryAreRefusedBeforeAnythingIsCreated) {
    // A real directory, so that sub/scene.pov could be created if the separator were let through.
    // The refusal must come from the name and not from a missing path.
    fs::create_directory(dir_ / "sub");
    // The name with a zero byte is given its length of 10, or it would end at "scene". The last
    // name has its slash behind 300 letters: a check made after the cut to 255 would no longer see
    // it and would take the rest for a plain name.
    const struct {
        std::string name;
        RunError error;
    } cases[] = {
        {"sub/scene.pov", RunError::accessDenied},
        {"../scene.pov", RunError::accessDenied},
        {"/tmp/scene.pov", RunError::accessDenied},
        {"sub\\scene.pov", RunError::accessDenied},
        {std::string("scene\0.pov", 10), RunError::accessDenied},
        {".", RunError::accessDenied},
        {"..", RunError::accessDenied},
        {"", RunError::badFileName},
        {repeat('a', 300) + "/x", RunError::accessDenied},  // also beyond the cut to 255
    };
    // Each name is tried for appending and for reading, as both have to hold to the same rule.
    for (const auto& c : cases) {
        TextFiles files(dir_);
        const auto append = failureOf([&] { files.openAppend(FileNumber::scene, c.name, openSite); });
        EXPECT_EQ(append.error, c.error) << c.name;
        EXPECT_EQ(append.site, openSite);
        EXPECT_EQ(failureOf([&] { files.openInput(FileNumber::info, c.name, Site::openInfoFile); }).error, c.error)
            << c.name;
    }
    EXPECT_EQ(entries(), std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
    // Where ../scene.pov would have ended up, which the listing of the test's own directory cannot
    // show.
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "scene.pov"));
}

TEST_F(FilesTest, ALongNameIsCutTo255Characters) {
    {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, repeat('n', 300), openSite);
    }
    // Closing is not needed here: the entry appears at the opening, under the first 255 of the 300
    // letters.
    EXPECT_EQ(entries(), std::set<std::string>{repeat('n', 255)});
}

TEST_F(FilesTest, MisusedFileNumbersAreRefused) {
    put("info.txt", "A\r\n");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    files.openAppend(FileNumber::scene, "scene.pov", openSite);
    // Number 1 is held for reading and number 2 for appending, or whatever values info and scene
    // have, while documentation stays closed. Every operation passes readSite, even those that
    // write or open, so the site checked below can come from no call but the refused one.
    const struct {
        const char* what;
        std::function<void()> operation;
        RunError error;
    } cases[] = {
        {"read a number not open", [&] { files.readLine(FileNumber::documentation, readSite); }, RunError::badFileNumber},
        {"write a number not open", [&] { files.writeText(FileNumber::documentation, "x", readSite); },
         RunError::badFileNumber},
        {"number out of range", [&] { files.readLine(static_cast<FileNumber>(9), readSite); }, RunError::badFileNumber},
        {"open a number out of range", [&] { files.openAppend(static_cast<FileNumber>(0), "x", readSite); },
         RunError::badFileNumber},
        {"read a file opened for appending", [&] { files.readLine(FileNumber::scene, readSite); }, RunError::badFileMode},
        {"write a file opened for reading", [&] { files.writeText(FileNumber::info, "x", readSite); },
         RunError::badFileMode},
        {"open a busy number", [&] { files.openInput(FileNumber::info, "info.txt", readSite); },
         RunError::fileAlreadyOpen},
        {"open a busy number for appending", [&] { files.openAppend(FileNumber::scene, "other.pov", readSite); },
         RunError::fileAlreadyOpen},
    };
    for (const auto& c : cases) {
        const auto failure = failureOf(c.operation);
        EXPECT_EQ(failure.error, c.error) << c.what;
        EXPECT_EQ(failure.site, readSite) << c.what;
    }
    // A busy number is refused before the directory is touched, so the name asked for leaves no
    // new entry.
    EXPECT_FALSE(fs::exists(dir_ / "other.pov"));
    EXPECT_EQ(contents("scene.pov"), "");
}

TEST_F(FilesTest, ClosingFreesEveryNumber) {
    put("info.txt", "A\r\nB\r\n");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    files.openAppend(FileNumber::scene, "scene.pov", openSite);
    files.closeAllFiles(Site::closeSceneFiles);
    // The error is badFileNumber and not readPastEnd: a closed number is free again and keeps no
    // position in its former file.
    EXPECT_EQ(failureOf([&] { files.readLine(FileNumber::info, readSite); }).error, RunError::badFileNumber);
    // Opened again, a file is read from its start.
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    EXPECT_EQ(files.readLine(FileNumber::info, readSite), "A");
    // endRun frees the numbers as closeAllFiles does, but drops kept texts instead of writing
    // them.
    files.endRun();
    EXPECT_EQ(failureOf([&] { files.readLine(FileNumber::info, readSite); }).error, RunError::badFileNumber);
    files.closeAllFiles(Site::closeSceneFiles);  // nothing open: nothing to refuse
}

// From here on: descriptors, links, devices, limits, permissions and errno codes of POSIX.
// The Windows file calls have tests of their own.
#ifndef _WIN32

TEST_F(FilesTest, SymbolicLinksInTheDirectoryAreFollowedButNeverCreateElsewhere) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directory(elsewhere);
    {
        // The stream is a temporary and closes at the end of this statement, so its bytes are in
        // the file before the link is read.
        std::ofstream(elsewhere / "view.txt", std::ios::binary) << "through the link\r\n";
    }
    fs::create_symlink(elsewhere / "view.txt", dir_ / "info.txt");
    // A link whose target does not exist. A plain open with O_CREAT would follow it and create the
    // target, outside the directory the program works in.
    fs::create_symlink(elsewhere / "not-there.pov", dir_ / "scene.pov");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    EXPECT_EQ(files.readLine(FileNumber::info, readSite), "through the link");
    // A link to nothing is a missing file, for reading and for appending alike.
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); }).error,
              RunError::fileNotFound);
    // Here the same dead link is found by its letter case. Taking it for no entry at all would
    // create a new SCENE.pov beside it.
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "SCENE.pov", openSite); }).error,
              RunError::fileNotFound);
    EXPECT_FALSE(fs::exists(elsewhere / "not-there.pov"));
    // The link is the entry of that very name: the capitals beside it are not taken instead.
    put("SCENE.POV", "kept\r\n");
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); }).error,
              RunError::fileNotFound);
    fs::create_symlink(elsewhere / "not-there.txt", dir_ / "view.txt");
    put("VIEW.TXT", "kept\r\n");
    // A second object, because the first still has number info open and would refuse with
    // fileAlreadyOpen.
    TextFiles reading(dir_);
    EXPECT_EQ(failureOf([&] { reading.openInput(FileNumber::info, "view.txt", Site::openInfoFile); }).error,
              RunError::fileNotFound);
    EXPECT_EQ(contents("SCENE.POV"), "kept\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"elsewhere", "info.txt", "scene.pov", "SCENE.POV", "view.txt", "VIEW.TXT"}));
}

// The lowest free descriptor: every descriptor below it is in use.
int lowestFreeDescriptor() {
    // dup returns the lowest free number, and closing it at once frees it again, so the result is
    // a mark to compare and not a descriptor to use. Descriptor 0 has to be open, or dup gives -1.
    // The mark holds while no other thread opens or closes files.
    const int probe = ::dup(0);
    ::close(probe);
    return probe;
}

TEST_F(FilesTest, ClosingAndEndingReleaseEveryDescriptor) {
    put("info.txt", "A\r\n");
    // Taken before any opening. If one descriptor were left open later, the lowest free number
    // would be higher than this.
    const int before = lowestFreeDescriptor();
    {
        TextFiles files(dir_);
        files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        files.closeAllFiles(Site::closeSceneFiles);
        files.endRun();
        EXPECT_EQ(lowestFreeDescriptor(), before);
    }
    {
        TextFiles files(dir_);
        files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        // Shows that the mark does move while files are open; without this the equal values before
        // and after would prove little.
        EXPECT_GT(lowestFreeDescriptor(), before);
    }  // left open: the destructor closes them
    EXPECT_EQ(lowestFreeDescriptor(), before);
}

// Failures made from real causes.

TEST_F(FilesTest, ADirectoryInPlaceOfTheFileIsRefusedWith75) {
    fs::create_directory(dir_ / "info.txt");
    // The entry is in capitals and the name asked for is not, so this covers a directory found by
    // the match on letter case.
    fs::create_directory(dir_ / "SCENE.POV");
    TextFiles files(dir_);
    EXPECT_EQ(failureOf([&] { files.openInput(FileNumber::info, "info.txt", Site::openInfoFile); }).error,
              RunError::accessDenied);
    // Found by its case, and refused as well: nothing is created beside it.
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); }).error,
              RunError::accessDenied);
    EXPECT_EQ(entries(), (std::set<std::string>{"SCENE.POV", "info.txt"}));
}

TEST_F(FilesTest, AMissingWorkingDirectoryIsRefusedWith76) {
    put("plain", "");
    // A missing directory, a missing one inside it, and a plain file in the place of a directory.
    // For the first two the system reports ENOENT, the same code as for a missing file, which maps
    // to fileNotFound; so the code alone cannot give the pathNotFound expected here.
    for (const fs::path& where : {dir_ / "missing", dir_ / "missing" / "deeper", dir_ / "plain"}) {
        TextFiles files(where);
        const auto failure = failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); });
        EXPECT_EQ(failure.error, RunError::pathNotFound) << where;
        EXPECT_EQ(failure.site, openSite);
        EXPECT_EQ(failureOf([&] { files.openInput(FileNumber::info, "info.txt", Site::openInfoFile); }).error,
                  RunError::pathNotFound);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"plain"});
}

TEST_F(FilesTest, AFullDiskIsRefusedWith61AtTheFirstText) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device";
    // Every write to /dev/full fails with ENOSPC. Through the link it is opened under an ordinary
    // name of the directory.
    fs::create_symlink("/dev/full", dir_ / "scene.pov");
    TextFiles files(dir_);
    files.openAppend(FileNumber::scene, "scene.pov", openSite);
    files.writeText(FileNumber::scene, "", writeSite);  // nothing to write, nothing refused
    files.writeText(FileNumber::scene, "camera {", writeSite);
    // Given another site than the text before it, so that the check below can tell which of the
    // two the failure names.
    files.writeText(FileNumber::scene, "}", siteAt(Site::sceneV2Line, 8));
    // The write happens here, but the failure carries the site of the first text that did not fit
    // and not the site of the closing. The empty text cannot be the one that failed.
    const auto failure = failureOf([&] { files.closeAllFiles(Site::closeSceneFiles); });
    EXPECT_EQ(failure.error, RunError::diskFull);
    EXPECT_EQ(failure.site, writeSite);
    // A failed closing still frees the number.
    EXPECT_FALSE(files.isOpen(FileNumber::scene));
    EXPECT_TRUE(fs::is_symlink(dir_ / "scene.pov"));  // the user's link is left alone
}

// Lets a file grow only to a given size, the way a full disk would, for one test. The test
// does nothing about SIGXFSZ: the files meet the limit as a failed write on their own.
class FileSizeLimit {
public:
    // Lowers the soft limit and leaves the hard one as it is, because a process without privileges
    // could not raise that again. The limit holds for the whole process, so an object of this
    // class should live no longer than the one call under test.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts back the saved limit when the scope ends, also when it is left by an exception.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

// The write stops where the limit is; the report names the text it stopped in, and the
// file goes back to its length at opening.
TEST_F(FilesTest, AFailedWriteCutsTheFileBackToItsLengthAtOpening) {
    const std::string earlier = "// an earlier scene\r\n" + repeat('s', 100) + "\r\n";
    const Site first = siteAt(Site::sceneV2Line, 1);
    const Site second = siteAt(Site::sceneV2Line, 2);
    // The two texts take bytes 1 to 40 and 41 to 80 of the room. With 0 or 39 bytes the write
    // stops inside the first; with 40 the first fits exactly and the second gets nothing; with 79
    // the second lacks one byte.
    for (const auto& [room, site] : {std::pair{0, first}, std::pair{39, first}, std::pair{40, second}, std::pair{79, second}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        put("scene.pov", earlier);
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, "scene.pov", openSite);
        files.writeText(FileNumber::scene, repeat('a', 40), first);
        files.writeText(FileNumber::scene, repeat('b', 40), second);
        RunFailure failure{};
        {
            // The inner block holds the limit just for the closing. The checks after it, which may
            // write a report, and the next round's put run without it, while failure is declared
            // outside so that it outlives the block.
            const FileSizeLimit limit(earlier.size() + static_cast<std::size_t>(room));
            failure = failureOf([&] { files.closeAllFiles(Site::closeSceneFiles); });
        }
        EXPECT_EQ(failure.error, RunError::diskFull);
        EXPECT_EQ(failure.site, site);
        EXPECT_EQ(contents("scene.pov"), earlier);
    }
}

// A file this run created stays, empty: a later run appends to it as to any other.
TEST_F(FilesTest, AFailedWriteKeepsAFileThisRunCreatedEmpty) {
    put("info.txt", "A\r\n");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    files.openAppend(FileNumber::scene, "scene.pov", openSite);
    files.writeText(FileNumber::scene, "12345", writeSite);
    files.writeText(FileNumber::scene, "6789012345", writeSite);
    RunFailure failure{};
    {
        // Room for 10 of the 15 bytes: the first text and half of the second reach the file before
        // the write fails, and they must be gone afterwards, since the length at opening was 0.
        const FileSizeLimit limit(10);
        failure = failureOf([&] { files.closeAllFiles(Site::closeSceneFiles); });
    }
    EXPECT_EQ(failure.error, RunError::diskFull);
    EXPECT_EQ(entries(), (std::set<std::string>{"info.txt", "scene.pov"}));
    EXPECT_EQ(contents("scene.pov"), "");
    EXPECT_EQ(contents("info.txt"), "A\r\n");
}

// An appended file is never one whose opening or writing waits for another program, nor
// the file being read.
TEST_F(FilesTest, FifosSocketsAndTheInputItselfAreRefusedForAppendingWith75) {
    put("info.txt", "A\r\n");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.pov").c_str(), 0666), 0);
    // A relative target is resolved from the directory of the link, so this leads to the info.txt
    // beside it.
    fs::create_symlink("info.txt", dir_ / "link.pov");
    ::link((dir_ / "info.txt").c_str(), (dir_ / "hard.pov").c_str());
    fs::create_symlink("fifo.pov", dir_ / "to-fifo.pov");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir_ / "socket").string();
    // sun_path is a short array of fixed size, and a long path for temporary files may not fit.
    // The strict comparison leaves room for the final zero, which comes from the zeroed structure.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the directory.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("socket", dir_ / "to-socket.pov");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    // FIFO.POV and INFO.TXT have no entry of their own and are found by letter case, so the check
    // must look at the file that was found and not at the name asked for. hard.pov is a second
    // name of the input's file, which no comparison of paths would show.
    for (const char* name : {"fifo.pov", "FIFO.POV", "link.pov", "hard.pov", "INFO.TXT", "to-fifo.pov", "to-socket.pov"}) {
        const auto failure = failureOf([&] { files.openAppend(FileNumber::scene, name, openSite); });
        EXPECT_EQ(failure.error, RunError::accessDenied) << name;
        EXPECT_EQ(failure.site, openSite) << name;
        EXPECT_FALSE(files.isOpen(FileNumber::scene));
    }
    // A FIFO that someone reads is refused as well, and gets nothing.
    const int reader = ::open((dir_ / "fifo.pov").c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK the reading end opens without a writer. Now that a reader is there, opening
    // the FIFO for writing would succeed at once, so the refusal has to come from the kind of
    // file.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "fifo.pov", openSite); }).error, RunError::accessDenied);
    char byte = 0;
    // 0 when no writer has the FIFO open, -1 when one does but has sent nothing. A result of 1
    // would mean that a byte arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    ::close(socket);
    EXPECT_EQ(contents("info.txt"), "A\r\n");
    // A character device is written as it is.
    if (fs::exists("/dev/null")) {
        // The rule is not against devices as such: one that takes bytes without waiting for
        // another program is opened and written like a file.
        fs::create_symlink("/dev/null", dir_ / "null.pov");
        files.openAppend(FileNumber::scene, "null.pov", openSite);
        files.writeText(FileNumber::scene, "x", writeSite);
        files.closeAllFiles(Site::closeSceneFiles);
    }
}

// A block device is no file to append a scene to: a link to one is refused with 75, and the
// device is never written. Only devices that hold nothing of the system's (loop and
// compressed memory devices) are tried.
TEST_F(FilesTest, ALinkToABlockDeviceIsRefusedForAppendingWith75) {
    std::optional<fs::path> device;
    std::error_code error;
    // With the error code passed in, a /dev that cannot be opened gives an empty loop, and the
    // test is then skipped below.
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 matches at the start of the name and nowhere else. Write access is
        // asked for because a device the user may not write would be refused for its permissions,
        // with the same error, and the test would show nothing about block devices.
        if ((name.rfind("loop", 0) == 0 || name.rfind("zram", 0) == 0) && entry.is_block_file(error) &&
            ::access(entry.path().c_str(), W_OK) == 0) {
            device = entry.path();
            break;
        }
    }
    if (!device) GTEST_SKIP() << "no loop or zram block device that this user may open for writing";
    fs::create_symlink(*device, dir_ / "block.pov");
    TextFiles files(dir_);
    const auto failure = failureOf([&] { files.openAppend(FileNumber::scene, "block.pov", openSite); });
    EXPECT_EQ(failure.error, RunError::accessDenied) << device->string();
    EXPECT_EQ(failure.site, openSite);
    EXPECT_FALSE(files.isOpen(FileNumber::scene));
}

// The guide is written with no input open: an output that leads to the file the input's
// name stands for, found as an opening would find it, is refused all the same and gets
// nothing. Without such a file (none, or a link that leads nowhere) appending goes on.
TEST_F(FilesTest, WithNoInputOpenTheFileOfTheInputsNameIsRefusedForAppending) {
    // How the output's entry comes about before the run: as one of two kinds of link to the
    // input's file, or not at all, so that the opening creates it.
    enum class Output {
        symbolicLink,
        hardLink,
        itsOwnFile
    };
    struct Case {
        const char* what;
        const char* inputEntry;  // nullptr: no entry; "->gone": a link that leads nowhere
        Output output;
        bool refused;
    };
    const Case cases[] = {
        {"a link to info.txt", "info.txt", Output::symbolicLink, true},
        {"a hard link to info.txt", "info.txt", Output::hardLink, true},
        {"a link to INFO.TXT", "INFO.TXT", Output::symbolicLink, true},
        {"a hard link to Info.Txt, found by the listing", "Info.Txt", Output::hardLink, true},
        {"a file of its own beside info.txt", "info.txt", Output::itsOwnFile, false},
        {"no info.txt", nullptr, Output::itsOwnFile, false},
        {"info.txt a link that leads nowhere", "->gone", Output::itsOwnFile, false},
    };
    for (const Case& c : cases) {
        // The name asked for is tamrix.doc both times; what changes is the entry on disk, found
        // directly in one round and by its letter case in the other.
        for (const char* output : {"tamrix.doc", "TAMRIX.DOC"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + output);
            // Each round has a directory of its own, since the links of one round would stand in
            // the way of the next.
            const testing::ScratchDir scratch;
            const fs::path& dir = scratch.path();
            const std::string input = c.inputEntry == nullptr ? "" : c.inputEntry;
            if (input == "->gone") {
                fs::create_symlink("gone", dir / "info.txt");
            } else if (!input.empty()) {
                scratch.write(input, "A\r\n");
            }
            if (c.output == Output::symbolicLink) fs::create_symlink(input, dir / output);
            // A hard link is a second entry for the same file and has no target to follow, so it
            // can be recognised just by comparing the files themselves.
            if (c.output == Output::hardLink) fs::create_hard_link(dir / input, dir / output);
            TextFiles files(dir);
            if (c.refused) {
                const auto failure = failureOf([&] { files.openAppend(FileNumber::documentation, "tamrix.doc", openSite); });
                EXPECT_EQ(failure.error, RunError::accessDenied);
                EXPECT_EQ(failure.site, openSite);
                EXPECT_FALSE(files.isOpen(FileNumber::documentation));
                // Refused before anything was written: the input, which the output leads to, still
                // has its bytes.
                EXPECT_EQ(scratch.read(input), "A\r\n");
            } else {
                files.openAppend(FileNumber::documentation, "tamrix.doc", openSite);
                files.writeText(FileNumber::documentation, "guide", writeSite);
                files.closeAllFiles(Site::closeDocumentation);
                EXPECT_EQ(scratch.read(scratch.exists("TAMRIX.DOC") ? "TAMRIX.DOC" : "tamrix.doc"), "guide");
                if (input == "info.txt") {
                    EXPECT_EQ(scratch.read(input), "A\r\n");
                }
            }
        }
    }
}

// A pipe that delivers a block in pieces reads as the same bytes in a plain file do.
TEST_F(FilesTest, AnInputThatDeliversInPiecesReadsAsAPlainFile) {
    std::string bytes;
    for (int i = 0; i < 15; ++i) bytes += "line " + std::to_string(i) + repeat('-', static_cast<std::size_t>(i * 7)) + "\r\n";
    // The reading of a plain file gives the lines to compare with, so the test asks for equal
    // behaviour and does not repeat the line rules. It leaves info.txt behind, which has to go
    // before the FIFO can take its name.
    const Lines expected = allLines(bytes);
    fs::remove(dir_ / "info.txt");
    ASSERT_EQ(::mkfifo((dir_ / "info.txt").c_str(), 0666), 0);
    const pid_t writer = ::fork();
    // The child writes and leaves through _exit, which runs no destructors: a normal return would
    // go on with the tests in two processes and remove the scratch directory under the parent. Its
    // opening waits until the parent opens the reading end.
    if (writer == 0) {
        const int out = ::open((dir_ / "info.txt").c_str(), O_WRONLY);
        // Pieces of 13 bytes do not divide a block of 128 evenly, so the reader meets short reads
        // and has to put its blocks together from several of them.
        for (std::size_t at = 0; at < bytes.size(); at += 13) {
            if (::write(out, bytes.data() + at, std::min<std::size_t>(13, bytes.size() - at)) < 0) _exit(1);
            ::usleep(200);
        }
        _exit(0);
    }
    ASSERT_GT(writer, 0);
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    Lines lines;
    for (std::size_t i = 0; i < expected.size(); ++i) lines.push_back(files.readLine(FileNumber::info, readSite));
    // The end is known once the child has gone and closed its end of the pipe; one read more than
    // there are lines must then be refused.
    EXPECT_EQ(failureOf([&] { files.readLine(FileNumber::info, readSite); }).error, RunError::readPastEnd);
    EXPECT_EQ(lines, expected);
    // Collecting the child keeps it from staying behind as a zombie.
    int status = 0;
    ::waitpid(writer, &status, 0);
}

// From a pipe kept open, each line is there as soon as its bytes are: no read waits for a
// byte behind the line, not even for the LF behind its CR. A read that waited would wait
// for good; the watchdog then closes the pipe, and the lines come out wrong.
TEST_F(FilesTest, APipeKeptOpenGivesEachLineAsSoonAsItHasCome) {
    struct Step {
        std::string written;  // what the writer adds, then keeps the pipe open
        Lines lines;          // what can be read from it now
    };
    const std::string longLine = repeat('x', 200);
    // The first CR gives A at once. The two LFs that come next are still skipped, although they
    // arrive in a later piece, and B waits until C and a CR complete it as BC. In the last piece
    // the LF behind F is stored, the first CR after it is stored as well, the second CR ends that
    // line and the third gives an empty one.
    const Step steps[] = {
        {"A\r", {"A"}},
        {"\n\nB", {}},  // B's line has not ended
        {"C\r\n", {"BC"}},
        {longLine + "\r\n", {longLine}},  // more than a block
        {repeat('y', 255) + "z\r", {repeat('y', 255), "z"}},
        {"\nD\r\nE\r\n", {"D", "E"}},
        {"F\n\r\r\r", {"F\n\r", ""}},  // a CR behind an LF is a character of the line
    };
    ASSERT_EQ(::mkfifo((dir_ / "info.txt").c_str(), 0666), 0);
    // Held for reading as well, so that neither opening waits for the other.
    int writer = ::open((dir_ / "info.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Shared by two threads: done tells the watchdog to give up, and stalled tells the test that
    // the pipe has been closed already and that it should stop feeding it.
    std::atomic<bool> done{false};
    std::atomic<bool> stalled{false};
    std::thread watchdog([&] {
        // About ten seconds in steps of a tenth, so a run that goes well waits no longer than one
        // step for the thread to finish.
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            stalled = true;
            ::close(writer);  // the end of the data, which ends any read
        }
    });
    // May be called twice, as it is when the test runs to its end: the second time the thread is
    // joined already and is left alone.
    const auto stop = [&] {
        done = true;
        if (watchdog.joinable()) watchdog.join();
    };
    // A failed ASSERT returns from the test at once, and destroying a thread that was not joined
    // ends the whole program. Declared after the watchdog, this object is destroyed before it and
    // joins it on every way out.
    struct Stopped {
        std::function<void()> stop;
        ~Stopped() { stop(); }
    } stopped{stop};
    // The first piece has to be in the pipe before the opening, because openInput already reads a
    // block and would wait on an empty pipe.
    ASSERT_EQ(::write(writer, steps[0].written.data(), steps[0].written.size()), static_cast<ssize_t>(steps[0].written.size()));
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    for (std::size_t i = 0; i < std::size(steps) && !stalled; ++i) {
        SCOPED_TRACE("after " + std::to_string(i + 1) + " pieces");
        if (i > 0) {
            const std::string& piece = steps[i].written;
            ASSERT_EQ(::write(writer, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        }
        // Reads as many lines as are due and no more: one further read would rightly wait for
        // data. After the second piece nothing is due, so nothing is read.
        for (const std::string& expected : steps[i].lines) {
            try {
                EXPECT_EQ(files.readLine(FileNumber::info, readSite), expected);
            } catch (const RunFailure& failure) {
                ADD_FAILURE() << "refused with " << testing::describe(failure) << " where " << expected << " was due";
            }
        }
    }
    // Once the writer is gone, the read after the last line is refused.
    if (!stalled) ::close(writer);
    EXPECT_EQ(failureOf([&] { files.readLine(FileNumber::info, readSite); }).error, RunError::readPastEnd);
    stop();
    EXPECT_FALSE(stalled) << "a read waited for bytes that no line needed";
}

TEST_F(FilesTest, TooManyOpenFilesIsRefusedWith67) {
    put("info.txt", "A\r\n");
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // The limit is one above the highest number a new descriptor may get. Set to the lowest free
    // one, it makes the next opening fail, while the files already open go on working.
    lowered.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Caught and kept while the limit is low. The checks follow after it has been restored, as
    // listing the directory needs a descriptor too.
    const auto failure = failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failure.error, RunError::tooManyFiles);
    EXPECT_EQ(failure.site, openSite);
    EXPECT_EQ(entries(), std::set<std::string>{"info.txt"});
}

TEST_F(FilesTest, DeniedPermissionIsRefusedWith75) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    put("info.txt", "A\r\n");
    put("scene.pov", "kept\r\n");
    fs::permissions(dir_ / "info.txt", fs::perms::none);
    // Readable but not writable, which is enough to refuse appending.
    fs::permissions(dir_ / "scene.pov", fs::perms::owner_read);
    TextFiles files(dir_);
    EXPECT_EQ(failureOf([&] { files.openInput(FileNumber::info, "info.txt", Site::openInfoFile); }).error,
              RunError::accessDenied);
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::scene, "scene.pov", openSite); }).error,
              RunError::accessDenied);
    // Creating an entry needs write permission on the directory. The execute permission stays,
    // because without it the entries could not be reached at all.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(failureOf([&] { files.openAppend(FileNumber::documentation, "tamrix.doc", openSite); }).error,
              RunError::accessDenied);
}

TEST(SystemErrors, MapOntoRunErrors) {
    // EFBIG is what a write beyond the file size limit gives, so the tests with FileSizeLimit see
    // diskFull through this mapping. ELOOP and EINVAL both come out as the general
    // fileSystemFailure.
    const struct {
        int code;
        RunError error;
    } cases[] = {
        // clang-format off
        {ENOENT, RunError::fileNotFound},   {ENOTDIR, RunError::pathNotFound},  {EACCES, RunError::accessDenied},
        {EPERM, RunError::accessDenied},    {EISDIR, RunError::accessDenied},   {EMFILE, RunError::tooManyFiles},
        {ENFILE, RunError::tooManyFiles},   {ENOSPC, RunError::diskFull},       {EDQUOT, RunError::diskFull},
        {EFBIG, RunError::diskFull},        {EROFS, RunError::writeProtected},  {EIO, RunError::dataError},
        {ELOOP, RunError::fileSystemFailure}, {EINVAL, RunError::fileSystemFailure},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(os::runErrorFromSystem(c.code), c.error) << c.code;
}

#endif  // _WIN32

}  // namespace
}  // namespace tamrix
