// The program on a real terminal: it runs in a private tmux server of a given size, and
// what the pane shows, text and colours, is held to the same run in-process. On 80 by 25
// and 80 by 24 the pane shows exactly the model's screen; on a smaller terminal every row
// the run showed is a line of its own, whole (wrapped by the terminal) and in order, in
// its colours. After the run the shell's prompt has a row of its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/run.h"
#include "support/scratch.h"
#include "console/cp437.h"

namespace tamrix {
namespace {

using testing::ScratchDir;

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The output of a shell command; empty when it fails.
std::string outputOf(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

bool tmuxInstalled() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

struct PaneCell {
    std::string glyph;
    int foreground = -1;  // ANSI 0..15, -1 for the terminal's own
    int background = -1;
    bool blink = false;
    bool otherAttribute = false;
};

// Reads `capture-pane -p -e -N`: one line per row, SGR sequences between the characters.
std::vector<std::vector<PaneCell>> parsePane(const std::string& capture) {
    std::vector<std::vector<PaneCell>> rows(1);
    PaneCell pen;
    std::size_t i = 0;
    while (i < capture.size()) {
        const auto byte = static_cast<unsigned char>(capture[i]);
        if (byte == '\n') {
            rows.emplace_back();
            ++i;
        } else if (byte == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < capture.size() && !std::isalpha(static_cast<unsigned char>(capture[end]))) ++end;
            const std::string parameters = capture.substr(i + 2, end - i - 2);
            if (end < capture.size() && capture[end] == 'm') {
                std::size_t start = 0;
                while (start <= parameters.size()) {
                    const std::size_t semicolon = std::min(parameters.find(';', start), parameters.size());
                    const std::string p = parameters.substr(start, semicolon - start);
                    const int v = p.empty() ? 0 : std::atoi(p.c_str());
                    if (v == 0) pen = PaneCell{};
                    else if (v == 5) pen.blink = true;
                    else if (v == 25) pen.blink = false;
                    else if (v >= 30 && v <= 37) pen.foreground = v - 30;
                    else if (v >= 90 && v <= 97) pen.foreground = v - 90 + 8;
                    else if (v == 39) pen.foreground = -1;
                    else if (v >= 40 && v <= 47) pen.background = v - 40;
                    else if (v == 49) pen.background = -1;
                    else pen.otherAttribute = true;
                    start = semicolon + 1;
                }
            }
            i = end + 1;
        } else {
            // clang-format off
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
            // clang-format on
            PaneCell cell = pen;
            cell.glyph = capture.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}

constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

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
        // A cross-built program goes through the emulator the tests run under (words, unquoted).
        const char* launcher = std::getenv("TAMRIX_TEST_LAUNCHER");
        std::string script = "cd " + quoted(directory.path().string()) + " || exit 1\n" +
                             (launcher != nullptr ? std::string(launcher) + " " : std::string()) + quoted(TAMRIX_BINARY);
        for (const auto& argument : arguments) script += " " + quoted(argument);
        script += "\necho $? > exit-status.part && mv exit-status.part exit-status\nexec sleep 600\n";
        control_.write("run.sh", script);
        started_ = tmux("start-server \\; set -g status off \\; new-session -d -x " + std::to_string(size.columns) +
                        " -y " + std::to_string(size.rows) + " -s main " +
                        quoted("sh " + quoted((control_ / "run.sh").string()))) == 0;
    }
    ~TmuxRun() { tmux("kill-server"); }

    // Waits for the program to end; false if it never does.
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
    std::string capture() const { return outputOf(command("capture-pane -p -e -N -t main")); }
    // The whole history and the pane, each wrapped line joined to the line it continues.
    std::string captureLines() const { return outputOf(command("capture-pane -p -e -J -S - -t main")); }
    std::pair<int, int> cursor() const {
        const std::string position = outputOf(command("display-message -p -t main '#{cursor_y} #{cursor_x}'"));
        int y = -1, x = -1;
        std::sscanf(position.c_str(), "%d %d", &y, &x);
        return {y + 1, x + 1};
    }

    // Lines scrolled off the top of the pane into its history.
    int history() const { return std::atoi(outputOf(command("display-message -p -t main '#{history_size}'")).c_str()); }

private:
    std::string command(const std::string& what) const {
        return "env -u TMUX tmux -L " + server_ + " -f /dev/null " + what + " 2>/dev/null";
    }
    int tmux(const std::string& what) const { return std::system(command(what).c_str()); }

    static inline int counter_ = 0;
    std::string server_;
    ScratchDir control_;
    std::filesystem::path status_;
    bool started_ = false;
};

struct TerminalCase {
    std::string name;
    std::string commandWord;
    std::string info;  // info.txt, none when empty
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

// Every row as the cursor leaves it, and the row it stands on at the end if that holds
// anything: what a user is to see, line by line, on a terminal without room for the screen.
class RowsLeft : public Renderer {
public:
    std::vector<Console::Row> rows;
    void rowLeft(const Console& console, int row, Leaving) override { rows.push_back(console.row(row)); }
    void finish(const Console& console) override {
        const Console::Row& last = console.row(console.cursorRow());
        for (const Cell& cell : last) {
            if (cell.glyph != ' ' && cell.glyph != 0) {
                rows.push_back(last);
                break;
            }
        }
    }
};

bool sameCell(const PaneCell& got, const Cell& cell) {
    return got.glyph == cp437Glyph(cell.glyph) && got.foreground == (cell.foreground & 8) + ansiOfPc[cell.foreground & 7] &&
           got.background == ansiOfPc[cell.background] && got.blink == cell.blink && !got.otherAttribute;
}

std::string describe(const PaneCell& got, const Cell& cell) {
    std::ostringstream out;
    out << "pane shows '" << got.glyph << "' in ANSI " << got.foreground << " on " << got.background
        << (got.blink ? " blinking" : "") << ", model has byte " << int(cell.glyph) << " in PC " << int(cell.foreground)
        << " on " << int(cell.background) << (cell.blink ? " blinking" : "");
    return out.str();
}

// The pane of a terminal with room for the screen: the model's cells, row by row, and the
// cursor where the model has it, or at the start of the row below when the run ends
// inside a row (which on the terminal's last row scrolls it by one).
void expectScreen(const TmuxRun& run, const Console& model, PaneSize size) {
    const bool insideRow = model.cursorColumn() > 1 && !model.moveHeldBack();
    const int scrolled = insideRow && model.cursorRow() == size.rows ? 1 : 0;
    const auto pane = parsePane(run.capture());
    ASSERT_GE(pane.size(), static_cast<std::size_t>(size.rows));
    int mismatches = 0;
    for (int row = 1 + scrolled; row <= std::min(Console::rows, size.rows + scrolled); ++row) {
        const auto& shown = pane[static_cast<std::size_t>(row - 1 - scrolled)];
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(size.columns)) << "row " << row;
        for (int column = 1; column <= Console::columns; ++column) {
            const Cell& cell = model.cell(row, column);
            const PaneCell& got = shown[static_cast<std::size_t>(column - 1)];
            if (!sameCell(got, cell) && ++mismatches <= 5) {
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
    auto lines = parsePane(run.captureLines());
    for (auto& line : lines) {
        while (!line.empty() && line.back().glyph == " " && line.back().background == -1) line.pop_back();
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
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
            if (!sameCell(lines[i][column], rows[i][column]) && ++mismatches <= 5) {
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
    const TerminalCase cases[] = {
        {"a conversion", "2", testing::readSourceFile("examples/info.txt")},
        {"a conversion of a view with escape sequences in it", "1", hostileInfo()},
        {"the usage screen", "-h", ""},
        {"a failure report: no info.txt", "1", ""},
    };
    const PaneSize sizes[] = {{80, 25}, {80, 24}, {80, 20}, {60, 25}, {100, 15}, {40, 10}};
    for (const PaneSize size : sizes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " on " + std::to_string(size.columns) + " by " + std::to_string(size.rows));
            ScratchDir inProcess, onTerminal;
            if (!c.info.empty()) {
                inProcess.write("info.txt", c.info);
                onTerminal.write("info.txt", c.info);
            }
            RowsLeft rowsLeft;
            Console model(&rowsLeft);
            const int expectedStatus = runProgram(c.commandWord, model, inProcess.path());

            TmuxRun run(onTerminal, {c.commandWord}, size);
            ASSERT_TRUE(run.waitForExit()) << "the program did not end in the terminal";
            EXPECT_EQ(run.exitStatus(), expectedStatus);
            if (size.columns >= Console::columns && size.rows >= Console::lastOutputRow) {
                expectScreen(run, model, size);
            } else {
                expectLines(run, rowsLeft.rows, size.columns);
            }
        }
    }
}

}  // namespace
}  // namespace tamrix
