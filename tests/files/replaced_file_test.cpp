// The file written whole or not at all, on a real folder: what stands in it at each step.
#include "files/replaced_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace tamrix {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

class ReplacedFileTest : public ::testing::Test {
protected:
    fs::path target() const { return dir / "out.txt"; }
    // Every entry but those a case made itself.
    std::set<std::string> others() const {
        std::set<std::string> names = dir.entries();
        names.erase("out.txt");
        names.erase("elsewhere.txt");
        return names;
    }
    ScratchDir dir;
};

TEST_F(ReplacedFileTest, TheTargetGetsTheWholeFileAtTheCommitAndNothingElseStays) {
    for (const bool finishedFirst : {false, true}) {
        SCOPED_TRACE(finishedFirst ? "finished, then committed" : "committed from the descriptor");
        fs::remove(target());
        ReplacedFile file(target());
        file.write("first ");
        file.write(std::string(100000, 'x'));
        if (finishedFirst) file.finishWriting();
        EXPECT_FALSE(fs::exists(target()));
        file.commit(false);
        EXPECT_EQ(dir.read("out.txt"), "first " + std::string(100000, 'x'));
        EXPECT_EQ(others(), std::set<std::string>{});
    }
}

#ifdef __linux__
// Linux makes the file without a name until it is whole, so that not even a kill -9 in the
// middle of the writing leaves it behind.
TEST_F(ReplacedFileTest, WhileWrittenTheFileHasNoNameOnLinux) {
    ReplacedFile file(target());
    file.write("bytes");
    EXPECT_EQ(others(), std::set<std::string>{});
    file.commit(false);
    EXPECT_EQ(dir.read("out.txt"), "bytes");
}
#endif

// A name the writing leaves in the folder is hidden and plainly a temporary.
TEST_F(ReplacedFileTest, ATemporaryNameHasALeadingDot) {
    ReplacedFile file(target());
    file.write("bytes");
    file.finishWriting();
    const std::set<std::string> names = others();
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    EXPECT_EQ(name.rfind(".out.txt.", 0), 0u) << name;
    EXPECT_EQ(dir.read(name), "bytes");
}

TEST_F(ReplacedFileTest, AFileNotCommittedLeavesTheTargetAsItWasAndNoTemporary) {
    for (const bool finished : {false, true}) {
        dir.write("out.txt", "mine");
        {
            ReplacedFile file(target());
            file.write("theirs");
            if (finished) file.finishWriting();
        }
        EXPECT_EQ(dir.read("out.txt"), "mine");
        EXPECT_EQ(others(), std::set<std::string>{}) << finished;
    }
}

struct TakenName {
    const char* label;
    std::function<void(const ScratchDir&)> make;
};

void PrintTo(const TakenName& name, std::ostream* out) { *out << name.label; }

class TakenNameTable : public ReplacedFileTest, public ::testing::WithParamInterface<TakenName> {};

// Without replace, any entry of the name is refused, a link that leads nowhere too; the
// commit itself refuses, so a name taken after the writing began is refused as well.
TEST_P(TakenNameTable, IsRefusedWithoutReplaceAndLeftAlone) {
    for (const bool finished : {false, true}) {
        ReplacedFile file(target());
        file.write("new");
        if (finished) file.finishWriting();
        GetParam().make(dir);
        const fs::file_type type = fs::symlink_status(target()).type();
        EXPECT_THROW(file.commit(false), ReplacedFileExists);
        EXPECT_EQ(fs::symlink_status(target()).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_EQ(dir.read("out.txt"), "old");
        }
        fs::remove(target());
    }
}

// Links need a right on Windows that a user seldom has.
const std::vector<TakenName> takenNames = {
    {"a_file", [](const ScratchDir& d) { d.write("out.txt", "old"); }},
#ifndef _WIN32
    {"a_dangling_link", [](const ScratchDir& d) { fs::create_symlink("nowhere.txt", d / "out.txt"); }},
    {"a_link_to_a_file", [](const ScratchDir& d) {
         d.write("elsewhere.txt", "old");
         fs::create_symlink("elsewhere.txt", d / "out.txt");
     }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Names, TakenNameTable, ::testing::ValuesIn(takenNames),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
TEST_F(ReplacedFileTest, ReplaceTakesTheLinksPlaceAndNeverWritesWhereItLeads) {
    dir.write("elsewhere.txt", "keep me");
    fs::create_symlink("elsewhere.txt", target());
    ReplacedFile file(target());
    file.write("new");
    file.commit(true);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target())));
    EXPECT_EQ(dir.read("out.txt"), "new");
    EXPECT_EQ(dir.read("elsewhere.txt"), "keep me");
    EXPECT_EQ(others(), std::set<std::string>{});
}

#endif

// A rename would put a plain file where a folder or a FIFO was (as root, a device).
TEST_F(ReplacedFileTest, ReplaceRefusesWhatIsNotAFile) {
#ifdef _WIN32
    for (const bool fifo : {false}) {
#else
    for (const bool fifo : {false, true}) {
#endif
        if (fifo) {
#ifndef _WIN32
            ASSERT_EQ(mkfifo(target().c_str(), 0600), 0);
#endif
        } else {
            fs::create_directory(target());
        }
        {
            ReplacedFile file(target());
            file.write("new");
            try {
                file.commit(true);
                ADD_FAILURE() << "committed over " << (fifo ? "a FIFO" : "a folder");
            } catch (const ReplacedFileFailure& failure) {
                EXPECT_NE(std::string(failure.what()).find("is not a regular file"), std::string::npos) << failure.what();
            }
        }
        EXPECT_EQ(fs::symlink_status(target()).type(), fifo ? fs::file_type::fifo : fs::file_type::directory);
        EXPECT_EQ(others(), std::set<std::string>{});
        fs::remove(target());
    }
}

TEST_F(ReplacedFileTest, AFailureNamesTheFileAndTheReason) {
    try {
        ReplacedFile file(dir / "missing" / "out.txt");
        ADD_FAILURE() << "made a file in a folder that does not exist";
    } catch (const ReplacedFileFailure& failure) {
        const std::string shown = "cannot write " + (dir / "missing" / "out.txt").generic_string() + ": ";
#ifdef _WIN32
        EXPECT_EQ(std::string(failure.what()).rfind(shown, 0), 0u) << failure.what();  // the reason in the system's language
#else
        EXPECT_EQ(std::string(failure.what()), shown + "No such file or directory");
#endif
    }
}

}  // namespace
}  // namespace tamrix
