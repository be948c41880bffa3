/*
 * Pins down how numbers are cut out of the numbered lines and appended to a ValueList.
 * extractValues scans columns 16 to 50 and stores one number at each blank or closing parenthesis.
 * The list carries its own counter, nextPosition, which starts at 1 and runs on from call to call;
 * positions 1 to 30 keep their values, and later numbers are only counted. The tests scan lines
 * into a fresh list and read it back with valueAt, directly or through storedValues.
 */
#include "info/value_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "info/conversion_fixture.h"

namespace tamrix {
namespace {

using testing::describe;
using testing::failureOf;

// Only travels along to a failure: the overflow test expects to get it back unchanged.
constexpr Site site = siteAt(Site::extractLine, 4);

// Columns 1 to 15 of a numbered line; the window starts right after them.
std::string lineWith(const std::string& window) { return "Field center  (" + window; }

// nextPosition is where the next number will go, so the loop stops before it; the cap at 30 leaves
// out numbers that were counted but not kept.
std::vector<float> storedValues(const ValueList& values) {
    std::vector<float> stored;
    for (int position = 1; position < values.nextPosition && position <= 30; ++position) {
        stored.push_back(valueAt(values, position));
    }
    return stored;
}

struct WindowCase {
    const char* name;
    std::string window;
    std::vector<float> values;
};

TEST(ExtractValues, StoresANumberAtEachTerminatorAsTheScanningRuleGives) {
    // A number's text begins with the previous terminator itself. A blank there is skipped, but in
    // "1.5)2.5 3.5)" the second text starts with the parenthesis and gives 0. The second of two
    // blanks reads ahead, and how far depends on where it stands: fifth in the window, in "1.5
    // 2.5", it gives 2.5; third, in "1  2.5", it gives only 2.
    const std::vector<WindowCase> cases = {
        {"three numbers and a parenthesis", "1.5 2.5 3.5)", {1.5f, 2.5f, 3.5f}},
        {"nothing after the last number", "1.5 2.5 3.5", {1.5f, 2.5f}},
        {"two blanks between numbers", "1.5  2.5 3.5)", {1.5f, 2.5f, 2.5f, 3.5f}},
        {"two blanks cut the next number short", "1  2.5 3)", {1.0f, 2.0f, 2.5f, 3.0f}},
        {"leading blank", " 1.5 2.5 3.5)", {0.0f, 1.5f, 2.5f, 3.5f}},
        {"opening parenthesis", "(1.5 2.5 3.5)", {0.0f, 2.5f, 3.5f}},
        {"two trailing blanks", "1.5 2.5 3.5)  ", {1.5f, 2.5f, 3.5f, 0.0f, 0.0f}},
        {"blank before the parenthesis", "1.5 2.5 3.5 )", {1.5f, 2.5f, 3.5f, 0.0f}},
        {"parenthesis between numbers", "1.5)2.5 3.5)", {1.5f, 0.0f, 3.5f}},
        {"decimal commas", "1,5 2,5 3,5)", {1.0f, 2.0f, 3.0f}},
        {"tab is no terminator", "1.5\t2.5 3.5)", {1.5f, 3.5f}},
        {"exponent form", "-1.5E+2 7 8)", {-150.0f, 7.0f, 8.0f}},
        {"decimal fractions", "0.1 0.2 0.3)", {0.1f, 0.2f, 0.3f}},
        {"empty window", "", {}},
        {"no terminator at all", "1.5", {}},
        {"control bytes are ordinary characters", std::string("1\0 2\x1b 3)", 8), {1.0f, 2.0f, 3.0f}},
        {"too small for a single", "1e-46 1e-45 -7e-46)", {0.0f, std::numeric_limits<float>::denorm_min(), -0.0f}},
        {"the largest single", "3.4028235e38 1 1)", {std::numeric_limits<float>::max(), 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueList values;
        extractValues(values, lineWith(c.window), site);
        EXPECT_EQ(storedValues(values), c.values);
        EXPECT_EQ(values.nextPosition, 1 + static_cast<int>(c.values.size()));
    }
}

// The table above compares with ==, which takes -0 and 0 as equal, so the sign needs a test of its
// own. -7e-46 is just under half the smallest single, about 1.4e-45, and rounds to zero.
TEST(ExtractValues, KeepsTheSignOfAZeroTooSmallForASingle) {
    ValueList values;
    extractValues(values, lineWith("-7e-46 1)"), site);
    EXPECT_TRUE(std::signbit(valueAt(values, 1)));
    EXPECT_EQ(valueAt(values, 1), 0.0f);
}

TEST(ExtractValues, ScansOnlyColumns16To50) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<float> values;
    };
    const std::string fill35(35, 'x');
    // The window holds 35 characters: "1 2 3)" with 29 fill characters takes up all of it, and so
    // does "7 " with 33 nines. What follows lies beyond column 50.
    const std::vector<Case> cases = {
        {"line shorter than 16 characters", "Field 1 2 3)", {}},
        {"numbers in columns 1 to 15 are not seen", "1 2 3 4 5 6 7 8", {}},
        // Column 50 is the last one scanned: the blank in column 51 is not seen.
        {"terminators after column 50 are not seen", lineWith("1 2 3)" + std::string(29, 'x') + " 4 5)"), {1.0f, 2.0f, 3.0f}},
        {"a number cut off at column 50 is not stored", lineWith("7 " + std::string(33, '9') + " 1)"), {7.0f}},
        {"a window full of characters but no terminator", lineWith(fill35), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueList values;
        extractValues(values, c.line, site);
        EXPECT_EQ(storedValues(values), c.values);
    }
}

TEST(ExtractValues, TwoTerminatorsInARowReadTheNumberAfterThemCutAtColumn50) {
    // Columns 47 and 48 are blanks; 12345 starts in column 49, so the window holds "12".
    ValueList values;
    // The first blank gives 0, as the text before it starts with an x; the second blank reads
    // ahead to the digits.
    extractValues(values, lineWith(std::string(31, 'x') + "  12345)"), site);
    const std::vector<float> expected = {0.0f, 12.0f};
    EXPECT_EQ(storedValues(values), expected);
}

TEST(ExtractValues, TheCounterRunsOnAcrossLinesAndIsNeverReset) {
    ValueList values;
    extractValues(values, lineWith("1.5 2.5 3.5)"), siteAt(Site::extractLine, 4));
    EXPECT_EQ(values.nextPosition, 4);
    extractValues(values, lineWith("4 5 6 7)"), siteAt(Site::extractLine, 11));
    EXPECT_EQ(values.nextPosition, 8);
    extractValues(values, lineWith("8 9 10)"), siteAt(Site::extractLine, 12));
    EXPECT_EQ(values.nextPosition, 11);
    extractValues(values, "short", siteAt(Site::extractLine, 13));
    EXPECT_EQ(values.nextPosition, 11);
    const std::vector<float> expected = {1.5f, 2.5f, 3.5f, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(storedValues(values), expected);
}

TEST(ExtractValues, ThirtyFiveTerminatorsStoreThirtyFiveZeros) {
    ValueList values;
    extractValues(values, lineWith(std::string(35, ' ') + "1 2 3)"), site);
    EXPECT_EQ(values.nextPosition, 36);
    // Position 0 is included because numbering starts at 1, so nothing is stored there.
    for (int position = 0; position <= 30; ++position) EXPECT_EQ(valueAt(values, position), 0.0f) << position;
}

TEST(ExtractValues, NumbersPastPosition30AreDroppedAndTheCounterGoesOn) {
    ValueList values;
    extractValues(values, lineWith("1 2 3)"), site);
    for (int line = 0; line < 4; ++line) extractValues(values, lineWith(std::string(35, ')')), site);
    // Every parenthesis counts as a number: 4 + 140 = 144. The 7, 8 and 9 below then fall on
    // positions 144 to 146 and show only in the counter.
    EXPECT_EQ(values.nextPosition, 4 + 4 * 35);
    extractValues(values, lineWith("7 8 9)"), site);
    EXPECT_EQ(values.nextPosition, 7 + 4 * 35);
    EXPECT_EQ(valueAt(values, 1), 1.0f);
    EXPECT_EQ(valueAt(values, 2), 2.0f);
    EXPECT_EQ(valueAt(values, 3), 3.0f);
    for (int position = 4; position <= 30; ++position) EXPECT_EQ(valueAt(values, position), 0.0f) << position;
}

TEST(ExtractValues, ANumberTooLargeForASingleEndsTheScanWhereItStands) {
    struct Case {
        const char* name;
        std::string window;
        std::vector<float> before;
    };
    // 3.4028235e38 in the first table still rounds to the largest single; 3.4028236e38 lies past
    // the midpoint to the next step and overflows.
    const std::vector<Case> cases = {
        {"first number", "1e39 2 3)", {}},
        {"second number", "1 3.4028236e38 3)", {1.0f}},
        {"negative", "1 2 -1e306)", {1.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueList values;
        const RunFailure failure = failureOf([&] { extractValues(values, lineWith(c.window), site); });
        EXPECT_EQ(describe(failure), describe({RunError::overflow, site}));
        EXPECT_EQ(storedValues(values), c.before);
        // The number that fails is neither counted nor stored: its position still reads 0, while
        // those before it keep their values.
        EXPECT_EQ(valueAt(values, static_cast<int>(c.before.size()) + 1), 0.0f);
    }
}

TEST(ValueAt, GivesZeroWhereNothingHasBeenStored) {
    ValueList values;
    // Positions 1 to 12 are the ones the geometry steps read, so a missing value there counts as
    // 0.
    for (int position = 0; position <= 12; ++position) EXPECT_EQ(valueAt(values, position), 0.0f);
    extractValues(values, lineWith("5)"), site);
    EXPECT_EQ(valueAt(values, 0), 0.0f);
    EXPECT_EQ(valueAt(values, 1), 5.0f);
    EXPECT_EQ(valueAt(values, 2), 0.0f);
}

}  // namespace
}  // namespace tamrix
