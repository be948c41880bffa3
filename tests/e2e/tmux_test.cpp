// The program on a real terminal: it runs in a private tmux server of a given size, and
// what the pane shows, text and colours, is held to the same run in-process. On 80 by 25
// and 80 by 24 the pane shows exactly the model's screen; on a smaller terminal every row
// the run showed is a line of its own, whole (wrapped by the terminal) and in order, in
// its colours. After the run the shell's prompt has a row of its own. Through a pipe, the
// transcript is the same rows as plain lines.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/run.h"
#include "support/process.h"
#include "support/rows_out.h"
#include "support/scratch.h"
#include "support/vt_terminal.h"

namespace tamrix {
namespace {

using testing::ScratchDir;

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool tmuxInstalled() { return testing::findOnPath("tmux").has_value(); }

using testing::glyphText;
using testing::TerminalCell;
using testing::VtTerminal;

// Plays what `capture-pane -p -e` gives (a line per row, SGR sequences between the
// characters) on a terminal `columns` wide with a row for every line, so that nothing
// scrolls: its cells are the pane's, as captured.
VtTerminal paneOf(const std::string& capture, int columns) {
    std::string bytes;
    int lines = 1;
    for (const char c : capture) {
        if (c == '\n') {
            bytes += "\r\n";
            ++lines;
        } else {
            bytes += c;
        }
    }
    VtTerminal pane(lines, columns);
    pane.play(bytes);
    return pane;
}

struct PaneSize {
    int columns;
    int rows;
};

// A private tmux server with one pane of `size`, without a status line, that runs the
// program in `directory` and then waits.
class TmuxRun {
public:
    TmuxRun(const ScratchDir& directory, const std::vector<std::string>& arguments, PaneSize size)
        : server_("tamrix-screen-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)),
          status_(directory / "exit-status") {
        // The program's words as the launcher gives them: a cross-built program goes through
        // the emulator the tests run under.
        std::vector<std::string> command{TAMRIX_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string script = "cd " + quoted(directory.path().string()) + " || exit 1\n";
        for (const auto& word : testing::launchWords(command)) script += quoted(word) + " ";
        script += "\necho $? > exit-status.part && mv exit-status.part exit-status\nexec sleep 600\n";
        control_.write("run.sh", script);
        started_ = tmux({"start-server", ";", "set", "-g", "status", "off", ";", "new-session", "-d", "-x",
                         std::to_string(size.columns), "-y", std::to_string(size.rows), "-s", "main",
                         "sh " + quoted((control_ / "run.sh").string())})
                       .status == 0;
    }
    ~TmuxRun() { tmux({"kill-server"}); }

    // Waits for the program to end, and for tmux to have drawn all it wrote (the pane, with
    // its history, the same twice running); false if it never ends.
    bool waitForExit() {
        if (!started_) return false;
        for (int i = 0; i < 3000 && !std::filesystem::exists(status_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!std::filesystem::exists(status_)) return false;
        std::string before = captureLines();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::string now = captureLines();
            if (now == before) break;
            before = std::move(now);
        }
        return true;
    }
    int exitStatus() const {
        std::ifstream in(status_);
        int status = -1;
        in >> status;
        return status;
    }
    std::string capture() const { return tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}).out; }
    // The whole history and the pane, each wrapped line joined to the line it continues.
    std::string captureLines() const { return tmux({"capture-pane", "-p", "-e", "-J", "-S", "-", "-t", "main"}).out; }
    std::pair<int, int> cursor() const {
        const std::string position = tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x}"}).out;
        int y = -1, x = -1;
        std::sscanf(position.c_str(), "%d %d", &y, &x);
        return {y + 1, x + 1};
    }

    // Lines scrolled off the top of the pane into its history.
    int history() const { return std::atoi(tmux({"display-message", "-p", "-t", "main", "#{history_size}"}).out.c_str()); }

private:
    // A command to this server alone, from outside any tmux the tests may run in; what it
    // says on standard error is left out.
    testing::Outcome tmux(const std::vector<std::string>& words) const {
        std::vector<std::string> command{"env", "-u", "TMUX", "tmux", "-L", server_, "-f", "/dev/null"};
        command.insert(command.end(), words.begin(), words.end());
        testing::Limits limits;
        limits.separateErrors = true;
        return testing::run(command, control_.path(), limits);
    }

    static inline int counter_ = 0;
    std::string server_;
    ScratchDir control_;
    std::filesystem::path status_;
    bool started_ = false;
};

// The example view with a second line that tries to drive the terminal itself.
std::string hostileInfo() {
    std::string info = testing::readSourceFile("examples/info.txt");
    const auto lineEnd = info.find("\r\n");
    using namespace std::string_literals;
    // clang-format off
    const std::string line = "\x1b[2J\x1b[31mred\ttab\x0e\x1b]0;title\a\x9b" "1m\xdb\xb0\x00" "end\r\n"s;
    // clang-format on
    info.insert(lineEnd + 2, line);
    return info;
}

// The example view whose last line sends the cursor home (VT) before its line end: the
// rows after it are written over the first ones, and the last line of the view is left
// upward, never to be come back to.
std::string homeAfterTheLastLine() {
    std::string info = testing::readSourceFile("examples/info.txt");
    info.insert(info.rfind("\r\n"), "\v");
    return info;
}

// The example view with a second line that goes up two rows and clears the screen: the
// rows it left upward are finished and come before the clear; the one the cursor stood on
// is wiped before it was left and never comes.
std::string upAndClear() {
    std::string info = testing::readSourceFile("examples/info.txt");
    info.insert(info.find("\r\n") + 2,
                "up\x1e\x1e\f"
                "after the clear\r\n");
    return info;
}

// The cases every test here runs.
struct TerminalCase {
    std::string name;
    std::string commandWord;
    std::string info;  // info.txt, none when empty
};

std::vector<TerminalCase> terminalCases() {
    return {
        {"a conversion", "2", testing::readSourceFile("examples/info.txt")},
        {"a conversion of a view with escape sequences in it", "1", hostileInfo()},
        {"a conversion of a view that sends the cursor home", "2", homeAfterTheLastLine()},
        {"a conversion of a view that goes up and clears the screen", "2", upAndClear()},
        {"the usage screen", "-h", ""},
        {"a failure report: no info.txt", "1", ""},
    };
}

TerminalCell expectedCell(const Cell& cell) {
    return TerminalCell{std::string(glyphText(cell.glyph)), testing::penOf(cell.foreground, cell.blink, cell.background)};
}

std::string describe(const TerminalCell& got, const Cell& cell) {
    std::ostringstream out;
    out << "pane shows '" << got.glyph << "' in ANSI " << got.pen.foreground << " on " << got.pen.background
        << (got.pen.blink ? " blinking" : "") << ", model has byte " << int(cell.glyph) << " in PC " << int(cell.foreground)
        << " on " << int(cell.background) << (cell.blink ? " blinking" : "");
    return out.str();
}

// The pane of a terminal with room for the screen: the model's cells, row by row, and the
// cursor where the model has it, or at the start of the row below when the run ends
// inside a row (which on the terminal's last row scrolls it by one).
void expectScreen(const TmuxRun& run, const Console& model, PaneSize size) {
    const bool insideRow = model.cursorColumn() > 1 && !model.moveHeldBack();
    const int scrolled = insideRow && model.cursorRow() == size.rows ? 1 : 0;
    const VtTerminal pane = paneOf(run.capture(), size.columns);
    ASSERT_EQ(pane.faults(), std::vector<std::string>{});
    ASSERT_GE(pane.rows(), size.rows);
    int mismatches = 0;
    for (int row = 1 + scrolled; row <= std::min(Console::rows, size.rows + scrolled); ++row) {
        for (int column = 1; column <= Console::columns; ++column) {
            const Cell& cell = model.cell(row, column);
            const TerminalCell& got = pane.cell(row - scrolled, column);
            if (!(got == expectedCell(cell)) && ++mismatches <= 5) {
                ADD_FAILURE() << "row " << row << " column " << column << ": " << describe(got, cell);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (!model.moveHeldBack()) {
        const auto expected = insideRow ? std::make_pair(model.cursorRow() + 1 - scrolled, 1)
                                        : std::make_pair(model.cursorRow(), model.cursorColumn());
        EXPECT_EQ(run.cursor(), expected);
    }
}

// The history and pane of a smaller terminal: one line per row the run showed, whole and
// in order, each cell in its colours; blanks on black at the end of a row are not drawn.
// Nothing follows them, and the cursor waits at the start of the row after the last.
void expectLines(const TmuxRun& run, const std::vector<Console::Row>& rows, int columns) {
    // Wide enough that the captured lines, joined where they wrapped, do not wrap again.
    const VtTerminal pane = paneOf(run.captureLines(), 1000);
    ASSERT_EQ(pane.faults(), std::vector<std::string>{});
    const std::vector<VtTerminal::Row> lines = pane.lines();
    // Empty rows at the end show only in where the cursor waits.
    std::size_t shownRows = rows.size();
    while (shownRows > 0 && std::all_of(rows[shownRows - 1].begin(), rows[shownRows - 1].end(), [](const Cell& cell) {
               return (cell.glyph == ' ' || cell.glyph == 0) && cell.background == 0;
           })) {
        --shownRows;
    }
    ASSERT_EQ(lines.size(), shownRows) << "lines shown against rows left";
    int mismatches = 0;
    for (std::size_t i = 0; i < shownRows; ++i) {
        std::size_t length = rows[i].size();
        while (length > 0 && (rows[i][length - 1].glyph == ' ' || rows[i][length - 1].glyph == 0) &&
               rows[i][length - 1].background == 0) {
            --length;
        }
        ASSERT_EQ(lines[i].size(), length) << "line " << i + 1;
        for (std::size_t column = 0; column < length; ++column) {
            if (!(lines[i][column] == expectedCell(rows[i][column])) && ++mismatches <= 5) {
                ADD_FAILURE() << "line " << i + 1 << " column " << column + 1 << ": "
                              << describe(lines[i][column], rows[i][column]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The cursor waits at the start of the terminal row after the last line, counted from
    // the top of the history; a line as wide as the terminal takes a row more.
    int rowAfter = 1;
    for (const auto& row : rows) {
        std::size_t length = row.size();
        while (length > 0 && (row[length - 1].glyph == ' ' || row[length - 1].glyph == 0) && row[length - 1].background == 0) {
            --length;
        }
        rowAfter += std::max(1, (static_cast<int>(length) + columns - 1) / columns);
    }
    const auto [cursorRow, cursorColumn] = run.cursor();
    EXPECT_EQ(cursorColumn, 1);
    EXPECT_EQ(run.history() + cursorRow, rowAfter) << "where the prompt starts, after " << rows.size() << " rows";
}

TEST(RealTerminal, EveryRowReachesTheUserOnATerminalOfAnySize) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    const std::vector<TerminalCase> cases = terminalCases();
    const PaneSize sizes[] = {{80, 25}, {80, 24}, {80, 20}, {60, 25}, {100, 15}, {40, 10}};
    for (const PaneSize size : sizes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " on " + std::to_string(size.columns) + " by " + std::to_string(size.rows));
            ScratchDir inProcess, onTerminal;
            if (!c.info.empty()) {
                inProcess.write("info.txt", c.info);
                onTerminal.write("info.txt", c.info);
            }
            testing::RowsOut rowsOut(true);
            Console model(&rowsOut);
            const int expectedStatus = runProgram(c.commandWord, model, inProcess.path());

            TmuxRun run(onTerminal, {c.commandWord}, size);
            ASSERT_TRUE(run.waitForExit()) << "the program did not end in the terminal";
            EXPECT_EQ(run.exitStatus(), expectedStatus);
            if (size.columns >= Console::columns && size.rows >= Console::lastOutputRow) {
                expectScreen(run, model, size);
            } else {
                expectLines(run, rowsOut.rows, size.columns);
            }
        }
    }
}

// Through a pipe, as `tamrix 2 | less` reads it: the transcript is the rows the run in-process
// shows, by the rule of the line forms, as plain lines.
TEST(RealPipe, TheTranscriptIsEveryRowTheRunShowed) {
    for (const auto& c : terminalCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir inProcess, onPipe;
        if (!c.info.empty()) {
            inProcess.write("info.txt", c.info);
            onPipe.write("info.txt", c.info);
        }
        testing::RowsOut rowsOut(false);
        Console model(&rowsOut);
        const int expectedStatus = runProgram(c.commandWord, model, inProcess.path());
        std::string transcript;
        for (const Console::Row& row : rowsOut.rows) {
            std::size_t length = row.size();
            while (length > 0 && (row[length - 1].glyph == ' ' || row[length - 1].glyph == 0)) --length;
            for (std::size_t column = 0; column < length; ++column) transcript += glyphText(row[column].glyph);
            transcript += '\n';
        }
        const testing::Outcome outcome = testing::runWithErrorsApart(TAMRIX_BINARY, {c.commandWord}, onPipe.path());
        EXPECT_EQ(outcome.status, expectedStatus);
        EXPECT_EQ(outcome.out, transcript);
        EXPECT_EQ(outcome.err, "");
    }
}

}  // namespace
}  // namespace tamrix
