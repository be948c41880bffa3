/*
 * Checks what the renderers send when a Console drives them, both to a terminal and as a plain
 * transcript. Writes keeps each write as a separate string, so a test can compare the exact bytes
 * and also how they are divided into writes. A renderer is built on that sink and a Console on the
 * renderer; output then leaves at a present, a bell or the finish, and in a long transcript also
 * in between. A seeded random test plays the VT bytes into a VtTerminal and compares it with the
 * Console cell by cell. The last tests check the glyph text of the 256 byte values.
 */
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "help/usage.h"
#include "support/vt_terminal.h"

namespace tamrix {
namespace {

constexpr Site site = Site::infoColour;
const std::string esc = "\x1b";

std::string repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// Every write a renderer makes, one string each.
struct Writes {
    std::vector<std::string> chunks;
    OutputSink sink() {
        // Holds a pointer to this object, so a Writes must stay in place and outlive its renderer;
        // the tests declare it first for that reason. The bytes are copied, so the record does not
        // depend on the renderer's buffer.
        return [this](std::string_view bytes) { chunks.emplace_back(bytes); };
    }
    // For tests in which the division into writes does not matter.
    std::string all() const {
        std::string joined;
        for (const auto& c : chunks) joined += c;
        return joined;
    }
};

// What the VT renderer writes for a cleared screen of blanks in 7 on 0 with `firstRow`
// on row 1, up to and including the last cell.
std::string clearedScreenWith(const std::string& firstRow, int rows = 25, int columns = 80) {
    // The colour is set once and holds for all the rows. firstRow may have at most `columns`
    // bytes, each one cell wide, or the padding count goes negative.
    std::string s = esc + "[0m" + esc + "[H" + esc + "[2J" + esc + "[37;40m" + firstRow +
                    repeat(' ', columns - static_cast<int>(firstRow.size()));
    // Each row gets a cursor position of its own, so drawing does not rely on the terminal
    // wrapping at column 80.
    for (int row = 2; row <= rows; ++row) s += esc + "[" + std::to_string(row) + ";1H" + repeat(' ', columns);
    return s;
}

// Nothing here presents or beeps, so the whole run waits for finish. Drawing ends on row 25, and
// the cursor then has to be sent back to the model's place, row 2, column 1.
TEST(VtRenderer, DrawsTheWholeRunInOneWriteAndLeavesTheCursorWithTheModel) {
    Writes writes;
    auto renderer = makeVtRenderer(writes.sink(), {25, 80});
    Console console(renderer.get());
    console.clearScreen();
    console.showText("Hi");
    console.showLineEnd();
    console.finish();
    ASSERT_EQ(writes.chunks.size(), 1u);
    EXPECT_EQ(writes.chunks[0], clearedScreenWith("Hi") + esc + "[0m" + esc + "[2;1H");
}

// The four writes come from the first bell, the first present, the second bell and the finish. As
// each one ends with a reset, the next must set its colour again even though the model's colour is
// unchanged: 91;40 is sent for c, for e and for d.
TEST(VtRenderer, EachPresentOrBeepSendsTheChangesInOneWriteThatEndsWithTheTerminalsOwnAttributes) {
    Writes writes;
    auto renderer = makeVtRenderer(writes.sink(), {25, 80});
    Console console(renderer.get());
    console.clearScreen();
    console.showText("ab\a");
    console.setColour(12, 0, site);
    console.showText("c");
    console.present();
    console.present();  // nothing changed: nothing written
    console.showText("e");
    // Stays in the buffer until the bell on the next line, which sends both in one write.
    console.showText("\a");
    console.setColour(12, 0, site);
    console.showText("\vd");
    console.finish();
    ASSERT_EQ(writes.chunks.size(), 4u);
    EXPECT_EQ(writes.chunks[0], clearedScreenWith("ab") + "\a" + esc + "[0m" + esc + "[1;3H");
    EXPECT_EQ(writes.chunks[1], esc + "[91;40mc" + esc + "[0m");  // the cursor stands where c left it
    EXPECT_EQ(writes.chunks[2], esc + "[91;40me\a" + esc + "[0m");
    // At the end the cursor is not at the start of a row: the prompt gets the row below.
    EXPECT_EQ(writes.chunks[3], esc + "[1;1H" + esc + "[91;40md" + esc + "[0m" + esc + "[2;1H");
}

// The PC numbers count blue as 1, green as 2 and red as 4, while ANSI has red as 1 and blue as 4.
// So 1 becomes 34, 4 becomes 31, 3 becomes 36 and 6 becomes 33. Foregrounds 8 to 15 use the 90s,
// blink adds a 5 in front, and background 12 acts as 4, which gives 41.
TEST(VtRenderer, MapsThePcPaletteByNameOntoTheAnsiColours) {
    struct PaletteCase {
        int foreground, background;
        std::string sgr;  // from the terminal's own attributes
    };
    const PaletteCase cases[] = {
        // clang-format off
        {0, 0, "30;40"},  {1, 0, "34;40"},  {2, 0, "32;40"},  {3, 0, "36;40"},  {4, 0, "31;40"},
        {5, 0, "35;40"},  {6, 0, "33;40"},  {8, 0, "90;40"},  {9, 0, "94;40"},  {10, 0, "92;40"},
        {11, 0, "96;40"}, {12, 0, "91;40"}, {13, 0, "95;40"}, {14, 0, "93;40"}, {15, 0, "97;40"},
        {7, 1, "37;44"},  {7, 2, "37;42"},  {7, 3, "37;46"},  {7, 4, "37;41"},  {7, 5, "37;45"},
        {7, 6, "37;43"},  {7, 7, "37;47"},  {7, 12, "37;41"}, {25, 0, "5;94;40"}, {29, 6, "5;95;43"},
        {23, 0, "5;37;40"},
        // clang-format on
    };
    for (const auto& c : cases) {
        Writes writes;
        auto renderer = makeVtRenderer(writes.sink(), {25, 80});
        Console console(renderer.get());
        console.clearScreen();
        // Sends the cleared screen as the first write, so the second holds just the X and its
        // colour.
        console.present();
        console.setColour(c.foreground, c.background, site);
        console.showText("X");
        console.showLineEnd();
        console.finish();
        ASSERT_EQ(writes.chunks.size(), 2u);
        EXPECT_EQ(writes.chunks[1], esc + "[" + c.sgr + "mX" + esc + "[0m" + esc + "[2;1H")
            << c.foreground << " on " << c.background;
    }
}

// The bytes are those the Console treats as glyphs. Each must arrive as the UTF-8 text of its code
// page 437 character: \x82 as e with an acute accent, \xdb as a full block. Byte 0 looks like the
// blank already in the cell but is written all the same.
TEST(VtRenderer, ShowsEveryByteAsItsGlyphSoNoneReachesTheTerminalRaw) {
    struct GlyphCase {
        std::string text;
        std::string shown;
    };
    const GlyphCase cases[] = {
        {"\x1b[31m", "\xe2\x86\x90[31m"},  // ESC is an arrow, never an escape sequence
        {std::string(1, '\0'), " "},
        {"\x01\x02\x7f", "\xe2\x98\xba\xe2\x98\xbb\xe2\x8c\x82"},
        {"\x82\xe1\xdb\xff", "\xc3\xa9\xc3\x9f\xe2\x96\x88\xc2\xa0"},
        {"\x08\x1a\x1b\x9b", "\xe2\x97\x98\xe2\x86\x92\xe2\x86\x90\xc2\xa2"},
    };
    for (const auto& c : cases) {
        Writes writes;
        auto renderer = makeVtRenderer(writes.sink(), {25, 80});
        Console console(renderer.get());
        console.clearScreen();
        // Also leaves the terminal's cursor at row 1, column 1, so the second write starts with a
        // colour and no cursor position.
        console.present();
        console.showText(c.text);
        console.finish();
        ASSERT_EQ(writes.chunks.size(), 2u);
        EXPECT_EQ(writes.chunks[1], esc + "[37;40m" + c.shown + esc + "[0m" + esc + "[2;1H") << c.text;
    }
}

TEST(VtRenderer, AtTheEndTheShellsPromptGetsARowOfItsOwn) {
    // Where the cursor is left by the last write, for a model cursor on row `row` after
    // `text` (row 24 by line ends and a text of 80: the move held back).
    struct EndCase {
        std::string name;
        terminal_io::Size size;
        int row;
        std::string text;
        std::string tail;
    };
    // 80 characters: on row 24 they fill column 80 and leave the move held back.
    const std::string z = repeat(' ', 70) + repeat('z', 10);
    // A cursor past column 1 sends the prompt to the row below; on a terminal of 24 rows there is
    // none, so a line feed on the last row scrolls one up. With a held-back move on 80 columns,
    // the cell at row 24, column 80 is drawn last: the terminal then waits to wrap, and the next
    // character it gets starts a new row. On 132 columns column 80 is not the edge and no wrap is
    // waiting, so the cursor is placed like after any other text.
    const EndCase cases[] = {
        {"at the start of a row it stays", {25, 80}, 5, "", esc + "[0m" + esc + "[5;1H"},
        {"a report: the row below", {25, 80}, 5, "Error", esc + "[0m" + esc + "[6;1H"},
        {"on row 24 of 25: row 25", {25, 80}, 24, "Error", esc + "[0m" + esc + "[25;1H"},
        {"on row 24 of 24: a scroll", {24, 80}, 24, "Error", esc + "[0m" + esc + "[24;1H\r\n"},
        {"a tall terminal", {50, 80}, 24, "Error", esc + "[0m" + esc + "[25;1H"},
        {"a move held back: the terminal waits to wrap", {25, 80}, 24, z, esc + "[24;80Hz" + esc + "[0m"},
        {"a move held back on 24 rows", {24, 80}, 24, z, esc + "[24;80Hz" + esc + "[0m"},
        {"a move held back on a wide terminal: row 25", {40, 132}, 24, z, " " + esc + "[0m" + esc + "[25;1H"},
        {"a move held back on a wide terminal of 24 rows", {24, 132}, 24, z, "z" + esc + "[0m" + esc + "[24;1H\r\n"},
    };
    for (const auto& c : cases) {
        Writes writes;
        auto renderer = makeVtRenderer(writes.sink(), c.size);
        Console console(renderer.get());
        console.clearScreen();
        for (int i = 1; i < c.row; ++i) console.showLineEnd();
        console.showText(c.text);
        console.finish();
        ASSERT_EQ(writes.chunks.size(), 1u);
        // Without this the subtraction below would wrap round for a write shorter than the tail.
        ASSERT_GE(writes.chunks[0].size(), c.tail.size());
        EXPECT_EQ(writes.chunks[0].substr(writes.chunks[0].size() - c.tail.size()), c.tail) << c.name;
    }
}

// The screen is drawn in place from 24 rows and 80 columns up; 23 by 80 and 25 by 79 just miss
// that. A size with a zero in it also gets the drawn screen. Below the limit rows go out as lines,
// in order, when they are left.
TEST(TerminalRenderer, OnATerminalWithoutRoomForTheScreenEveryRowIsALineInColour) {
    const auto run = [](Console& console) {
        console.clearScreen();
        console.setColour(15, 0, site);
        console.showText(" 2");
        console.showLineEnd();
        console.present();
        console.setColour(14, 0, site);
        // 100 characters from column 1 make a row of 80 and one of 20. The first line end after
        // them leaves the row of 20, the second an empty row, which goes out as a bare line break.
        console.showText(repeat('y', 100));  // wraps: two rows
        console.showLineEnd();
        console.showLineEnd();
        console.setColour(25, 3, site);
        console.showText("b ");
        // The row with "b " has not been left yet, so this write holds the earlier rows and the
        // bell, and "b " follows in the last one.
        console.showText("\a");
        console.showFailureReport(RunError::fileNotFound, static_cast<Site>(227));
        console.finish();
    };
    // One write at each present, beep and the finish; the row the cursor stands on waits
    // until it is left.
    const std::vector<std::string> lines = {
        esc + "[0;97;40m 2" + esc + "[0m\r\n",
        esc + "[93;40m" + repeat('y', 80) + esc + "[0m\r\n" + esc + "[93;40m" + repeat('y', 20) + esc + "[0m\r\n" +
            "\r\n\a",
        // A blank on a background shows; the report's line ends too, so the prompt has its own.
        esc + "[5;94;46mb " + esc + "[0m\r\n" + esc + "[37;40mError 53  at pgm-ctr: 227" + esc + "[0m\r\n",
    };
    for (const terminal_io::Size size : {terminal_io::Size{20, 80}, {25, 60}, {15, 100}, {10, 40}, {23, 80}, {25, 79}}) {
        Writes writes;
        auto renderer = makeTerminalRenderer(writes.sink(), size);
        Console console(renderer.get());
        run(console);
        EXPECT_EQ(writes.chunks, lines) << size.rows << " by " << size.columns;
    }
    for (const terminal_io::Size size : {terminal_io::Size{24, 80}, {25, 80}, {40, 132}, {0, 0}, {0, 80}, {30, 0}}) {
        Writes writes;
        auto renderer = makeTerminalRenderer(writes.sink(), size);
        Console console(renderer.get());
        run(console);
        ASSERT_FALSE(writes.chunks.empty());
        // The 11 bytes are the reset (4), the home (3) and the erase (4).
        EXPECT_EQ(writes.chunks[0].substr(0, 11), esc + "[0m" + esc + "[H" + esc + "[2J")
            << "the screen on " << size.rows << " by " << size.columns;
    }
}

using testing::glyphText;
using testing::VtTerminal;

// Compares the glyph and pen of every cell, and first that the terminal met nothing it counts as a
// fault. It stops after 5 mismatches, because one misplaced row could otherwise report hundreds of
// cells.
void expectTerminalShowsModel(const VtTerminal& terminal, const Console& console, const std::string& context) {
    EXPECT_EQ(terminal.faults(), std::vector<std::string>{}) << context;
    int mismatches = 0;
    for (int row = 1; row <= 25 && mismatches < 5; ++row) {
        for (int column = 1; column <= 80 && mismatches < 5; ++column) {
            const Cell& cell = console.cell(row, column);
            const testing::TerminalCell expected{std::string(glyphText(cell.glyph)),
                                                 testing::penOf(cell.foreground, cell.blink, cell.background)};
            const testing::TerminalCell& shown = terminal.cell(row, column);
            if (!(shown == expected)) {
                ++mismatches;
                ADD_FAILURE() << context << ": row " << row << " column " << column << " shows '" << shown.glyph
                              << "' in " << shown.pen.foreground << "/" << shown.pen.background;
            }
        }
    }
}

// The model the renderers are held to behaves as a terminal: a glyph in the last column
// waits to wrap, a line feed or a wrap on the last row scrolls the top row into the
// history, and a wrapped line reads back as one.
TEST(VtTerminalModel, WrapsAndScrollsAsATerminalDoes) {
    // Two rows of four columns, so a wrap and a scroll need just a few characters.
    VtTerminal terminal(2, 4);
    terminal.play("abcd");
    EXPECT_TRUE(terminal.waitingToWrap());
    EXPECT_EQ(terminal.column(), 4);
    // The e wraps to row 2 and the line feed scrolls "abcd" out. Then f is written on row 2, and
    // the next line feed scrolls e out, which leaves f on row 1 and the cursor at row 2, column 1.
    terminal.play("e\r\n" + esc + "[94;41mf" + esc + "[0m\r\n\a");
    EXPECT_EQ(terminal.faults(), std::vector<std::string>{});
    EXPECT_EQ(terminal.bells(), 1);
    ASSERT_EQ(terminal.history().size(), 2u);  // "abcd", then "e"
    EXPECT_EQ(terminal.cell(1, 1).glyph, "f");
    EXPECT_EQ(terminal.cell(1, 1).pen, (testing::Pen{testing::ansi::bright + testing::ansi::blue, testing::ansi::red, false}));
    EXPECT_EQ(std::make_pair(terminal.row(), terminal.column()), std::make_pair(2, 1));
    const auto lines = terminal.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 5u);  // abcd and e: one line, wrapped
    EXPECT_EQ(lines[1].size(), 1u);
    terminal.play(esc + "[3;1H" + esc + "[1J\x01");
    EXPECT_EQ(terminal.faults().size(), 3u) << "a move off the terminal, a partial erase, a raw control byte";
}

TEST(VtRenderer, TheTerminalShowsTheModelAfterEveryWrite) {
    // Texts made of letters, blanks, line ends, tabs, cursor controls, bells, clears and
    // high bytes, in changing colours, from a fixed seed.
    const std::string alphabet = std::string("abcXYZ   \t\n\r\x1c\x1d\x1e\x1f\v\a\x1b\x00\xb0\xdb\xff", 24);
    // The texts follow from the order of the draws, so one more call of random() anywhere below
    // changes everything after it.
    std::mt19937 random(1234);
    for (int round = 0; round < 16; ++round) {
        Writes writes;
        auto renderer = makeVtRenderer(writes.sink(), {25, 80});
        Console console(renderer.get());
        VtTerminal terminal(25, 80);
        console.clearScreen();
        // Index of the first write not yet played, so each write reaches the terminal once and in
        // order.
        std::size_t seen = 0;
        for (int step = 0; step < 40; ++step) {
            if (random() % 7 == 0) console.setColour(static_cast<int>(random() % 32), static_cast<int>(random() % 16), site);
            std::string text;
            // Lengths from 0 to 119 fall on both sides of 80, so both the line-fit move and plain
            // wrapping occur.
            const auto length = random() % 120;
            for (std::size_t i = 0; i < length; ++i) {
                char ch = alphabet[random() % alphabet.size()];
                if (ch == '\f' && random() % 4 != 0) ch = 'f';
                text += ch;
            }
            if (random() % 50 == 0) text += '\f';
            console.showText(text);
            if (random() % 3 == 0) console.showLineEnd();
            if (random() % 4 == 0) {
                const auto before = writes.chunks.size();
                if (random() % 2 == 0) {
                    console.showText("\a");
                    // A bell has to go out even when no cell changed, so it makes exactly one
                    // write; a present with nothing new makes none.
                    ASSERT_EQ(writes.chunks.size(), before + 1) << "a bell is one write";
                } else {
                    console.present();
                    ASSERT_LE(writes.chunks.size(), before + 1) << "a present is one write at most";
                }
                while (seen < writes.chunks.size()) {
                    terminal.play(writes.chunks[seen++]);
                    // Should the process end here, the terminal is as the shell expects it.
                    EXPECT_EQ(terminal.pen(), testing::Pen{}) << "attributes left set after a write";
                }
                expectTerminalShowsModel(terminal, console, "round " + std::to_string(round) + " step " + std::to_string(step));
                // With a move held back the cells are still compared, but not the cursor's
                // position.
                if (!console.moveHeldBack()) {
                    EXPECT_EQ(std::make_pair(terminal.row(), terminal.column()),
                              std::make_pair(console.cursorRow(), console.cursorColumn()));
                }
            }
        }
        console.finish();
        while (seen < writes.chunks.size()) terminal.play(writes.chunks[seen++]);
        expectTerminalShowsModel(terminal, console, "round " + std::to_string(round) + " at the end");
        EXPECT_EQ(terminal.pen(), testing::Pen{});
        if (!console.moveHeldBack()) {
            // At the start of the model's row, or of the row below it.
            const bool atStart = console.cursorColumn() == 1;
            // The model's cursor goes no lower than row 24 and this terminal has 25 rows, so the
            // row below exists and finish does not scroll.
            EXPECT_EQ(terminal.row(), console.cursorRow() + (atStart ? 0 : 1));
            EXPECT_EQ(terminal.column(), 1);
        }
    }
}

// The transcript holds text and line breaks alone, whatever colours the usage screen sets.
TEST(PlainRenderer, TheUsageScreenIsItsLinesBetweenEmptyOnes) {
    Writes writes;
    auto renderer = makePlainRenderer(writes.sink());
    Console console(renderer.get());
    console.clearScreen();
    showUsage(console);
    console.finish();
    EXPECT_EQ(writes.all(),
              "\n\n\n\n"
              " I only know four commandline parameters:\n"
              "\n"
              " [1]       :to create the scene file compatible with POVRAY v1.0 ,\n"
              " [2]       :to create the scene file compatible with POVRAY v2.0 ,\n"
              " [makedoc] :to write a simple tamrix.doc to disk,\n"
              " [-h]      :to get the file you are reading now.\n"
              "\n\n");
    EXPECT_EQ(writes.chunks.size(), 1u);
}

// Rows are written in the order of the screen, not the order in which they were left. A row left
// by a cursor control waits for a later line end, present or finish, and goes out with what it
// then holds: "abcdef" overwritten by "XY" gives one line, "XYcdef". A row already written is
// repeated if it was changed afterwards, so "top" comes again as "topX" while "mid", merely passed
// over, does not.
TEST(PlainRenderer, WritesEachRowAsTheCursorLeavesIt) {
    struct PlainCase {
        std::string name;
        std::function<void(Console&)> steps;
        std::string expected;
    };
    // Where a literal is split after \x1e or \x1f, the next letter could be read as a further hex
    // digit. In the last case "!" changes row 23 after it was written, and the line end on row 24
    // scrolls, so both rows must go out before their contents move.
    const PlainCase cases[] = {
        {"a wrap writes the full row, the rest comes at the end",
         [](Console& c) { c.showText(repeat('a', 100)); }, repeat('a', 80) + "\n" + repeat('a', 20) + "\n"},
        {"the line-fit move writes the row it leaves",
         [](Console& c) { c.showText(repeat('b', 50)); c.showText(repeat('c', 50)); },
         repeat('b', 50) + "\n" + repeat('c', 50) + "\n"},
        {"trailing blanks and byte 0 are dropped, glyphs in UTF-8",
         [](Console& c) { c.showText(std::string("\x01\x82 x  \0 ", 8)); c.showLineEnd(); },
         "\xe2\x98\xba\xc3\xa9 x\n"},
        {"an escape byte is its glyph",
         [](Console& c) { c.showText("\x1b[2J"); }, "\xe2\x86\x90[2J\n"},
        {"clears, bells and cursor controls write nothing",
         [](Console& c) { c.showText("ab\x1f\x1e" "cd\a\f"); c.showText("\x1f\x1f\x1c"); }, ""},
        {"a row is written as it stands when left",
         [](Console& c) { c.showText("abcdef\x1f\x1e\vXY\n"); }, "XYcdef\n"},
        {"a scroll writes row 24",
         [](Console& c) {
             for (int i = 0; i < 23; ++i) c.showLineEnd();
             c.showText("last");
             c.showLineEnd();
             c.showText("new");
         },
         repeat('\n', 23) + "last\nnew\n"},
        {"a move held back on row 24: the row and its line end at the end",
         [](Console& c) {
             for (int i = 0; i < 23; ++i) c.showLineEnd();
             c.showText(repeat(' ', 70) + repeat('z', 10));
         },
         repeat('\n', 23) + repeat(' ', 70) + repeat('z', 10) + "\n"},
        {"the failure report's row ends in a line end too",
         [](Console& c) {
             c.showText("abc");
             c.showLineEnd();
             c.showFailureReport(RunError::fileNotFound, static_cast<Site>(227));
         },
         "abc\n\nError 53  at pgm-ctr: 227\n"},
        {"a last row of blanks adds nothing", [](Console& c) { c.showText("a\n   "); }, "a\n"},
        {"a row left upward by VT and never come back to is there at the end",
         [](Console& c) { c.showText("one\ntwo\v"); }, "one\ntwo\n"},
        {"a row left upward by VT goes out at the next line end, in the order of the screen",
         [](Console& c) {
             c.showText("one\ntwo\nthree\v");
             c.showLineEnd();
             c.showText("next");
         },
         "one\ntwo\nthree\nnext\n"},
        {"rows the cursor goes up over go out again only if written over",
         [](Console& c) {
             c.showText("top\nmid\nlow\x1e\x1eX");
             c.present();
         },
         "top\nmid\nlow\ntopX\n"},
        {"rows that go out together go in the order of the screen",
         [](Console& c) { c.showText("a\nb\x1d\x1d\x1dz"); }, "a\na" + repeat(' ', 77) + "z\nb\n"},
        {"a row left downward by a cursor code goes out with the next row left",
         [](Console& c) { c.showText(
                              "up\x1f"
                              "down\n"); }, "up\n  down\n"},
        {"a row left upward and scrolled off is written before the scroll",
         [](Console& c) {
             for (int i = 0; i < 22; ++i) c.showLineEnd();
             c.showText("row 23\nrow 24\x1e");
             c.showText("!\x1f\n");
         },
         repeat('\n', 22) + "row 23\nrow 23!\nrow 24\n"},
    };
    for (const auto& c : cases) {
        Writes writes;
        auto renderer = makePlainRenderer(writes.sink());
        Console console(renderer.get());
        console.clearScreen();
        c.steps(console);
        console.finish();
        // The joined output is compared, so a case does not depend on when the rows were sent.
        EXPECT_EQ(writes.all(), c.expected) << c.name;
    }
}

// "b" is the row the cursor stands on, so the first present sends "a" alone. The c joins that row
// and goes out as "bc" once a line end has left it. The bell sends waiting rows but adds no byte
// of its own, and the one after "e" finds nothing to send, so "e" comes with the finish. That
// makes three writes.
TEST(PlainRenderer, EachPresentOrBeepWritesTheRowsLeftSinceInOneWrite) {
    Writes writes;
    auto renderer = makePlainRenderer(writes.sink());
    Console console(renderer.get());
    console.clearScreen();
    console.showText("a\nb");
    console.present();
    console.present();  // nothing new
    console.showText("c");
    console.present();  // the row is not left yet
    console.showText("\nd\n\a");
    console.showText("e\a");
    console.finish();
    EXPECT_EQ(writes.chunks, (std::vector<std::string>{"a\n", "bc\nd\n", "e\n"}));
}

// No present, bell or clear occurs here, so any write before the finish is the renderer's own
// doing. The bounds ask for more than one write but far fewer than one per line.
TEST(PlainRenderer, ALongTranscriptGoesOutInLargeWritesWithNothingLost) {
    Writes writes;
    auto renderer = makePlainRenderer(writes.sink());
    Console console(renderer.get());
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        // The longest line has 9 + 69 = 78 characters, so none wraps or reaches column 80 and each
        // gives exactly one line of output. None ends in a blank, which the transcript would drop.
        const std::string line = "line " + std::to_string(i) + repeat('.', i % 70);
        console.showText(line);
        console.showLineEnd();
        expected += line + "\n";
    }
    console.finish();
    EXPECT_EQ(writes.all(), expected);
    EXPECT_LT(writes.chunks.size(), 20u);
    EXPECT_GT(writes.chunks.size(), 1u);
}

// Checks the form of the UTF-8 as well as the table. The lead byte gives the length, 1 to 3; a
// four-byte lead counts as 0 here and fails, as the glyph is not empty.
TEST(Cp437, EveryByteHasOneCharacterAndOnlyByte0SharesOne) {
    std::map<std::string, int> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string glyph(glyphText(static_cast<std::uint8_t>(byte)));
        ASSERT_FALSE(glyph.empty()) << byte;
        const auto lead = static_cast<unsigned char>(glyph[0]);
        // clang-format off
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 0;
        // clang-format on
        EXPECT_EQ(glyph.size(), length) << byte;
        // The bytes after the lead must have the form 10xxxxxx.
        for (std::size_t i = 1; i < glyph.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xc0, 0x80) << byte;
        // 127 is left out because it has a glyph of its own, unlike in ASCII.
        if (byte >= 32 && byte < 127) {
            EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
        }
        // Byte 0 is shown as a blank, the same text as byte 32, and would count as a repeat.
        if (byte != 0) {
            // emplace keeps the earlier entry when the glyph is already there, so the message
            // names the byte that had it first.
            EXPECT_TRUE(seen.emplace(glyph, byte).second) << byte << " repeats " << seen[glyph];
        }
    }
    EXPECT_EQ(glyphText(0), " ");
}

TEST(Cp437, KnownGlyphs) {
    const std::pair<int, const char*> cases[] = {
        // clang-format off
        {1, "\u263A"},   {3, "\u2665"},   {7, "\u2022"},   {10, "\u25D9"},  {13, "\u266A"},
        {27, "\u2190"},  {31, "\u25BC"},  {127, "\u2302"}, {128, "\u00C7"}, {155, "\u00A2"},
        {158, "\u20A7"}, {159, "\u0192"}, {169, "\u2310"}, {176, "\u2591"}, {179, "\u2502"},
        {196, "\u2500"}, {201, "\u2554"}, {219, "\u2588"}, {223, "\u2580"}, {224, "\u03B1"},
        {225, "\u00DF"}, {230, "\u00B5"}, {236, "\u221E"}, {249, "\u2219"}, {250, "\u00B7"},
        {252, "\u207F"}, {254, "\u25A0"}, {255, "\u00A0"},
        // clang-format on
    };
    for (const auto& [byte, expected] : cases) EXPECT_EQ(glyphText(static_cast<std::uint8_t>(byte)), expected) << byte;
}

}  // namespace
}  // namespace tamrix
