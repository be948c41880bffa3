/*
 * Runs scripted steps against the console screen and compares glyphs, cursor, colours, row extents
 * and renderer events with expected values. A case holds a name, a list of steps and the outcome;
 * the steps are stored functions, run in order on a Console made for that case alone, so nothing
 * carries over from one case to the next. Start positions are themselves reached by showing blanks
 * and line ends, so a break in those upsets many cases at once. Rows and columns count from 1.
 * Text goes to rows 1 to 24, scrolling moves rows 2 to 24, and row 25 changes only when the screen
 * is cleared.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tamrix {
namespace {

// Given to calls that should succeed. The refusal tests pass a different site to the failing call,
// so the site they find in the failure cannot have come from the setup.
constexpr Site site = Site::infoColour;

using Step = std::function<void(Console&)>;

// The text is moved into the step because the step runs later, when the argument is gone. Each
// text() becomes one showText call, and that matters: line fit is judged on the length of a single
// call, so two texts in a row need not act like their joined form.
Step text(std::string t) {
    return [t = std::move(t)](Console& c) { c.showText(t); };
}
Step lineEnd(int times = 1) {
    return [times](Console& c) {
        for (int i = 0; i < times; ++i) c.showLineEnd();
    };
}
// A cleared screen with the cursor at (row, column), reached by line ends and blanks.
Step at(int row, int column) {
    // Copies row and column, since the step outlives this call. The clear puts the cursor at row
    // 1, column 1, and the moves below count from there.
    return [=](Console& c) {
        c.clearScreen();
        // Reaching a row takes one line end fewer than its number: row 24 needs 23, so even the
        // last text row is reached without a scroll.
        for (int r = 1; r < row; ++r) c.showLineEnd();
        // Column 1 gives an empty text and column 80 gives 79 blanks ending in column 79, so this
        // never wraps or leaves a move waiting. The blanks are really written and count in the
        // row's extent.
        c.showText(std::string(static_cast<std::size_t>(column - 1), ' '));
    };
}
// Rows 1..count labelled "Ln" (n the row), the cursor left at the end of the last label.
Step labelledRows(int count) {
    // The line end comes before each label but the first, not after each one. With 24 rows there
    // are then 23 line ends and no scroll, and the cursor stands at column 4, just after "L24".
    return [=](Console& c) {
        c.clearScreen();
        for (int r = 1; r <= count; ++r) {
            if (r > 1) c.showLineEnd();
            c.showText("L" + std::to_string(r));
        }
    };
}

// The rows of labelledRows(24) after `scrolls` scrolls, then `extra` rows below them.
std::vector<std::pair<int, std::string>> labelsScrolled(int scrolls, std::vector<std::pair<int, std::string>> extra = {}) {
    // Row 1 is fixed because scrolling leaves it alone. After 2 scrolls row 2 shows L4 and row 22
    // shows L24, and the loop ends there; rows 23 and 24 count as blank unless `extra` names them.
    std::vector<std::pair<int, std::string>> rows = {{1, "L1"}};
    for (int r = 2; r + scrolls <= 24; ++r) rows.emplace_back(r, "L" + std::to_string(r + scrolls));
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

// `n` must not be negative: the cast would turn it into a huge size and the string constructor
// would throw.
std::string repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// A row's glyphs without its trailing blanks.
std::string rowText(const Console& console, int row) {
    std::string text = console.rowGlyphs(row);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased. Only blanks are trimmed; a byte 0 at the end stays.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
// Puts the first character of `s` in the given column: column 9 means 8 blanks before it.
std::string blanksThen(int column, const std::string& s) { return repeat(' ', column - 1) + s; }

struct ScreenCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::pair<int, std::string>> rows;  // every row not named is blank
    int cursorRow;
    int cursorColumn;
    // True when the cursor rests on column 80 of row 24 with its move to the next row still to
    // come. The default makes every case that does not mention it check that no move is waiting.
    bool heldBack = false;
};

// Looks at the whole screen, row 25 included, so a stray glyph in a row the case does not name is
// a failure too. Trailing blanks are trimmed, so blanks written and cells left untouched look the
// same here; the extent tests tell them apart.
void expectScreen(const Console& console, const ScreenCase& c) {
    for (int row = 1; row <= Console::rows; ++row) {
        std::string expected;
        for (const auto& [r, t] : c.rows) {
            // There is no break, so if a row is named twice the later text counts.
            if (r == row) expected = t;
        }
        EXPECT_EQ(rowText(console, row), expected) << c.name << ": row " << row;
    }
    EXPECT_EQ(console.cursorRow(), c.cursorRow) << c.name;
    EXPECT_EQ(console.cursorColumn(), c.cursorColumn) << c.name;
    EXPECT_EQ(console.moveHeldBack(), c.heldBack) << c.name;
}

// The checks are EXPECTs, so one failing case does not stop the others; the case name in the
// message tells them apart.
void runCases(const std::vector<ScreenCase>& cases) {
    for (const auto& c : cases) {
        Console console;
        for (const auto& step : c.steps) step(console);
        expectScreen(console, c);
    }
}

// A text moves to the next row first when it would end past column 80 from where it stands but is
// at most 80 long. Ten characters at column 71 end in 71 + 10 - 1 = 80 and stay; at column 72 they
// would end in 81 and move. A text of 81 fits no row, so it wraps from where it is. The length
// counts bytes, not cells: a tab and a letter at column 80 are 2 long, end in 81 and move.
TEST(ConsoleText, LineFitMovesShortTextsThatWouldRunPastColumn80) {
    runCases({
        // clang-format off
        {"60 characters at column 30 start on the next row",
         {at(3, 30), text(repeat('a', 60))}, {{4, repeat('a', 60)}}, 4, 61},
        {"100 characters at column 30 simply wrap",
         {at(3, 30), text(repeat('b', 100))}, {{3, blanksThen(30, repeat('b', 51))}, {4, repeat('b', 49)}}, 4, 50},
        {"a text that ends in column 80 stays and moves the cursor on at once",
         {at(2, 71), text(repeat('c', 10))}, {{2, blanksThen(71, repeat('c', 10))}}, 3, 1},
        {"one character more moves it",
         {at(2, 72), text(repeat('d', 10))}, {{3, repeat('d', 10)}}, 3, 11},
        {"80 characters not at column 1 move, fill the row and wrap",
         {at(2, 2), text(repeat('e', 80))}, {{3, repeat('e', 80)}}, 4, 1},
        {"81 characters do not move",
         {at(2, 2), text(repeat('f', 81))}, {{2, blanksThen(2, repeat('f', 79))}, {3, "ff"}}, 3, 3},
        {"a text ending in column 80 then a line end leaves an empty row",
         {at(2, 71), text(repeat('g', 10)), lineEnd()}, {{2, blanksThen(71, repeat('g', 10))}}, 4, 1},
        {"an empty text at column 80 does nothing",
         {at(2, 80), text("")}, {}, 2, 80},
        {"one character fits in column 80",
         {at(2, 80), text("h")}, {{2, blanksThen(80, "h")}}, 3, 1},
        {"control characters count in the length: a tab and a letter at column 80 move first",
         {at(2, 80), text("\tx")}, {{3, blanksThen(9, "x")}}, 3, 10},
        {"so does a line end inside the text",
         {at(2, 77), text("ab\ncd")}, {{3, "ab"}, {4, "cd"}}, 4, 3},
        {"the move of the line-fit rule scrolls on row 24",
         {labelledRows(24), text(repeat('i', 79))}, labelsScrolled(1, {{24, repeat('i', 79)}}), 24, 80},
        // clang-format on
    });
}

// Column 80 of row 24 is special because moving on from it scrolls. When a text's last character
// lands there the move waits, and later output or a line end makes it once. Cursor controls, home
// and clears drop it instead, without a scroll.
TEST(ConsoleText, Row24HoldsBackTheMoveAfterTheLastCharacterInColumn80) {
    const std::string z = repeat('z', 10);
    // This text of 10 from column 71 ends exactly in column 80. Whether it is then found in row
    // 24, 23 or 22 tells how many scrolls took place: none, one or two.
    const std::string rowZ = blanksThen(71, z);
    // While a move waits, line fit must not act from column 80. If it did, "qr" would move once
    // for the fit and once for the waiting move, scrolling twice. The cursor-up case shows the
    // same: its text is 2 long, yet the "u" lands in column 80 of row 23. "Last" means the last
    // byte of the call, so a bell after the 80th character makes the move happen at once.
    runCases({
        // clang-format off
        {"the last character in column 80 of row 24 leaves the cursor there",
         {at(24, 71), text(z)}, {{24, rowZ}}, 24, 80, true},
        {"a line end then only completes the move",
         {at(24, 71), text(z), lineEnd()}, {{23, rowZ}}, 24, 1},
        {"two line ends scroll twice",
         {at(24, 71), text(z), lineEnd(2)}, {{22, rowZ}}, 24, 1},
        {"the next character completes it and is shown on the new row 24",
         {at(24, 71), text(z), text("q")}, {{23, rowZ}, {24, "q"}}, 24, 2},
        {"a longer next text scrolls once, not twice",
         {at(24, 71), text(z), text("qr")}, {{23, rowZ}, {24, "qr"}}, 24, 3},
        {"a text of 80 next fills the new row and holds again",
         {at(24, 71), text(z), text(repeat('w', 80))}, {{23, rowZ}, {24, repeat('w', 80)}}, 24, 80, true},
        {"an empty text leaves the move waiting",
         {at(24, 71), text(z), text("")}, {{24, rowZ}}, 24, 80, true},
        {"a character in column 80 that is not the last moves at once",
         {at(24, 1), text(repeat('y', 81))}, {{23, repeat('y', 80)}, {24, "y"}}, 24, 2},
        {"on row 23 the move is never held back",
         {at(23, 71), text(z)}, {{23, rowZ}}, 24, 1},
        {"a long wrapping text ending in column 80 of row 24 holds",
         {at(23, 71), text(repeat('x', 90))}, {{23, blanksThen(71, repeat('x', 10))}, {24, repeat('x', 80)}}, 24, 80, true},
        {"a bell shows nothing, so the move still waits",
         {at(24, 71), text(z), text("\a")}, {{24, rowZ}}, 24, 80, true},
        {"a bell after the character in column 80 makes it not the last",
         {at(24, 1), text(repeat('z', 80) + "\a")}, {{23, repeat('z', 80)}}, 24, 1},
        {"a tab completes the move, then fills to column 9",
         {at(24, 71), text(z), text("\tt")}, {{23, rowZ}, {24, blanksThen(9, "t")}}, 24, 10},
        {"a tab whose last blank lands in column 80 holds as well",
         {at(24, 75), text("ab\t")}, {{24, blanksThen(75, "ab")}}, 24, 80, true},
        {"a line feed in the text completes the move only",
         {at(24, 71), text(z), text("\nk")}, {{23, rowZ}, {24, "k"}}, 24, 2},
        {"VT drops the waiting move without scrolling",
         {at(24, 71), text(z), text("\v")}, {{24, rowZ}}, 1, 1},
        {"cursor left drops it too",
         {at(24, 71), text(z), text("\x1d")}, {{24, rowZ}}, 24, 79},
        {"cursor up drops it too",
         {at(24, 71), text(z), text("\x1e" "u")}, {{23, blanksThen(80, "u")}, {24, rowZ}}, 24, 1},
        {"FF clears it with the screen",
         {at(24, 71), text(z), text("\f")}, {}, 1, 1},
        {"a clear screen drops it",
         {at(24, 71), text(z), [](Console& c) { c.clearScreen(); }}, {}, 1, 1},
        // clang-format on
    });
}

// Each scroll drops row 2 and leaves row 24 blank. In the wrap case the line end scrolls once,
// then 85 characters fill row 24, scroll again and leave 5 on the new row. Thirty scrolls are more
// than the 23 it takes to push L2 to L24 off the screen, so only L1 is left.
TEST(ConsoleText, ScrollingMovesRows2To24UpAndKeepsRow1) {
    runCases({
        // clang-format off
        {"a line end on row 24", {labelledRows(24), lineEnd()}, labelsScrolled(1), 24, 1},
        {"two scrolls and text between",
         {labelledRows(24), lineEnd(), text("next"), lineEnd()}, labelsScrolled(2, {{23, "next"}}), 24, 1},
        {"a wrap on row 24",
         {labelledRows(24), lineEnd(), text(repeat('v', 85))},
         labelsScrolled(2, {{23, repeat('v', 80)}, {24, "vvvvv"}}), 24, 6},
        {"many scrolls", {labelledRows(24), lineEnd(30), text("end")}, {{1, "L1"}, {24, "end"}}, 24, 4},
        // clang-format on
    });
}

// A tab writes 8 - (column - 1) % 8 blanks: one from column 8, eight from column 9, one from
// column 80. They are written like other characters, so they replace what was there, and filling
// column 80 moves the cursor to the next row.
TEST(ConsoleText, TabsFillWithBlanksToTheNextColumnOf8kPlus1) {
    runCases({
        // clang-format off
        {"from column 1", {at(2, 1), text("\tx")}, {{2, blanksThen(9, "x")}}, 2, 10},
        {"from column 8", {at(2, 8), text("\tx")}, {{2, blanksThen(9, "x")}}, 2, 10},
        {"from column 9 a whole stop", {at(2, 9), text("\tx")}, {{2, blanksThen(17, "x")}}, 2, 18},
        {"after text", {at(2, 1), text("abc\tdefghijk\tl")}, {{2, "abc     defghijk        l"}}, 2, 26},
        {"from column 73 to the end of the row", {at(2, 1), text(repeat('m', 72) + "\tn")}, {{2, repeat('m', 72)}, {3, "n"}}, 3, 2},
        {"from column 80 one blank", {at(2, 1), text(repeat('o', 79) + "\tp")}, {{2, repeat('o', 79)}, {3, "p"}}, 3, 2},
        {"the blanks overwrite what was there",
         {at(2, 1), text("abcdefghij"), text("\v\x1f\t")}, {{2, "        ij"}}, 2, 9},
        // clang-format on
    });
}

// A control character alone is 1 long, so line fit leaves it at column 80; with an X after it the
// text is 2 long and moves first, which is why the two cursor-right cases at column 80 differ. The
// literals are split before a "b" because it would otherwise be read as a digit of the hex escape.
// The last case gives its length, 11, because its text starts with a byte 0 that would end a plain
// C string.
TEST(ConsoleText, ControlCharactersActAsTheirTableSays) {
    runCases({
        // clang-format off
        {"LF is a line end", {at(1, 1), text("ab\ncd")}, {{1, "ab"}, {2, "cd"}}, 2, 3},
        {"CR is a line end", {at(1, 1), text("ab\rcd")}, {{1, "ab"}, {2, "cd"}}, 2, 3},
        {"CR LF is two line ends", {at(1, 1), text("ab\r\ncd")}, {{1, "ab"}, {3, "cd"}}, 3, 3},
        {"VT goes home", {at(3, 5), text("abc\vX")}, {{1, "X"}, {3, blanksThen(5, "abc")}}, 1, 2},
        {"FF clears the screen", {at(3, 5), text("abc\fX")}, {{1, "X"}}, 1, 2},
        {"cursor right skips a cell", {at(1, 1), text("a\x1c" "b")}, {{1, "a b"}}, 1, 4},
        {"cursor left goes back", {at(1, 1), text("ab\x1dX")}, {{1, "aX"}}, 1, 3},
        {"cursor up", {at(3, 1), text("ab\x1eX")}, {{2, "  X"}, {3, "ab"}}, 2, 4},
        {"cursor down", {at(1, 1), text("ab\x1fX")}, {{1, "ab"}, {2, "  X"}}, 2, 4},
        {"right from column 80 goes to column 1 of the next row",
         {at(2, 80), text("\x1c"), text("X")}, {{3, "X"}}, 3, 2},
        {"in one text the line-fit move comes first",
         {at(2, 80), text("\x1c" "X")}, {{3, " X"}}, 3, 3},
        {"right from column 80 of row 24 stays", {at(24, 80), text("\x1c")}, {}, 24, 80},
        {"left from column 1 goes to column 80 of the row above",
         {at(3, 1), text("\x1dX")}, {{2, blanksThen(80, "X")}}, 3, 1},
        {"left from row 1, column 1 stays", {at(1, 1), text("\x1d")}, {}, 1, 1},
        {"up from row 1 stays", {at(1, 7), text("\x1e")}, {}, 1, 7},
        {"down from row 24 stays and does not scroll",
         {labelledRows(24), text("\x1f")},
         labelsScrolled(0), 24, 4},
        {"a bell shows nothing", {at(1, 1), text("a\ab")}, {{1, "ab"}}, 1, 3},
        {"every other byte is a glyph",
         {at(1, 1), text(std::string("\0\x1b[31m\x7f\xff\x08\x1a\x1b", 11))},
         {{1, std::string("\0\x1b[31m\x7f\xff\x08\x1a\x1b", 11)}}, 1, 12},
        // clang-format on
    });
}

TEST(ConsoleText, ClearScreenBlanksEveryRowAndHomesTheCursor) {
    runCases({
        {"after text on several rows", {labelledRows(24), text("abc"), [](Console& c) { c.clearScreen(); }}, {}, 1, 1},
    });
}

// The foreground gives its colour as the number modulo 16 and blinks from 16 up; the background is
// taken modulo 8. So 25 is colour 9 blinking, and background 9 is 1. The fields of Colour stand in
// the order foreground, blink, background.
TEST(ConsoleColour, ForegroundBlinkAndBackgroundComeFromTheNumbers) {
    struct ColourCase {
        int foreground, background;
        Colour expected;
    };
    const ColourCase cases[] = {
        // clang-format off
        {0, 0, {0, false, 0}},   {7, 0, {7, false, 0}},   {15, 0, {15, false, 0}},
        {16, 0, {0, true, 0}},   {25, 0, {9, true, 0}},   {29, 0, {13, true, 0}},
        {31, 7, {15, true, 7}},  {14, 8, {14, false, 0}}, {12, 9, {12, false, 1}},
        {7, 15, {7, false, 7}},
        // clang-format on
    };
    for (const auto& c : cases) {
        Console console;
        console.setColour(c.foreground, c.background, site);
        EXPECT_EQ(console.colour(), c.expected) << c.foreground << " on " << c.background;
        console.showText("A");
        // Reads the cell back as well, since the current colour could be right while the glyph is
        // painted in another.
        const Cell& shown = console.cell(1, 1);
        EXPECT_EQ((Colour{shown.foreground, shown.blink, shown.background}), c.expected);
    }
}

// The foreground runs from 0 to 31 and the background from 0 to 15; the pairs go one past each
// end, with the other number valid.
TEST(ConsoleColour, OutOfRangeNumbersAreRefusedWith5AndChangeNothing) {
    const std::pair<int, int> cases[] = {{32, 0}, {7, 16}, {-1, 0}, {0, -1}, {1000, 0}};
    for (const auto& [foreground, background] : cases) {
        Console console;
        // A colour unlike the default and unlike the refused pairs, so that a half-made change
        // shows: with 7 on 16, a foreground set before the background was checked would leave 7
        // here instead of 12.
        console.setColour(12, 1, site);
        try {
            console.setColour(foreground, background, Site::usageColour);
            // Reached only if nothing was thrown. Without it a call that wrongly succeeds would
            // skip the handler and its checks unnoticed.
            ADD_FAILURE() << foreground << " on " << background << " was not refused";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.error, RunError::invalidOperation);
            EXPECT_EQ(failure.site, Site::usageColour);
        }
        EXPECT_EQ(console.colour(), (Colour{12, false, 1}));
    }
}

// Changing the colour must not repaint what is already shown. Three colours are used in turn, for
// the clear, for "ab", and for the tab, the "c" and the scroll, and the cells must still tell
// which was current when they were filled.
TEST(ConsoleColour, EachOperationPaintsInTheColourCurrentAtItsTime) {
    Console console;
    console.setColour(4, 1, site);
    console.clearScreen();  // all 25 rows in red on blue
    console.setColour(14, 0, site);
    console.showText("ab");
    console.setColour(25, 3, site);
    // The cursor is at column 3, so the tab fills columns 3 to 8 and the "c" goes to column 9.
    console.showText("\tc");
    // From row 1, 23 line ends reach row 24 and the last one scrolls.
    for (int i = 0; i < 24; ++i) console.showLineEnd();  // scrolls once: row 24 in 25 on 3

    // The last of these is 25 on 3 after splitting: colour 9 with blink.
    const Colour redOnBlue{4, false, 1}, yellow{14, false, 0}, blinking{9, true, 3};
    auto colourOf = [&](int row, int column) {
        const Cell& c = console.cell(row, column);
        return Colour{c.foreground, c.blink, c.background};
    };
    EXPECT_EQ(colourOf(1, 1), yellow);  // row 1 is not scrolled
    EXPECT_EQ(colourOf(1, 2), yellow);
    EXPECT_EQ(colourOf(1, 3), blinking);  // the tab's blanks
    EXPECT_EQ(colourOf(1, 8), blinking);
    EXPECT_EQ(colourOf(1, 9), blinking);    // c
    EXPECT_EQ(colourOf(1, 10), redOnBlue);  // untouched since the clear
    // This was row 24 before the scroll, so it brings the colour of the clear up with it.
    EXPECT_EQ(colourOf(23, 1), redOnBlue);
    EXPECT_EQ(colourOf(24, 1), blinking);  // filled by the scroll
    EXPECT_EQ(colourOf(24, 80), blinking);
    EXPECT_EQ(colourOf(25, 1), redOnBlue);  // row 25 is only ever cleared
    EXPECT_EQ(colourOf(25, 80), redOnBlue);

    // A form feed inside a text clears in the current colour just as clearScreen does, row 25
    // included.
    console.showText("\f");
    for (int row = 1; row <= Console::rows; ++row) EXPECT_EQ(colourOf(row, 40), blinking) << row;
}

// The number's text is " 640 ", with a blank on each side. After 77 characters the cursor is at
// column 78, and the 5 characters would end in 82, so they move to row 2. The digits alone would
// have ended in column 80 and stayed, so this shows that the blanks count.
TEST(ConsoleNumber, ShowsTheNumberTextUnderTheLineFitRule) {
    Console console;
    console.showText(repeat('n', 77));
    console.showNumber(Extended::fromInt64(640), site);
    EXPECT_EQ(rowText(console, 2), " 640");
    // Checked on the untrimmed row, because rowText would drop the trailing blank.
    EXPECT_EQ(console.rowGlyphs(2).substr(0, 5), " 640 ");
    EXPECT_EQ(console.cursorColumn(), 6);
}

// Infinity has no text to show, so the call throws and the failure carries the site it was given.
TEST(ConsoleNumber, ANumberWithoutTextIsRefusedWith6) {
    Console console;
    try {
        console.showNumber(Extended::infinity(), Site::versionLine);
        ADD_FAILURE() << "infinity was shown";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.error, RunError::overflow);
        EXPECT_EQ(failure.site, Site::versionLine);
    }
}

// The report makes one line end first, wherever the cursor is, even at column 1. That is why a
// finished line is followed by an empty row: after "abc" and a line end the cursor is on row 2,
// and the report goes to row 3. A text ending in column 80 of row 12 has already moved on to row
// 13, so its report is on row 14. On row 24 a waiting move is that line end, and there is a single
// scroll.
TEST(ConsoleFailureReport, StandsOnTheNextRowIn7On0WithoutALineEnd) {
    const std::string report = "Error 53  at pgm-ctr: 227 ";
    // The number of the site is what the report prints at its end, so the cast fixes the 227 in
    // the expected text.
    const Site at227 = static_cast<Site>(227);
    const std::string z = repeat('z', 10);
    struct ReportCase {
        std::string name;
        std::vector<Step> steps;
        std::vector<std::pair<int, std::string>> rows;
        int reportRow;
    };
    const ReportCase cases[] = {
        // clang-format off
        {"after a line end there is one empty row", {text("abc"), lineEnd()}, {{1, "abc"}}, 3},
        {"in the middle of a row", {text("abc")}, {{1, "abc"}}, 2},
        {"at column 1 of a fresh screen", {}, {}, 2},
        {"on row 24 it scrolls", {labelledRows(24)}, {}, 24},
        {"with a move held back only that move is made",
         {at(24, 71), text(z)}, {{23, blanksThen(71, z)}}, 24},
        {"right after a text that ended in column 80 of row 12",
         {at(12, 71), text(z)}, {{12, blanksThen(71, z)}}, 14},
        // clang-format on
    };
    for (const auto& c : cases) {
        Console console;
        console.clearScreen();
        // Blinking and on another background, so 7 on 0 after the report can only have been set by
        // the report itself.
        console.setColour(30, 5, site);
        for (const auto& step : c.steps) step(console);
        console.showFailureReport(RunError::fileNotFound, at227);
        // The report is 26 characters long; the 27th must be blank, and the cursor must rest on
        // it.
        EXPECT_EQ(console.rowGlyphs(c.reportRow).substr(0, 27), report + " ") << c.name;
        EXPECT_EQ(console.cursorRow(), c.reportRow) << c.name;
        EXPECT_EQ(console.cursorColumn(), 27) << c.name;
        EXPECT_EQ(console.colour(), (Colour{7, false, 0})) << c.name;
        for (int column = 1; column <= 26; ++column) {
            const Cell& cell = console.cell(c.reportRow, column);
            EXPECT_EQ((Colour{cell.foreground, cell.blink, cell.background}), (Colour{7, false, 0})) << c.name;
        }
        // Only the named rows are compared here, unlike in expectScreen.
        for (const auto& [row, expected] : c.rows) EXPECT_EQ(rowText(console, row), expected) << c.name;
    }
}

// Tells which rows the cursor left and how often the bell rang, in order.
class EventLog : public Renderer {
public:
    std::vector<std::string> events;
    // Reads the row during the call, before later output can overwrite or scroll it, so each entry
    // keeps the text as it stood when the cursor left.
    void rowLeft(const Console& console, int row, Leaving how) override {
        events.push_back((how == Leaving::lineEnd ? "left " : "moved from ") + std::to_string(row) + " " +
                         rowText(console, row));
    }
    // Row 1 stands for the whole screen in both clear events: it should still show its text here
    // and be blank in screenCleared.
    void aboutToClear(const Console& console) override { events.push_back("clearing " + rowText(console, 1)); }
    void screenCleared(const Console& console) override { events.push_back("cleared " + rowText(console, 1)); }
    void beep(const Console&) override { events.push_back("beep"); }
};

// Wraps and line-fit moves are told as line ends, cursor controls and home as plain moves, and a
// move within the same row is not told at all. In the cursor case, right, left and home on row 1
// add no entry, and "c" then overwrites the "a", which makes the row "cb".
TEST(ConsoleRenderer, IsToldOfRowsLeftBeforeTheCursorMovesOn) {
    struct EventCase {
        std::string name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    const EventCase cases[] = {
        {"line ends", {text("ab"), lineEnd(), text("c\nd")}, {"left 1 ab", "left 2 c"}},
        {"a wrap", {text(repeat('w', 82))}, {"left 1 " + repeat('w', 80)}},
        {"the line-fit move", {text(repeat('w', 50)), text(repeat('x', 50))}, {"left 1 " + repeat('w', 50)}},
        {"a scroll leaves row 24 with what it held",
         {labelledRows(24), lineEnd()},
         [] {
             // The 23 line ends between the labels are recorded too, so the full list runs from
             // row 1 to row 24; the last entry must show L24, not the row as the scroll left it.
             std::vector<std::string> e;
             for (int r = 1; r <= 24; ++r) e.push_back("left " + std::to_string(r) + " L" + std::to_string(r));
             return e;
         }()},
        {"cursor controls and home that go to another row",
         {text("ab\x1f\x1e\x1c\x1d\vc"), lineEnd(), text("d\x1d\x1d\x1f\v")},
         {"moved from 1 ab", "moved from 2 ", "left 1 cb", "moved from 2 d", "moved from 1 cb", "moved from 2 d"}},
        {"a form feed clears: told before, with the cells as they stood, and after", {text("ab\f")}, {"clearing ab", "cleared "}},
        {"bells", {text("\a\a")}, {"beep", "beep"}},
    };
    for (const auto& c : cases) {
        EventLog log;
        // The log is declared before the console that points to it, so it is destroyed after it.
        Console console(&log);
        for (const auto& step : c.steps) step(console);
        // labelledRows clears first: drop that from the record.
        std::vector<std::string> events = log.events;
        // Matches only a clear of an empty first row at the very start. The form-feed case begins
        // with "clearing ab" and so keeps both its events.
        if (events.size() >= 2 && events[0] == "clearing " && events[1] == "cleared ") events.erase(events.begin(), events.begin() + 2);
        EXPECT_EQ(events, c.events) << c.name;
    }
}

// Past a row's extent every cell is one blank, the one the row was last filled with.
void expectExtentsHold(const Console& console, const std::string& name) {
    // ASSERT leaves only this function, so a caller that should stop as well has to ask
    // HasFatalFailure itself. With an extent of 80 there is no cell to check.
    for (int row = 1; row <= Console::rows; ++row) {
        const int extent = console.rowExtent(row);
        ASSERT_GE(extent, 0) << name << ": row " << row;
        ASSERT_LE(extent, Console::columns) << name << ": row " << row;
        for (int column = extent + 1; column <= Console::columns; ++column) {
            const Cell& cell = console.cell(row, column);
            ASSERT_EQ(cell.glyph, ' ') << name << ": row " << row << ", column " << column << ", extent " << extent;
            // Whenever this loop runs, column 80 lies past the extent, so it serves as the sample
            // of the row's fill, colour included.
            ASSERT_EQ(cell, console.cell(row, Console::columns)) << name << ": row " << row << ", column " << column;
        }
    }
}

// The extent is the furthest column written since the row was last filled. A shorter text over a
// longer one does not reduce it; blanks, tabs and a byte 0 count as written. A cursor move alone
// does not count, but text after it does: "ab", three moves right and a "z" give 6. A clear or a
// scroll starts a row again at 0.
TEST(ConsoleExtent, PastItEveryCellIsTheBlankTheRowWasFilledWith) {
    struct ExtentCase {
        std::string name;
        std::vector<Step> steps;
        std::vector<std::pair<int, int>> extents;  // (row, extent); every row not named is 0
    };
    const auto colour = [](int foreground, int background) -> Step {
        return [=](Console& c) { c.setColour(foreground, background, site); };
    };
    const std::vector<ExtentCase> cases = {
        // clang-format off
        {"the start", {}, {}},
        {"a text", {text("abc")}, {{1, 3}}},
        {"a text then a shorter one over it", {text("abcdef\r"), text("\vxy")}, {{1, 6}}},
        {"blanks written count", {at(3, 5)}, {{3, 4}}},
        {"a byte 0 counts", {text(std::string("a\0", 2))}, {{1, 2}}},
        {"a tab", {text("ab\t")}, {{1, 8}}},
        {"a cursor move then text further on", {text("ab\x1c\x1c\x1cz")}, {{1, 6}}},
        {"a wrap", {text(repeat('w', 85))}, {{1, 80}, {2, 5}}},
        {"the last column of row 24, held back", {at(24, 80), text("z")}, {{24, 80}}},
        {"a clear", {text("abc\ndef"), [](Console& c) { c.clearScreen(); }}, {}},
        {"a form feed", {text("abc\f")}, {}},
        {"a clear in colour", {text("abc"), colour(1, 3), [](Console& c) { c.clearScreen(); }}, {}},
        {"a scroll moves the extents with the rows",
         {labelledRows(24), text(repeat('x', 40)), lineEnd()},
         [] {
             // After one scroll row r shows L(r + 1): rows 2 to 8 hold L3 to L9, two characters,
             // and rows 9 to 22 hold L10 to L23, three. Row 23 has L24 and the 40 characters after
             // it, 43 in all.
             std::vector<std::pair<int, int>> extents = {{1, 2}};
             for (int r = 2; r <= 8; ++r) extents.emplace_back(r, 2);
             for (int r = 9; r <= 22; ++r) extents.emplace_back(r, 3);
             extents.emplace_back(23, 43);
             return extents;
         }()},
        {"a scroll in colour fills row 24 afresh",
         {labelledRows(24), colour(14, 1), text(repeat('y', 30)), lineEnd(), text("q")},
         [] {
             std::vector<std::pair<int, int>> extents = {{1, 2}};
             for (int r = 2; r <= 8; ++r) extents.emplace_back(r, 2);
             for (int r = 9; r <= 22; ++r) extents.emplace_back(r, 3);
             extents.emplace_back(23, 33);
             // The new row 24 starts from 0 and then takes only the "q".
             extents.emplace_back(24, 1);
             return extents;
         }()},
        // clang-format on
    };
    for (const auto& c : cases) {
        Console console;
        for (const auto& step : c.steps) step(console);
        // First that the extent is true to the cells, then that it is the exact number: an extent
        // of 80 everywhere would pass the first check alone.
        expectExtentsHold(console, c.name);
        for (int row = 1; row <= Console::rows; ++row) {
            int expected = 0;
            for (const auto& [r, e] : c.extents) {
                if (r == row) expected = e;
            }
            EXPECT_EQ(console.rowExtent(row), expected) << c.name << ": row " << row;
        }
    }
}

TEST(ConsoleExtent, HoldsThroughEveryKindOfStepInALongMixedRun) {
    // Texts of every byte (controls among them), colours, line ends and clears, chosen by a
    // fixed sequence so that a failure repeats.
    Console console;
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence of states is the
        // same on each run.
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps, so they are shifted
        // away before the remainder is taken.
        return (state >> 8) % bound;
    };
    for (int step = 0; step < 3000; ++step) {
        // Of 20 kinds, 14 show text, 3 end the line, 2 set the colour and 1 may clear.
        const std::uint32_t kind = next(20);
        if (kind < 14) {
            // From 0 to 89 long, so there are empty texts, texts that line fit can move and texts
            // too long for it.
            std::string t(next(90), ' ');
            // About one character in four is any of the 256 byte values, the rest are small
            // letters, so controls turn up without crowding out the text.
            for (char& ch : t) ch = static_cast<char>(next(4) == 0 ? next(256) : 'a' + next(26));
            console.showText(t);
        } else if (kind < 17) {
            console.showLineEnd();
        } else if (kind < 19) {
            // Both bounds keep to the accepted ranges, so setColour does not throw here.
            console.setColour(static_cast<int>(next(32)), static_cast<int>(next(16)), site);
        } else if (next(8) == 0) {
            // About one step in 160, which leaves the screen time to fill and scroll between these
            // clears.
            console.clearScreen();
        }
        expectExtentsHold(console, "step " + std::to_string(step));
        // Stops at the first bad step, whose number is in the message; otherwise the same damage
        // could be reported again for each later step.
        if (HasFatalFailure()) return;
    }
}

// Tries one past the ends, 0 and 26 for rows and 81 for columns. The last cell, row 25, column 80,
// must still be readable although text never reaches that row.
TEST(ConsoleCell, OutsideTheScreenIsAnError) {
    Console console;
    EXPECT_THROW(console.cell(0, 1), std::out_of_range);
    EXPECT_THROW(console.cell(26, 1), std::out_of_range);
    EXPECT_THROW(console.cell(1, 81), std::out_of_range);
    EXPECT_NO_THROW(console.cell(25, 80));
    EXPECT_THROW(console.rowExtent(0), std::out_of_range);
    EXPECT_THROW(console.rowExtent(26), std::out_of_range);
}

}  // namespace
}  // namespace tamrix
