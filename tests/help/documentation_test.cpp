/*
 * Runs the guide writer on a fresh console and a scratch directory, then compares the screen and
 * the bytes of tamrix.doc with independently kept expectations. Every test goes through
 * runDocumentation, which turns a thrown RunFailure into a return value, so an empty optional
 * means success. The first test also checks the golden copy itself, since the append test builds
 * its expected bytes from it.
 */
#include "help/documentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scratch.h"
#include "help/expected_screens.h"

namespace tamrix {
namespace {

using testing::expectedDocumentation;
using testing::ScratchDir;

// Rows read back from the console have full width, so the expected text is filled with blanks to
// match; an empty text becomes a wholly blank row.
std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(Console::columns, ' ');
    return row;
}

// A doc run as the program makes it: the screen was cleared when the run began.
std::optional<RunFailure> runDocumentation(Console& console, const ScratchDir& dir) {
    TextFiles files(dir.path());
    console.clearScreen();
    try {
        writeDocumentation(console, files);
        // Closing stays inside the try so that a failure raised here is returned like one from the
        // writing. When the writing throws, this call is skipped.
        files.closeAllFiles(Site::closeDocumentation);
    } catch (const RunFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(DocumentationFile, OneCopyIsTheGuideWithItsWordInLine34) {
    const std::string copy = expectedDocumentation();
    // The fixed text is 1981 bytes; the word of line 34 comes on top.
    EXPECT_EQ(copy.size(), 1981u + testing::documentationWord.size());
    EXPECT_EQ(testing::countLineEnds(copy), 44);
    // The line ends on both sides make this match a whole line, so the word cannot pass with other
    // text before or after it.
    EXPECT_NE(copy.find("\r\n  the " + std::string(testing::documentationWord) + " of that program\r\n"), std::string::npos);

    ScratchDir dir;
    Console console;
    ASSERT_FALSE(runDocumentation(console, dir));
    EXPECT_EQ(dir.read("tamrix.doc"), copy);
    // The run must leave no other file behind in the directory.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"tamrix.doc"}));
}

TEST(DocumentationFile, ScreenShowsCreatingAndDone) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "file existed" : "no file yet");
        ScratchDir dir;
        if (existed) dir.write("tamrix.doc", "older\r\n");
        Console console;
        ASSERT_FALSE(runDocumentation(console, dir));
        for (int row = 1; row <= Console::rows; ++row) {
            const std::string_view expected = row == 3 ? "  Creating tamrix.doc...." : row == 5 ? "Done!"
                                                                                                : "";
            EXPECT_EQ(console.rowGlyphs(row), padded(expected)) << "row " << row;
        }
        // Column 3 holds the "C" of "Creating", as two blanks come before it.
        EXPECT_EQ(console.cell(3, 3).foreground, 14);
        EXPECT_EQ(console.cell(5, 1).foreground, 15);
        EXPECT_EQ(console.cursorRow(), 7);
        EXPECT_EQ(console.cursorColumn(), 1);
    }
}

TEST(DocumentationFile, AppendsBehindWhatTheFileHolds) {
    const std::string copy = expectedDocumentation();
    struct Case {
        const char* name;
        std::string before;
    };
    // Whatever is there stays byte for byte, an end-of-file mark and a missing line end too.
    const Case cases[] = {
        {"one earlier copy", copy},
        {"text without a line end", "notes"},
        {"an end-of-file mark", std::string("old\r\n\x1a", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("tamrix.doc", c.before);
        Console console;
        ASSERT_FALSE(runDocumentation(console, dir));
        // Nothing is put between old and new: "notes" is followed directly by the guide's first
        // byte.
        EXPECT_EQ(dir.read("tamrix.doc"), c.before + copy);
    }
}

TEST(DocumentationFile, RefusedOpenIsReportedAfterDone) {
    ScratchDir dir;
    // A directory of that name cannot be appended to, even by a superuser.
    std::filesystem::create_directory(dir / "tamrix.doc");
    Console console;
    const auto failure = runDocumentation(console, dir);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, RunError::accessDenied);
    EXPECT_EQ(failure->site, Site::openDocumentation);
    // "Done!" appears although the open was refused, so the screen does not tell success from
    // failure; only the returned failure does.
    EXPECT_EQ(console.rowGlyphs(5), padded("Done!"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "tamrix.doc"));
}

}  // namespace
}  // namespace tamrix
