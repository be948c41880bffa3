#include "help/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "help/expected_screens.h"

namespace tamrix {
namespace {

using testing::usageRows;

std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(Console::columns, ' ');
    return row;
}

// The five lines in yellow on black at their rows, every other cell a blank.
void expectUsageScreen(const Console& console) {
    for (int row = 1; row <= Console::rows; ++row) {
        std::string_view expected;
        for (const auto& [at, text] : usageRows) {
            if (at == row) expected = text;
        }
        EXPECT_EQ(console.rowGlyphs(row), padded(expected)) << "row " << row;
        for (int column = 1; column <= static_cast<int>(expected.size()); ++column) {
            const Cell& cell = console.cell(row, column);
            EXPECT_EQ(cell.foreground, 14) << "row " << row << " column " << column;
            EXPECT_EQ(cell.background, 0);
            EXPECT_FALSE(cell.blink);
        }
    }
}

TEST(UsageScreen, ShowsTheFourCommandWordsOnTheirRowsInYellow) {
    Console console;
    showUsage(console);
    expectUsageScreen(console);
    EXPECT_EQ(console.cursorRow(), 13);
    EXPECT_EQ(console.cursorColumn(), 1);
    // Bright white stays in force after the run.
    EXPECT_EQ(console.colour(), (Colour{15, false, 0}));
}

TEST(UsageScreen, ClearsWhateverWasOnTheScreenBefore) {
    Console console;
    console.setColour(29, 4, Site::usageColour);
    for (int i = 0; i < 30; ++i) {
        console.showText(std::string(79, static_cast<char>('A' + i % 26)));
        console.showLineEnd();
    }
    showUsage(console);
    expectUsageScreen(console);
    // The blank rows were cleared in the colour current at the clear, not the one set after.
    EXPECT_EQ(console.cell(1, 1).background, 4);
    EXPECT_EQ(console.cell(25, 80).background, 4);
}

}  // namespace
}  // namespace tamrix
