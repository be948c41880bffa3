/*
 * Checks that what a Console holds in its cells reaches the output correctly, whether it is drawn
 * on a terminal, written as coloured lines or kept as a plain transcript. Most tests drive a
 * Console whose renderer hands its bytes to a sink. That sink either stores each write as a string
 * or plays it into a VtTerminal, whose cells, cursor and faults are then compared with the Console
 * or with a literal expectation. Output is held back until a present, a bell or the finish, so the
 * tests call finish before they look at the final result. The last two tests check the
 * byte-to-glyph table on its own, since the other comparisons go through it.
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
#include "support/rows_out.h"
#include "support/vt_terminal.h"

namespace tamrix {
namespace {

// One call site serves for the colour changes below, as no expectation depends on it. The failure
// reports pass their own, 227, because that number appears in the report's text.
constexpr Site site = Site::infoColour;
const std::string esc = "\x1b";

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw. Zero is fine and gives an empty string, which the long transcript test relies on
// when i % 70 is 0.
std::string repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

using testing::glyphText;
using testing::Pen;
using testing::VtTerminal;
namespace ansi = testing::ansi;

// Every write a renderer makes, one string each.
struct Writes {
    std::vector<std::string> chunks;
    OutputSink sink() {
        // The view is copied into a string of its own, as its bytes need not outlive the call. The
        // lambda holds the address of this object, so a Writes must stay in place and outlive the
        // renderer using its sink; the tests declare it first for that reason.
        return [this](std::string_view bytes) { chunks.emplace_back(bytes); };
    }
    // Joins the writes for tests that care about the content and not about where one write ends
    // and the next begins. Tests of the grouping look at chunks instead.
    std::string all() const {
        std::string joined;
        for (const auto& c : chunks) joined += c;
        return joined;
    }
};

// A console whose renderer for a terminal of `size` writes to a terminal of that size (25
// by 80 where the size is not known), each write played as it comes. After every write the
// terminal's attributes must be its own again, as the shell expects should the run end there.
struct OnTerminal {
    // The terminal falls back to the Console's own rows or columns where one is 0, while the
    // renderer still gets the size as given, so its handling of an unknown size is what gets
    // tested. Members are initialised in the order they are declared: the terminal and both
    // counters must exist before the renderer whose sink uses them, and the renderer before the
    // console that points to it. The sink keeps the address of this object, so it must not be
    // moved.
    explicit OnTerminal(terminal_io::Size size, std::string_view before = "")
        : terminal(size.rows > 0 ? size.rows : Console::rows, size.columns > 0 ? size.columns : Console::columns),
          renderer(makeTerminalRenderer(
              [this](std::string_view bytes) {
                  ++writes;
                  terminal.play(bytes);
                  if (!(terminal.pen() == Pen{})) ++writesLeavingAttributesSet;
              },
              size)),
          console(renderer.get()) {
        // Played straight into the terminal and so not counted as a write. Attributes it leaves
        // set stay set until the renderer's first write, which then has to reset them.
        terminal.play(before);
    }
    VtTerminal terminal;
    int writes = 0;
    int writesLeavingAttributesSet = 0;
    std::unique_ptr<Renderer> renderer;
    Console console;
};

// Makes a pen readable in failure messages and comparable as text: foreground 1 on background 0
// with blink gives "<1/0 blink>".
std::string penText(const Pen& pen) {
    return "<" + std::to_string(pen.foreground) + "/" + std::to_string(pen.background) + (pen.blink ? " blink" : "") + ">";
}

// A terminal row or line as its text, with the pen written before each run of cells
// drawn alike.
std::string painted(const VtTerminal::Row& cells) {
    std::string text;
    for (std::size_t at = 0; at < cells.size(); ++at) {
        if (at == 0 || !(cells[at].pen == cells[at - 1].pen)) text += penText(cells[at].pen);
        text += cells[at].glyph;
    }
    return text;
}
// Builds an expectation for text in a single pen. Empty text gets no pen, so that it equals what
// the overload above returns for a row without cells.
std::string painted(const Pen& pen, const std::string& text) { return text.empty() ? "" : penText(pen) + text; }

// The first `length` cells of a row of the model as the terminal is to show them.
std::string painted(const Console::Row& row, std::size_t length) {
    VtTerminal::Row cells;
    for (std::size_t at = 0; at < length; ++at) {
        cells.push_back({std::string(glyphText(row[at].glyph)), testing::penOf(row[at].foreground, row[at].blink, row[at].background)});
    }
    return painted(cells);
}

// The terminal's rows from `firstRow` on show the model's rows drawn (those it has room for),
// cell by cell in the top-left 80 columns.
void expectTerminalShowsModel(const VtTerminal& terminal, const Console& console, const std::string& context, int firstRow = 1) {
    EXPECT_EQ(terminal.faults(), std::vector<std::string>{}) << context;
    int mismatches = 0;
    // firstRow is the terminal row where model row 1 would stand, and it drops to 0 when one row
    // has scrolled off. The loop then starts at model row max(1, 2 - 0) = 2, expected on terminal
    // row 2 + 0 - 1 = 1. The terminal needs at least 80 columns, as the inner loop does not check
    // its width. Both loops stop after five mismatches, so a shifted screen does not report up to
    // 2000 cells.
    for (int row = std::max(1, 2 - firstRow); row <= std::min(Console::rows, terminal.rows()) && row + firstRow - 1 <= terminal.rows() && mismatches < 5; ++row) {
        for (int column = 1; column <= Console::columns && mismatches < 5; ++column) {
            const Cell& cell = console.cell(row, column);
            const testing::TerminalCell expected{std::string(glyphText(cell.glyph)),
                                                 testing::penOf(cell.foreground, cell.blink, cell.background)};
            const testing::TerminalCell& shown = terminal.cell(row + firstRow - 1, column);
            if (!(shown == expected)) {
                ++mismatches;
                ADD_FAILURE() << context << ": row " << row << " column " << column << " shows '" << shown.glyph
                              << "' in " << penText(shown.pen);
            }
        }
    }
}

std::pair<int, int> cursorOf(const VtTerminal& terminal) { return {terminal.row(), terminal.column()}; }

TEST(VtRenderer, DrawsTheWholeRunInOneWriteAndLeavesTheCursorWithTheModel) {
    // A terminal larger than the screen, with the shell's text in colour on it: what lies
    // outside the 80 by 25 cells is cleared to the terminal's own colours.
    OnTerminal on({30, 100}, "\x1b[41;93m" + repeat('#', 100) + "\r\n" + repeat('#', 100));
    on.console.clearScreen();
    on.console.showText("Hi");
    on.console.showLineEnd();
    on.console.finish();
    // Clearing, text and a line end write nothing by themselves; the finish sends the whole screen
    // at once.
    EXPECT_EQ(on.writes, 1);
    EXPECT_EQ(on.writesLeavingAttributesSet, 0);
    expectTerminalShowsModel(on.terminal, on.console, "the screen");
    // Cells just outside the screen and at the terminal's edge: columns 81 and 100 held the
    // shell's text, while rows 26 and 30 lie below the model's last row.
    for (const auto& [row, column] : {std::pair{1, 81}, {2, 100}, {26, 1}, {30, 100}}) {
        EXPECT_EQ(on.terminal.cell(row, column), (testing::TerminalCell{" ", Pen{}})) << row << ", " << column;
    }
    // The line end has already put the model's cursor at the start of row 2, so the finish adds no
    // further line.
    EXPECT_EQ(cursorOf(on.terminal), std::make_pair(2, 1));
}

TEST(VtRenderer, EachPresentOrBeepDrawsTheChangesInOneWrite) {
    OnTerminal on({25, 80});
    Console& console = on.console;
    long drawn = 0;
    // The cells each write drew, and the terminal as it stands after it.
    const auto expectWrite = [&](int writes, long cells, const std::string& context) {
        EXPECT_EQ(on.writes, writes) << context;
        EXPECT_EQ(on.terminal.glyphsDrawn() - drawn, cells) << context;
        drawn = on.terminal.glyphsDrawn();
        expectTerminalShowsModel(on.terminal, console, context);
    };
    console.clearScreen();
    // The bell forces the first write. As nothing has been drawn before, it carries all 25 * 80 =
    // 2000 cells, although just two of them hold letters.
    console.showText("ab\a");
    expectWrite(1, 25 * 80, "the first write draws the screen");
    EXPECT_EQ(on.terminal.bells(), 1);
    EXPECT_EQ(cursorOf(on.terminal), std::make_pair(1, 3));
    console.setColour(12, 0, site);
    console.showText("c");
    console.present();
    expectWrite(2, 1, "a present draws what changed");
    EXPECT_EQ(cursorOf(on.terminal), std::make_pair(1, 4));
    console.present();
    expectWrite(2, 0, "nothing changed: nothing written");
    console.showText("e");
    console.showText("\a");
    expectWrite(3, 1, "a beep draws what changed first");
    EXPECT_EQ(on.terminal.bells(), 2);
    // VT sends the cursor to the top left, so the "d" replaces the "a" and the finish draws one
    // cell. The cursor is then in column 2 of row 1, which is why it ends on row 2.
    console.showText("\vd");
    console.finish();
    expectWrite(4, 1, "the finish");
    // The cursor is not at the start of a row: the shell's prompt gets the row below.
    EXPECT_EQ(cursorOf(on.terminal), std::make_pair(2, 1));
    EXPECT_EQ(on.writesLeavingAttributesSet, 0);
}

// The palette numbers its colours in another order than ANSI does: 1 is blue and 4 is red, the
// reverse of ANSI, so a number passed through unchanged would show the wrong colour. Adding 8 to a
// foreground makes it bright and adding 16 makes it blink: 25 = 16 + 9 is blinking bright blue. A
// background has no bright form, so 12 shows as 12 - 8 = 4, red.
TEST(VtRenderer, MapsThePcPaletteByNameOntoTheAnsiColours) {
    struct PaletteCase {
        int foreground, background;
        Pen shown;
    };
    constexpr int bright = ansi::bright;
    const PaletteCase cases[] = {
        // clang-format off
        {0, 0, {ansi::black, ansi::black}},             {1, 0, {ansi::blue, ansi::black}},
        {2, 0, {ansi::green, ansi::black}},             {3, 0, {ansi::cyan, ansi::black}},
        {4, 0, {ansi::red, ansi::black}},               {5, 0, {ansi::magenta, ansi::black}},
        {6, 0, {ansi::yellow, ansi::black}},            {8, 0, {bright + ansi::black, ansi::black}},
        {9, 0, {bright + ansi::blue, ansi::black}},     {10, 0, {bright + ansi::green, ansi::black}},
        {11, 0, {bright + ansi::cyan, ansi::black}},    {12, 0, {bright + ansi::red, ansi::black}},
        {13, 0, {bright + ansi::magenta, ansi::black}}, {14, 0, {bright + ansi::yellow, ansi::black}},
        {15, 0, {bright + ansi::white, ansi::black}},   {7, 1, {ansi::white, ansi::blue}},
        {7, 2, {ansi::white, ansi::green}},             {7, 3, {ansi::white, ansi::cyan}},
        {7, 4, {ansi::white, ansi::red}},               {7, 5, {ansi::white, ansi::magenta}},
        {7, 6, {ansi::white, ansi::yellow}},            {7, 7, {ansi::white, ansi::white}},
        {7, 12, {ansi::white, ansi::red}},              {25, 0, {bright + ansi::blue, ansi::black, true}},
        {29, 6, {bright + ansi::magenta, ansi::yellow, true}}, {23, 0, {ansi::white, ansi::black, true}},
        // clang-format on
    };
    for (const auto& c : cases) {
        OnTerminal on({25, 80});
        on.console.clearScreen();
        // Draws the cleared screen first, so that the coloured "X" arrives as a change to a screen
        // already shown.
        on.console.present();
        on.console.setColour(c.foreground, c.background, site);
        on.console.showText("X");
        on.console.showLineEnd();
        on.console.finish();
        EXPECT_EQ(on.terminal.cell(1, 1), (testing::TerminalCell{"X", c.shown})) << c.foreground << " on " << c.background;
        // The neighbouring cell was not written after the colour change, so it must keep white on
        // black. A colour that spilled over the end of the "X" would show up here.
        EXPECT_EQ(on.terminal.cell(1, 2).pen, (Pen{ansi::white, ansi::black})) << c.foreground << " on " << c.background;
        EXPECT_EQ(on.writesLeavingAttributesSet, 0);
    }
}

TEST(VtRenderer, ShowsEveryByteAsItsGlyphSoNoneReachesTheTerminalRaw) {
    struct GlyphCase {
        std::string text;
        std::vector<std::string> shown;  // cell by cell
    };
    // Byte 0 needs the string constructor with a count, since a literal holding just that byte
    // would be read as empty text.
    const GlyphCase cases[] = {
        {"\x1b[31m", {"\xe2\x86\x90", "[", "3", "1", "m"}},  // ESC is an arrow, never an escape sequence
        {std::string(1, '\0'), {" "}},
        {"\x01\x02\x7f", {"\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x8c\x82"}},
        {"\x82\xe1\xdb\xff", {"\xc3\xa9", "\xc3\x9f", "\xe2\x96\x88", "\xc2\xa0"}},
        {"\x08\x1a\x1b\x9b", {"\xe2\x97\x98", "\xe2\x86\x92", "\xe2\x86\x90", "\xc2\xa2"}},
    };
    for (const auto& c : cases) {
        OnTerminal on({25, 80});
        on.console.clearScreen();
        on.console.present();
        on.console.showText(c.text);
        on.console.finish();
        // The terminal model records a raw control byte as a fault, so an empty list shows that
        // the bytes went out as glyphs and not as themselves.
        EXPECT_EQ(on.terminal.faults(), std::vector<std::string>{}) << c.text;
        std::vector<std::string> shown;
        for (int column = 1; column <= static_cast<int>(c.shown.size()); ++column) shown.push_back(on.terminal.cell(1, column).glyph);
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

TEST(VtRenderer, AtTheEndTheShellsPromptGetsARowOfItsOwn) {
    // Where the terminal's cursor is left, for a model cursor on row `row` after `text` (row
    // 24 by line ends and a text of 80: the move held back).
    struct EndCase {
        std::string name;
        terminal_io::Size size;
        int row;
        std::string text;
        std::pair<int, int> cursor;
        bool waitingToWrap;
        int scrolled;  // rows the terminal scrolled to make room
    };
    // 70 blanks and 10 letters make exactly 80 cells, which fill row 24 to its last column. The
    // move to the next row, which would scroll the screen, is then held back until something more
    // is written.
    const std::string z = repeat(' ', 70) + repeat('z', 10);
    const EndCase cases[] = {
        {"at the start of a row it stays", {25, 80}, 5, "", {5, 1}, false, 0},
        {"a report: the row below", {25, 80}, 5, "Error", {6, 1}, false, 0},
        {"on row 24 of 25: row 25", {25, 80}, 24, "Error", {25, 1}, false, 0},
        {"on row 24 of 24: a scroll", {24, 80}, 24, "Error", {24, 1}, false, 1},
        {"a tall terminal", {50, 80}, 24, "Error", {25, 1}, false, 0},
        {"a move held back: the terminal waits to wrap", {25, 80}, 24, z, {24, 80}, true, 0},
        {"a move held back on 24 rows", {24, 80}, 24, z, {24, 80}, true, 0},
        {"a move held back on a wide terminal: row 25", {40, 132}, 24, z, {25, 1}, false, 0},
        {"a move held back on a wide terminal of 24 rows", {24, 132}, 24, z, {24, 1}, false, 1},
    };
    for (const auto& c : cases) {
        OnTerminal on(c.size);
        on.console.clearScreen();
        // Row n takes n - 1 line ends from row 1, so row 24 takes 23 and is reached without a
        // scroll.
        for (int i = 1; i < c.row; ++i) on.console.showLineEnd();
        on.console.showText(c.text);
        on.console.finish();
        EXPECT_EQ(on.writes, 1) << c.name;
        EXPECT_EQ(cursorOf(on.terminal), c.cursor) << c.name;
        // On an 80-column terminal the cursor waits at the right edge, and the shell's next
        // character wraps to a new row by itself, so no line end is sent. At 132 columns there is
        // no such pending wrap at column 80, and the finish has to send one.
        EXPECT_EQ(on.terminal.waitingToWrap(), c.waitingToWrap) << c.name;
        EXPECT_EQ(on.terminal.history().size(), static_cast<std::size_t>(c.scrolled)) << c.name;
        // The model's rows stand where they were drawn, less what the scroll took off the top.
        expectTerminalShowsModel(on.terminal, on.console, c.name, 1 - c.scrolled);
    }
}

TEST(TerminalRenderer, OnATerminalWithoutRoomForTheScreenEveryRowIsALineInColour) {
    // The same steps run on small and on large terminals. On a small one the present sends " 2",
    // the bell sends the two rows of "y" and the empty row after them, and the finish sends the
    // row of "b", on which the cursor still stood at the bell, together with the report.
    const auto run = [](Console& console) {
        console.clearScreen();
        console.setColour(15, 0, site);
        console.showText(" 2");
        console.showLineEnd();
        console.present();
        console.setColour(14, 0, site);
        console.showText(repeat('y', 100));  // wraps: two rows
        console.showLineEnd();
        console.showLineEnd();
        // Foreground 25 is 16 + 9, blinking bright blue, and background 3 is cyan. The report that
        // follows must come out white on black despite these colours.
        console.setColour(25, 3, site);
        console.showText("b ");
        console.showText("\a");
        console.showFailureReport(RunError::fileNotFound, static_cast<Site>(227));
        console.finish();
    };
    // One write at each present, beep and the finish; the row the cursor stands on waits
    // until it is left. A blank on a background shows; the report's row ends in a line end
    // too, so the prompt has a row of its own.
    const std::vector<std::string> lines = {
        painted({ansi::bright + ansi::white, ansi::black}, " 2"),
        painted({ansi::bright + ansi::yellow, ansi::black}, repeat('y', 80)),
        painted({ansi::bright + ansi::yellow, ansi::black}, repeat('y', 20)),
        "",
        painted({ansi::bright + ansi::blue, ansi::cyan, true}, "b "),
        painted({ansi::white, ansi::black}, "Error 53  at pgm-ctr: 227"),
    };
    // Each size falls short in at least one direction. 23 by 80 and 25 by 79 are the closest
    // misses: 24 rows and 80 columns are the least that gets the full screen.
    for (const terminal_io::Size size : {terminal_io::Size{20, 80}, {25, 60}, {15, 100}, {10, 40}, {23, 80}, {25, 79}}) {
        const std::string context = std::to_string(size.rows) + " by " + std::to_string(size.columns);
        OnTerminal on(size);
        run(on.console);
        EXPECT_EQ(on.terminal.faults(), std::vector<std::string>{}) << context;
        EXPECT_EQ(on.writes, 3) << context;
        EXPECT_EQ(on.writesLeavingAttributesSet, 0) << context;
        EXPECT_EQ(on.terminal.bells(), 1) << context;
        std::vector<std::string> shown;
        for (const auto& line : on.terminal.lines()) shown.push_back(painted(line));
        EXPECT_EQ(shown, lines) << context;
        // The report's line end has been sent, so the prompt starts on an empty row instead of
        // after the report's text.
        EXPECT_EQ(on.terminal.column(), 1) << context;
        EXPECT_FALSE(on.terminal.waitingToWrap()) << context;
    }
    // 24 by 80 is the smallest size that gets the screen. A 0 stands for a size that is not known,
    // in either direction or both, and counts as large enough.
    for (const terminal_io::Size size : {terminal_io::Size{24, 80}, {25, 80}, {40, 132}, {0, 0}, {0, 80}, {30, 0}}) {
        OnTerminal on(size);
        run(on.console);
        expectTerminalShowsModel(on.terminal, on.console, "the screen on " + std::to_string(size.rows) + " by " + std::to_string(size.columns));
        // These steps use few rows, so even on 24 rows nothing may scroll off the top.
        EXPECT_TRUE(on.terminal.history().empty());
    }
}

// The model the renderers are held to behaves as a terminal: a glyph in the last column
// waits to wrap, a line feed or a wrap on the last row scrolls the top row into the
// history, and a wrapped line reads back as one.
TEST(VtTerminalModel, WrapsAndScrollsAsATerminalDoes) {
    VtTerminal terminal(2, 4);
    terminal.play("abcd");
    EXPECT_TRUE(terminal.waitingToWrap());
    EXPECT_EQ(terminal.column(), 4);
    // The "e" ends the wait and wraps to row 2. The first line feed on that row scrolls "abcd"
    // into the history and the second scrolls "e" after it, which leaves "f" on row 1 and the
    // cursor on an empty row 2. That empty last row is not among the lines read back.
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
    // The faults were empty before this play, so the three come from these three sequences. The
    // renderer tests take an empty fault list as a sign of well-formed output, so the model has to
    // notice such things.
    terminal.play(esc + "[3;1H" + esc + "[1J\x01");
    EXPECT_EQ(terminal.faults().size(), 3u) << "a move off the terminal, a partial erase, a raw control byte";
}

TEST(VtRenderer, TheTerminalShowsTheModelAfterEveryWrite) {
    // Texts made of letters, blanks, line ends, tabs, cursor controls, bells, clears and
    // high bytes, in changing colours, from a fixed seed.
    const std::string alphabet = std::string("abcXYZ   \t\n\r\x1c\x1d\x1e\x1f\v\a\x1b\x00\xb0\xdb\xff", 24);
    // The standard fixes the numbers this generator gives for a seed. Taking them with % instead
    // of a library distribution, whose results may differ between implementations, keeps the runs
    // the same everywhere.
    std::mt19937 random(1234);
    for (int round = 0; round < 16; ++round) {
        // The writes are stored and played later, not played as they come, so that the test can
        // count how many a single bell or present made.
        Writes writes;
        auto renderer = makeVtRenderer(writes.sink(), {25, 80});
        Console console(renderer.get());
        VtTerminal terminal(25, 80);
        console.clearScreen();
        // Index of the first write not yet played. Bells inside the random text make writes too,
        // and these wait here until the next check; they must be played in order, since each write
        // builds on the screen left by the one before.
        std::size_t seen = 0;
        for (int step = 0; step < 40; ++step) {
            if (random() % 7 == 0) console.setColour(static_cast<int>(random() % 32), static_cast<int>(random() % 16), site);
            std::string text;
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
                // Taken after the random text has been shown, so that the bells in that text do
                // not count towards the single write expected below.
                const auto before = writes.chunks.size();
                if (random() % 2 == 0) {
                    console.showText("\a");
                    ASSERT_EQ(writes.chunks.size(), before + 1) << "a bell is one write";
                } else {
                    console.present();
                    // A present with nothing changed since the last write sends nothing, so zero
                    // is allowed here, whereas a bell must always be sent.
                    ASSERT_LE(writes.chunks.size(), before + 1) << "a present is one write at most";
                }
                while (seen < writes.chunks.size()) {
                    terminal.play(writes.chunks[seen++]);
                    // Should the process end here, the terminal is as the shell expects it.
                    EXPECT_EQ(terminal.pen(), testing::Pen{}) << "attributes left set after a write";
                }
                // Compared just after a bell or a present, when the terminal has caught up. At
                // other steps the model may be ahead of what has been written.
                expectTerminalShowsModel(terminal, console, "round " + std::to_string(round) + " step " + std::to_string(step));
                // While a move is held back, the terminal may still be waiting at its right edge,
                // so the two cursor positions are compared only when no move is pending.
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
            // A model cursor at row 5, column 1 leaves the terminal on row 5; at row 5, column 7
            // it leaves it on row 6. Row 24 still has row 25 below it on this terminal.
            EXPECT_EQ(terminal.row(), console.cursorRow() + (atStart ? 0 : 1));
            EXPECT_EQ(terminal.column(), 1);
        }
    }
}

TEST(PlainRenderer, TheUsageScreenIsItsLinesBetweenEmptyOnes) {
    Writes writes;
    auto renderer = makePlainRenderer(writes.sink());
    Console console(renderer.get());
    console.clearScreen();
    showUsage(console);
    console.finish();
    // Empty rows that the cursor has passed over are kept as empty lines, four before the text and
    // two after it. Clearing the screen adds nothing of its own.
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

TEST(PlainRenderer, WritesEachRowAsTheCursorLeavesIt) {
    struct PlainCase {
        std::string name;
        std::function<void(Console&)> steps;
        std::string expected;
    };
    // In these texts 0x1c moves the cursor right, 0x1d left, 0x1e up and 0x1f down, VT goes to the
    // top left and FF clears. Moving left from column 1 goes to the end of the row above: after
    // "a\nb" the cursor is at row 2, column 2, three moves left reach row 1, column 79, and a "z"
    // there gives "a", 77 blanks and "z". A text that does not fit in the rest of the row, like 50
    // letters after 50, starts on the next one.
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
             // Given on row 24, this line end scrolls and leaves the cursor on row 24, so "new"
             // becomes a row of its own below "last".
             c.showLineEnd();
             c.showText("new");
         },
         repeat('\n', 23) + "last\nnew\n"},
        {"a move held back on row 24: the row and its line end at the end",
         [](Console& c) {
             for (int i = 0; i < 23; ++i) c.showLineEnd();
             // Fills row 24 to column 80 without scrolling. The row is still the cursor's at the
             // finish, so it comes out once, with a single line end.
             c.showText(repeat(' ', 70) + repeat('z', 10));
         },
         repeat('\n', 23) + repeat(' ', 70) + repeat('z', 10) + "\n"},
        {"the failure report's row ends in a line end too",
         [](Console& c) {
             c.showText("abc");
             c.showLineEnd();
             // The report moves to the next row even though the cursor already stands at the start
             // of an empty one, which gives the empty line after "abc".
             c.showFailureReport(RunError::fileNotFound, static_cast<Site>(227));
         },
         "abc\n\nError 53  at pgm-ctr: 227\n"},
        {"a last row of blanks adds nothing", [](Console& c) { c.showText("a\n   "); }, "a\n"},
        {"a row left upward by VT and never come back to is there at the end",
         [](Console& c) { c.showText("one\ntwo\v"); }, "one\ntwo\n"},
        {"a row left upward by VT goes out at the next line end, in the order of the screen",
         [](Console& c) {
             c.showText("one\ntwo\nthree\v");
             // Leaves row 1 for row 2, and "three", waiting since VT left it, goes out now. Row 1
             // still shows what it showed before and is not repeated. "next" then covers "two" on
             // row 2 and follows at the finish, after "three" although it stands above it.
             c.showLineEnd();
             c.showText("next");
         },
         "one\ntwo\nthree\nnext\n"},
        {"rows the cursor goes up over go out again only if written over",
         [](Console& c) {
             c.showText("top\nmid\nlow\x1e\x1eX");
             // Sends "low" while the cursor is on row 1. Without this present both rows would go
             // out together at the finish in screen order, with "topX" ahead of "low", as in the
             // next case.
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
             // The cursor is at row 23, column 7, so the "!" makes "row 23!". The move down leads
             // to row 24, where the line end scrolls. Both rows have to be written before that,
             // and the changed row 23 comes ahead of row 24.
             c.showText("!\x1f\n");
         },
         repeat('\n', 22) + "row 23\nrow 23!\nrow 24\n"},
        {"a row left upward and then cleared is there",
         [](Console& c) { c.showText("one\ntwo\x1e\f"); }, "one\ntwo\n"},
        {"a row left by a cursor code and cleared at once is there",
         [](Console& c) { c.showText("ab\x1f\f"); }, "ab\n"},
        {"the cursor's row is cleared before it was left: it never comes",
         [](Console& c) { c.showText("one\ntwo\f"); }, "one\n"},
        {"byte 0 and blanks over blanks show nothing new",
         [](Console& c) {
             c.showText("a b\ncd\v\x1c");
             // Starts on the blank in column 2, steps over the "b" and the column after it, and
             // puts blanks and bytes 0 in columns 5 to 7. The row then reads as before once its
             // trailing blanks are dropped. The length 7 is needed because the text begins with
             // byte 0.
             c.showText(std::string("\0\x1c\x1c\0 \0\x1f", 7));
         },
         "a b\ncd\n"},
        {"a row written over with what it showed does not come again",
         [](Console& c) { c.showText("same\n\vsame\n"); }, "same\n"},
        {"row 1 stays put through scrolls and does not come again",
         [](Console& c) {
             c.showText("version\n");
             // Row i goes on screen row 2 + i, so number 22 is the first whose line end, on row
             // 24, scrolls. Rows 2 to 24 move up while row 1 stays. The renderer has to move its
             // record of what each row last showed along with them, or rows would be written
             // twice.
             for (int i = 0; i < 30; ++i) c.showText("row " + std::to_string(i) + "\n");
             c.showText("\v");
         },
         [] {
             std::string rows = "version\n";
             for (int i = 0; i < 30; ++i) rows += "row " + std::to_string(i) + "\n";
             return rows;
         }()},
        {"rows 2..24 keep what went out as they scroll up",
         [](Console& c) {
             c.showText("version\n");
             for (int i = 0; i < 30; ++i) c.showText("row " + std::to_string(i) + "\n");
             // After the last scroll the cursor is on row 24 with "row 29" on row 23, so three
             // moves up reach "row 27" on row 21. The "!" replaces its first letter, and the
             // changed row is the one row that goes out again.
             c.showText("\x1e\x1e\x1e!\n");
         },
         [] {
             std::string rows = "version\n";
             for (int i = 0; i < 30; ++i) rows += "row " + std::to_string(i) + "\n";
             return rows + "!ow 27\n";
         }()},
    };
    for (const auto& c : cases) {
        Writes writes;
        auto renderer = makePlainRenderer(writes.sink());
        Console console(renderer.get());
        console.clearScreen();
        c.steps(console);
        // The row under the cursor is held until the finish, so the result cannot be compared
        // earlier.
        console.finish();
        EXPECT_EQ(writes.all(), c.expected) << c.name;
    }
}

// In colour what a row shows is its glyphs in their colours, and of a blank only its
// background; the transcript shows the glyphs alone.
TEST(LineRenderers, ARowComesAgainOnlyWhenWhatItShowsChanged) {
    struct ShownCase {
        std::string name;
        std::function<void(Console&)> steps;
        std::string transcript;
        std::vector<std::string> lines;  // in colour
    };
    const Pen grey{ansi::white, ansi::black};
    const Pen lightRed{ansi::bright + ansi::red, ansi::black};
    const ShownCase cases[] = {
        {"a change of colour alone",
         [](Console& c) {
             c.showText("ab\n\v");
             c.setColour(12, 0, site);
             // Puts the same letter in a new colour. The transcript sees no change, while in
             // colour the whole row comes again, with the untouched "b" still grey.
             c.showText("a\n");
         },
         "ab\n",
         {painted(grey, "ab"), painted(lightRed, "a") + painted(grey, "b")}},
        {"a blank's foreground and blink",
         [](Console& c) {
             c.showText("a b\n\v\x1c");
             // 28 is 16 + 12, blinking bright red. The blanks go into columns 2 and 4, around the
             // "b", and since their background stays black neither of them shows anything new.
             c.setColour(28, 0, site);
             c.showText(" ");
             c.setColour(12, 0, site);
             c.showText("\x1c \n");
         },
         "a b\n",
         {painted(grey, "a b")}},
        {"byte 0 over a blank",
         [](Console& c) { c.showText(std::string("a b\n\v\x1c\0\n", 8)); },
         "a b\n",
         {painted(grey, "a b")}},
        {"a blank's background",
         [](Console& c) {
             c.showText("a b\n\v\x1c");
             c.setColour(7, 4, site);
             c.showText(" \n");
         },
         "a b\n",
         {painted(grey, "a b"), painted(grey, "a") + painted({ansi::white, ansi::red}, " ") + painted(grey, "b")}},
        {"a blank on a background after the end of the row",
         [](Console& c) {
             c.showText("ab\n\v\x1c\x1c");
             c.setColour(7, 1, site);
             // The blank lands in column 3, past the end of "ab". Its blue background makes it
             // visible, so in colour the row comes again one cell longer, while the transcript
             // drops it as a trailing blank.
             c.showText(" \n");
         },
         "ab\n",
         {painted(grey, "ab"), painted(grey, "ab") + painted({ansi::white, ansi::blue}, " ")}},
    };
    for (const auto& c : cases) {
        Writes writes;
        auto plain = makePlainRenderer(writes.sink());
        Console console(plain.get());
        // Too small for the screen in both directions, which makes the renderer write coloured
        // lines.
        OnTerminal on({20, 60});
        for (Console* each : {&console, &on.console}) {
            each->clearScreen();
            c.steps(*each);
            each->finish();
        }
        EXPECT_EQ(writes.all(), c.transcript) << c.name;
        std::vector<std::string> lines;
        for (const auto& line : on.terminal.lines()) lines.push_back(painted(line));
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Random runs of short texts in changing colours, with cursor codes, VT, clears, presents
// and bells, so that rows are written over in other colours or with what they showed: the
// transcript and the lines in colour are the rows the rule gives (support/rows_out.h).
TEST(LineRenderers, GiveTheRowsOfTheRuleOnRandomRuns) {
    // The length 14 keeps byte 0 and what follows it. Blank and VT are listed twice so that they
    // come up twice as often, which sends the cursor back over rows already written.
    const std::string alphabet = std::string("ab  \0\n\x1c\x1d\x1e\x1f\v\v\a\xdb", 14);
    std::mt19937 random(2027);
    for (int round = 0; round < 40; ++round) {
        const std::string context = "round " + std::to_string(round);
        Writes writes;
        auto plain = makePlainRenderer(writes.sink());
        Console plainConsole(plain.get());
        // A terminal too small for the screen, so that coloured lines are written. plainRows and
        // colourRows stand in as renderers for two further consoles and gather the expected rows,
        // for the transcript and for the lines in colour.
        OnTerminal coloured({20, 60});
        testing::RowsOut plainRows(false);
        testing::RowsOut colourRows(true);
        Console plainModel(&plainRows);
        Console colourModel(&colourRows);
        const std::array<Console*, 4> consoles = {&plainConsole, &coloured.console, &plainModel, &colourModel};
        // Gives one step to the four consoles in turn, which keeps their models identical. Random
        // values must be drawn outside the step, as they are below; drawn inside, they would
        // differ from one console to the next.
        const auto each = [&](auto&& step) {
            for (Console* console : consoles) step(*console);
        };
        each([](Console& c) { c.clearScreen(); });
        for (int step = 0; step < 80; ++step) {
            if (random() % 3 == 0) {
                const int foreground = static_cast<int>(random() % 32);
                const int background = static_cast<int>(random() % 4);
                each([&](Console& c) { c.setColour(foreground, background, site); });
            }
            std::string text;
            for (auto length = random() % 12; length > 0; --length) text += alphabet[random() % alphabet.size()];
            if (random() % 40 == 0) text += '\f';
            each([&](Console& c) { c.showText(text); });
            if (random() % 4 == 0) each([](Console& c) { c.showLineEnd(); });
            if (random() % 8 == 0) each([](Console& c) { c.present(); });
        }
        each([](Console& c) { c.finish(); });

        std::string transcript;
        for (const Console::Row& row : plainRows.rows) {
            // The transcript drops trailing blanks and bytes 0 whatever their background, since
            // colour does not show in it.
            std::size_t length = row.size();
            while (length > 0 && (row[length - 1].glyph == ' ' || row[length - 1].glyph == 0)) --length;
            for (std::size_t at = 0; at < length; ++at) transcript += glyphText(row[at].glyph);
            transcript += '\n';
        }
        EXPECT_EQ(writes.all(), transcript) << context;

        std::vector<std::string> expected;
        for (const Console::Row& row : colourRows.rows) {
            // In colour a trailing blank is dropped just when its background is 0. On another
            // background it is visible and must stay in the expected row.
            std::size_t length = row.size();
            while (length > 0 && (row[length - 1].glyph == ' ' || row[length - 1].glyph == 0) && row[length - 1].background == 0) --length;
            expected.push_back(painted(row, length));
        }
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        // Rows that are empty at the end have been taken off the expectation, because the
        // terminal's lines do not include them.
        std::vector<std::string> lines;
        for (const auto& line : coloured.terminal.lines()) lines.push_back(painted(line));
        EXPECT_EQ(lines, expected) << context;
        EXPECT_EQ(coloured.terminal.faults(), std::vector<std::string>{}) << context;
        EXPECT_EQ(coloured.writesLeavingAttributesSet, 0) << context;
    }
}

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
    // The line end leaves "bc" and the next one leaves "d", so the bell sends both rows in one
    // write.
    console.showText("\nd\n\a");
    // This bell sends nothing: a bell has no form in a transcript, and "e" is on a row the cursor
    // has not left. It comes with the finish as the third write.
    console.showText("e\a");
    console.finish();
    EXPECT_EQ(writes.chunks, (std::vector<std::string>{"a\n", "bc\nd\n", "e\n"}));
}

TEST(PlainRenderer, ALongTranscriptGoesOutInLargeWritesWithNothingLost) {
    Writes writes;
    auto renderer = makePlainRenderer(writes.sink());
    Console console(renderer.get());
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        // The longest line is number 1959, with 9 characters and 69 dots, 78 in all. It stays
        // below 80, so no line wraps and each one is a single row of the transcript.
        const std::string line = "line " + std::to_string(i) + repeat('.', i % 70);
        console.showText(line);
        console.showLineEnd();
        expected += line + "\n";
    }
    console.finish();
    EXPECT_EQ(writes.all(), expected);
    // The upper bound shows that rows are gathered into large writes and not sent one by one; the
    // lower bound shows that the transcript is not held back whole until the finish.
    EXPECT_LT(writes.chunks.size(), 20u);
    EXPECT_GT(writes.chunks.size(), 1u);
}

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
        // The remaining bytes must have the form 10xxxxxx. Together with the length check this
        // means that each glyph is one character and not several.
        for (std::size_t i = 1; i < glyph.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xc0, 0x80) << byte;
        if (byte >= 32 && byte < 127) {
            EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
        }
        // Byte 0 is left out because it shows as a blank, the same as byte 32, and would make that
        // one look like a repeat.
        if (byte != 0) {
            // The insertion fails if an earlier byte had the same glyph, and the message then
            // names that byte from the map.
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
