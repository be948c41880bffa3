// The Windows file calls: how byte names become Windows names, which names are refused,
// appending at the end through every handle, and the failures the files layer relies on.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/os_file.h"
#include "files/text_file.h"

namespace tamrix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own. put, get and entries go through the standard
// library instead of the files layer, so what that layer writes is checked by independent means.
class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir_ = fs::temp_directory_path() / ("tamrix-win-" + std::to_string(seed()));
        // create_directory returns false if the directory already exists, so a clash of random
        // names stops the test instead of mixing its files with old ones.
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override {
        // The error_code form does not throw, so a file that cannot be deleted does not turn a
        // passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void put(const fs::path& name, const std::string& bytes) const {
        // Binary mode keeps "\n" from becoming "\r\n" on the way out, which the byte comparisons
        // depend on.
        std::ofstream out(dir_ / name, std::ios::binary);
        out << bytes;
    }
    // A file that is missing reads as an empty string, so a test that cares about existence has to
    // look at entries or fs::exists.
    std::string get(const fs::path& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names stay in wide characters, free of any code page conversion, and the set removes the
    // dependence on directory order.
    std::set<std::wstring> entries() const {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().wstring());
        return names;
    }
    // Appends `text` to `name` through the files layer, as the scene writer does.
    void append(const Text& name, const Text& text) const {
        TextFiles files(dir_);
        files.openAppend(FileNumber::scene, name, Site::openSceneFile);
        files.writeText(FileNumber::scene, text, Site::sceneV2Line);
        files.closeAllFiles(Site::closeSceneFiles);
    }
    // Runs the action and hands back the error of the RunFailure it throws. If nothing is thrown
    // the test is marked as failed, and the value returned is one that no caller here expects.
    // Exceptions of other types pass through.
    RunError refusal(const std::function<void()>& action) const {
        try {
            action();
        } catch (const RunFailure& failure) {
            return failure.error;
        }
        ADD_FAILURE() << "not refused";
        return RunError::fileSystemFailure;
    }

    fs::path dir_;
};

TEST_F(WindowsFiles, NamesAreUtf8WhenWellFormedElseCodePage437) {
    struct Case {
        Text bytes;
        std::wstring windowsName;
    };
    // The choice between UTF-8 and code page 437 is made for the name as a whole. In "\xc3.pov"
    // the lead byte needs a continuation byte but a dot follows, so the name is read as 437, where
    // C3 is U+251C.
    const std::vector<Case> cases = {
        {"mandel.pov", L"mandel.pov"},
        {"h\xc3\xb6he.pov", L"h\u00f6he.pov"},                        // UTF-8
        {"\x82t\x82.pov", L"\u00e9t\u00e9.pov"},                      // not UTF-8: code page 437
        {"\xc3.pov", L"\u251c.pov"},                                  // a lone lead byte is not UTF-8
        {"\xe2\x82\xac-\x9b.pov", L"\u0393\u00e9\u00bc-\u00a2.pov"},  // one stray byte sends the whole name to 437
    };
    for (const Case& c : cases) {
        append(c.bytes, "x");
        EXPECT_TRUE(fs::exists(dir_ / c.windowsName)) << c.bytes;
    }
    // One entry for each case shows that no two names fell on the same file and that no extra file
    // appeared.
    EXPECT_EQ(entries().size(), cases.size());
}

TEST_F(WindowsFiles, ListingGivesNamesBackInUtf8AndTheyOpenAgain) {
    put(L"h\u00f6he.pov", "a");
    put(L"\u00e9t\u00e9.pov", "b");
    os::Directory directory;
    // The os calls return something that tests true on failure, so ASSERT_FALSE here and below
    // means the call succeeded.
    ASSERT_FALSE(os::openDirectory(dir_, directory));
    std::vector<Text> names;
    // The name arrives as a view and is copied into the vector before the callback returns. The
    // entries "." and ".." must not be reported, since the set below holds just the two files.
    ASSERT_FALSE(os::visitDirectory(directory, [&](std::string_view name) {
        names.emplace_back(name);
        return true;
    }));
    EXPECT_EQ(std::set<Text>(names.begin(), names.end()), (std::set<Text>{"h\xc3\xb6he.pov", "\xc3\xa9t\xc3\xa9.pov"}));
    for (const Text& name : names) {
        os::NativeHandle file = os::noHandle;
        EXPECT_FALSE(os::openForReading(directory, name, file)) << name;
        EXPECT_FALSE(os::closeFile(file));
    }
    // The 437 reading of the same bytes names the same file again.
    append("\x82t\x82.pov", "c");
    // Byte 82 is U+00E9 in code page 437, so the append lands behind the "b" that put wrote
    // instead of creating a new file.
    EXPECT_EQ(get(L"\u00e9t\u00e9.pov"), "bc");
    os::closeDirectory(directory);
}

TEST_F(WindowsFiles, LetterCaseFindsTheFileThatExists) {
    put("info.txt", "line\r\n");
    put("mandel.pov", "old\r\n");
    TextFiles files(dir_);
    // The names on disk are lower case and are opened in upper case, once for reading and once for
    // appending.
    files.openInput(FileNumber::info, "INFO.TXT", Site::openInfoFile);
    EXPECT_EQ(files.readLine(FileNumber::info, Site::readInfoLine), "line");
    files.openAppend(FileNumber::scene, "MANDEL.POV", Site::openSceneFile);
    files.writeText(FileNumber::scene, "new\r\n", Site::sceneV2Line);
    files.closeAllFiles(Site::closeSceneFiles);
    EXPECT_EQ(get("mandel.pov"), "old\r\nnew\r\n");
    // Appending must not have created a MANDEL.POV or renamed anything; the original spelling
    // stays.
    EXPECT_EQ(entries(), (std::set<std::wstring>{L"info.txt", L"mandel.pov"}));
}

TEST_F(WindowsFiles, BytesGoOutUnchangedBehindWhatWasThere) {
    // Byte 1A is Ctrl-Z, the old end-of-file mark for text. It has to stay, with the new bytes
    // after it, not in its place.
    put("scene.pov", std::string("keep\x1a", 5));
    // Five bytes are there and seven are added, hence the length of 12 below. The expected literal
    // is split after \x1a because the hex escape would otherwise swallow the following a.
    append("scene.pov", "a\nb\r\nc\r");  // no text-mode translation of line ends
    // clang-format off
    EXPECT_EQ(get("scene.pov"), std::string("keep\x1a" "a\nb\r\nc\r", 12));
    // clang-format on
}

TEST_F(WindowsFiles, EveryHandleWritesAtTheCurrentEnd) {
    os::Directory directory;
    ASSERT_FALSE(os::openDirectory(dir_, directory));
    put("shared.pov", "0");
    os::NativeHandle first = os::noHandle;
    os::NativeHandle second = os::noHandle;
    ASSERT_FALSE(os::openForAppending(directory, "shared.pov", first));
    // The second open has to succeed while the first handle is still open; locking is a separate
    // call, shown in the next test.
    ASSERT_FALSE(os::openForAppending(directory, "shared.pov", second));
    std::size_t written = 0;
    for (const char* piece : {"1", "2", "3"}) {
        // The two handles take turns, one byte each. If each kept a position of its own, both
        // would start at offset 1, every digit would be overwritten by a dash, and the file would
        // end as "0---".
        ASSERT_FALSE(os::writeSome(first, piece, 1, written));
        ASSERT_FALSE(os::writeSome(second, "-", 1, written));
    }
    EXPECT_FALSE(os::closeFile(first));
    EXPECT_FALSE(os::closeFile(second));
    EXPECT_EQ(get("shared.pov"), "01-2-3-");
    os::closeDirectory(directory);
}

TEST_F(WindowsFiles, CreatedFileCanBeLockedAndCutBack) {
    os::Directory directory;
    ASSERT_FALSE(os::openDirectory(dir_, directory));
    os::NativeHandle file = os::noHandle;
    // Starts as true so that the check for false proves the call really sets it.
    bool exists = true;
    ASSERT_FALSE(os::createForAppending(directory, "half.pov", file, exists));
    EXPECT_FALSE(exists);
    ASSERT_FALSE(os::lockFile(file));
    std::size_t written = 0;
    ASSERT_FALSE(os::writeSome(file, "0123456789", 10, written));
    EXPECT_EQ(written, 10u);
    // Cutting ten bytes back to 4 leaves "0123", which both the reported length and the content
    // read after closing confirm.
    ASSERT_FALSE(os::truncateTo(file, 4));
    os::FileFacts facts;
    ASSERT_FALSE(os::fileFacts(file, facts));
    EXPECT_EQ(facts.length, 4);
    EXPECT_TRUE(facts.regular);
    EXPECT_NE(facts.index, 0u);
    EXPECT_FALSE(os::closeFile(file));
    EXPECT_EQ(get("half.pov"), "0123");

    ASSERT_FALSE(os::createForAppending(directory, "twice.pov", file, exists));
    EXPECT_FALSE(os::closeFile(file));
    // Creating a name that is already there has to fail, and exists tells the caller that this was
    // the reason.
    EXPECT_TRUE(os::createForAppending(directory, "twice.pov", file, exists));
    EXPECT_TRUE(exists);
    os::closeDirectory(directory);
}

// Another run's lock waits until this run closes the file; the file being read is never
// appended to, even under a second name.
TEST_F(WindowsFiles, AnAppendedFileIsLockedFromOpeningToClosing) {
    put("info.txt", "A\r\n");
    put("mandel.pov", "old\r\n");
    // A hard link gives one file two names with nothing in the spelling to connect them, so the
    // refusal below cannot come from comparing names.
    ASSERT_TRUE(::CreateHardLinkW((dir_ / L"second.pov").c_str(), (dir_ / L"info.txt").c_str(), nullptr));
    TextFiles files(dir_);
    files.openInput(FileNumber::info, "info.txt", Site::openInfoFile);
    EXPECT_EQ(refusal([&] { files.openAppend(FileNumber::scene, "second.pov", Site::openSceneFile); }),
              RunError::accessDenied);
    // The refused open must leave FileNumber::scene free, since the same number is used again
    // here.
    files.openAppend(FileNumber::scene, "mandel.pov", Site::openSceneFile);
    files.writeText(FileNumber::scene, "new\r\n", Site::sceneV2Line);
    // This second handle plays the part of another run. It shares reading, writing and deleting,
    // so opening it succeeds and only the lock can be refused.
    const HANDLE other = ::CreateFileW((dir_ / L"mandel.pov").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call would wait for a lock that this same thread
    // holds, and the test would hang. The zeroed OVERLAPPED starts the range at offset 0, and the
    // two MAXDWORD values stretch it over the largest possible length.
    EXPECT_FALSE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
    files.closeAllFiles(Site::closeSceneFiles);
    // Once the files are closed the same request is granted. CloseHandle then has to come before
    // get, because an exclusive lock keeps other handles from reading the file.
    EXPECT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
    ::CloseHandle(other);
    EXPECT_EQ(get("mandel.pov"), "old\r\nnew\r\n");
    EXPECT_EQ(get("info.txt"), "A\r\n");
}

// The guide is written with no input open: a tamrix.doc that is info.txt under another
// name is refused all the same, looked up without opening info.txt; without an info.txt
// the guide is written as usual.
TEST_F(WindowsFiles, TheGuideIsNeverWrittenIntoInfoTxt) {
    put("info.txt", "A\r\n");
    ASSERT_TRUE(::CreateHardLinkW((dir_ / L"tamrix.doc").c_str(), (dir_ / L"info.txt").c_str(), nullptr));
    {
        // The inner block destroys this TextFiles before the two names are removed and a new one
        // is set up.
        TextFiles files(dir_);
        EXPECT_EQ(refusal([&] { files.openAppend(FileNumber::documentation, "tamrix.doc", Site::openDocumentation); }),
                  RunError::accessDenied);
    }
    EXPECT_EQ(get("info.txt"), "A\r\n");
    // Both names have to go: removing one link leaves the file alive under the other, and the
    // second half needs a directory without info.txt.
    fs::remove(dir_ / "tamrix.doc");
    fs::remove(dir_ / "info.txt");
    TextFiles files(dir_);
    files.openAppend(FileNumber::documentation, "tamrix.doc", Site::openDocumentation);
    files.writeText(FileNumber::documentation, "guide", Site::documentationLine);
    files.closeAllFiles(Site::closeDocumentation);
    EXPECT_EQ(get("tamrix.doc"), "guide");
}

TEST_F(WindowsFiles, NamesWindowsWouldTakeOtherwiseAreRefused) {
    // Device names count in any letter case, with an extension, and even with a blank before the
    // dot. A colon would address a stream of another file, and Windows drops a dot or blank at the
    // end, so "dot." would silently become "dot".
    for (const char* name : {"CON", "con.pov", "Nul .pov", "PRN.txt", "AUX", "COM1", "lpt9.pov", "CONOUT$",
                             "a:b.pov", "a?b", "a*b", "a<b", "a>b", "a|b", "a\"b", "tab\tname", "dot.", "blank "}) {
        EXPECT_FALSE(os::nameAllowed(name)) << name;
    }
    // Near misses that have to stay usable: a longer word starting with CON, port numbers outside
    // 1 to 9, a port name without a number, and names with bytes above 127.
    for (const char* name : {"mandel.pov", "CONSOLE.pov", "COM10", "LPT0", "com.pov", ".pov", "a b.pov",
                             "h\xc3\xb6he.pov", "\x82t\x82.pov"}) {
        EXPECT_TRUE(os::nameAllowed(name)) << name;
    }
    // Cut to 255 characters, this name would end in a blank.
    EXPECT_FALSE(os::nameAllowed(std::string(254, 'a') + " b.pov"));

    EXPECT_EQ(refusal([&] { append("aux.pov", "x"); }), RunError::accessDenied);
    EXPECT_EQ(refusal([&] { append("mandel.pov:stream", "x"); }), RunError::accessDenied);
    // The refusals must come before anything is created. A name with a stream part could otherwise
    // leave an empty mandel.pov behind.
    EXPECT_TRUE(entries().empty());
}

TEST_F(WindowsFiles, FailuresMapOntoTheRunErrors) {
    fs::create_directory(dir_ / "folder");
    TextFiles files(dir_);
    EXPECT_EQ(refusal([&] { files.openInput(FileNumber::info, "info.txt", Site::openInfoFile); }),
              RunError::fileNotFound);
    EXPECT_EQ(refusal([&] { files.openInput(FileNumber::info, "folder", Site::openInfoFile); }),
              RunError::accessDenied);
    EXPECT_EQ(refusal([&] { files.openAppend(FileNumber::scene, "folder", Site::openSceneFile); }),
              RunError::accessDenied);
    // Setting up TextFiles on a missing directory does not throw; the failure comes with the first
    // open and is pathNotFound, unlike the fileNotFound for a missing file in an existing
    // directory.
    TextFiles nowhere(dir_ / "missing");
    EXPECT_EQ(refusal([&] { nowhere.openInput(FileNumber::info, "info.txt", Site::openInfoFile); }),
              RunError::pathNotFound);
    // None of the failed opens may leave a file behind.
    EXPECT_EQ(entries(), (std::set<std::wstring>{L"folder"}));
}

TEST_F(WindowsFiles, SystemCodesMapLikeTheirDosNumbers) {
    struct Case {
        DWORD code;
        RunError error;
    };
    // The mapping is not one to one: both disk-full codes give diskFull, and an invalid drive
    // counts as fileNotFound, not pathNotFound.
    for (const Case& c : std::vector<Case>{{ERROR_FILE_NOT_FOUND, RunError::fileNotFound},
                                           {ERROR_PATH_NOT_FOUND, RunError::pathNotFound},
                                           {ERROR_TOO_MANY_OPEN_FILES, RunError::tooManyFiles},
                                           {ERROR_ACCESS_DENIED, RunError::accessDenied},
                                           {ERROR_INVALID_DRIVE, RunError::fileNotFound},
                                           {ERROR_WRITE_PROTECT, RunError::writeProtected},
                                           {ERROR_NOT_READY, RunError::driveNotReady},
                                           {ERROR_CRC, RunError::dataError},
                                           {ERROR_GEN_FAILURE, RunError::deviceFailure},
                                           {ERROR_DISK_FULL, RunError::diskFull},
                                           {ERROR_HANDLE_DISK_FULL, RunError::diskFull},
                                           {ERROR_INVALID_FUNCTION, RunError::fileSystemFailure}}) {
        EXPECT_EQ(os::runErrorFromSystem(static_cast<int>(c.code)), c.error) << c.code;
    }
}

TEST_F(WindowsFiles, DeepWorkingDirectoryIsNoObstacle) {
    // Past the 260 characters of a classic Windows path.
    std::wstring deep = L"\\\\?\\" + fs::absolute(dir_).wstring();
    // Each level adds a backslash and 40 letters, so eight levels add 328 characters and pass the
    // 300 checked below whatever the length of dir_.
    for (int level = 0; level < 8; ++level) {
        deep += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
    }
    // The four prefix characters are taken off again, so the files layer gets an ordinary long
    // path and has to cope with its length by itself.
    const fs::path working(deep.substr(4));
    ASSERT_GT(working.native().size(), 300u);
    TextFiles files(working);
    files.openAppend(FileNumber::scene, "mandel.pov", Site::openSceneFile);
    files.writeText(FileNumber::scene, "deep", Site::sceneV2Line);
    files.closeAllFiles(Site::closeSceneFiles);
    // The upper-case name shows that finding a file regardless of letter case works at this depth
    // too.
    files.openInput(FileNumber::info, "MANDEL.POV", Site::openInfoFile);
    EXPECT_EQ(files.readLine(FileNumber::info, Site::readInfoLine), "deep");
    files.closeAllFiles(Site::closeSceneFiles);
    // The tree is removed here with the prefixed path, since TearDown ignores errors and could
    // leave such a deep tree behind.
    ASSERT_TRUE(::DeleteFileW((deep + L"\\mandel.pov").c_str()));
    for (int level = 0; level < 8; ++level) {
        // RemoveDirectoryW takes only empty directories, so the loop works from the innermost
        // outwards, cutting the last name off the path each time. After eight rounds the path is
        // dir_ again, which is left to TearDown.
        ASSERT_TRUE(::RemoveDirectoryW(deep.c_str())) << ::GetLastError();
        deep.erase(deep.rfind(L'\\'));
    }
}

}  // namespace
}  // namespace tamrix
