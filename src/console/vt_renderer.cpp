// The screen on a VT/ANSI terminal of at least 80 by 24 cells: the model is drawn in its
// top-left 80 by 25 cells with cursor positioning; a record of what the terminal shows
// keeps each update to the cells that differ, and skips cursor moves and attribute changes
// that change nothing. (A smaller terminal has no room for the screen: terminal.cpp gives
// it the lines in colour of line_renderer.cpp instead.)
// The colours and glyphs become terminal text in cell_text.h (the PC colours mapped onto
// the ANSI ones by name).
//
// The terminal is brought up to the model at each present, beep and the finish, in one
// write each, and every write leaves it usable should the process end right after it:
// attributes reset, the cursor where the model has it, no mode or region left set.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/cp437.h"
#include "console/cell_text.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

static_assert(std::has_unique_object_representations_v<Cell>, "rows are compared byte by byte");

// What a row of the terminal is known to show: nothing known (before the first clear), the
// terminal's blanks in its own colours (after a clear), or the model's cells as drawn.
enum class RowShows : std::uint8_t {
    unknown,
    cleared,
    drawn
};

// One compare of the four bytes, where the members one by one take four.
bool same(const Cell& a, const Cell& b) {
    std::uint32_t x;
    std::uint32_t y;
    static_assert(sizeof x == sizeof(Cell));
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

class VtRenderer final : public Renderer {
public:
    VtRenderer(OutputSink sink, terminal_io::Size size)
        : sink_(std::move(sink)),
          terminalRows_(size.rows > 0 ? size.rows : Console::rows),
          terminalColumns_(size.columns > 0 ? size.columns : Console::columns),
          rows_(std::min(Console::rows, terminalRows_)) {}

    void screenCleared(const Console&) override { clearPending_ = true; }

    void present(const Console& console) override {
        update(console);
        endWrite(console);
    }

    void beep(const Console& console) override {
        update(console);
        out_ += '\a';
        endWrite(console);
    }

    void finish(const Console& console) override {
        update(console);
        if (console.moveHeldBack() && terminalColumns_ == Console::columns) {
            // Drawing the last cell again leaves the terminal waiting to wrap, just like
            // the model, so whatever follows starts on a row of its own.
            draw(Console::lastOutputRow, console.row(Console::lastOutputRow), Console::columns - 1, Console::columns);
            pen_.reset(out_);
        } else if (console.moveHeldBack() || console.cursorColumn() > 1) {
            // The shell's prompt gets a row of its own: the start of the row below, which
            // on the terminal's last row means a scroll.
            pen_.reset(out_);
            const int below = console.moveHeldBack() ? Console::lastOutputRow + 1 : console.cursorRow() + 1;
            if (below <= terminalRows_) {
                moveTo(below, 1);
            } else {
                moveTo(console.cursorRow(), 1);
                out_ += "\r\n";
            }
        } else {
            pen_.reset(out_);
            moveTo(console.cursorRow(), console.cursorColumn());
        }
        send();
    }

private:
    void update(const Console& console) {
        if (clearPending_) {
            // Attributes off first, so that the terminal outside the 80 by 25 cells is
            // cleared to its own colours.
            out_ += "\x1b[0m\x1b[H\x1b[2J";
            pen_.assumeReset();
            cursorRow_ = 1;
            cursorColumn_ = 1;
            rowShows_.fill(RowShows::cleared);
            clearPending_ = false;
        }
        for (int row = 1; row <= rows_; ++row) {
            const auto index = static_cast<std::size_t>(row - 1);
            const Console::Row& cells = console.row(row);
            Console::Row& drawn = drawn_[index];
            if (rowShows_[index] == RowShows::drawn) {
                if (std::memcmp(drawn.data(), cells.data(), sizeof cells) == 0) continue;
                std::size_t column = 0;
                while (column < cells.size()) {
                    if (same(drawn[column], cells[column])) {
                        ++column;
                        continue;
                    }
                    std::size_t end = column + 1;
                    while (end < cells.size() && !same(drawn[end], cells[end])) ++end;
                    draw(row, cells, column, end);
                    column = end;
                }
            } else {
                // No cell of the model is in the terminal's own colours: every one is drawn.
                draw(row, cells, 0, cells.size());
                rowShows_[index] = RowShows::drawn;
            }
            drawn = cells;
        }
    }

    // The end of every write but the last: the terminal's own attributes, and its cursor
    // where the model's stands.
    void endWrite(const Console& console) {
        pen_.reset(out_);
        moveTo(console.cursorRow(), console.cursorColumn());
        send();
    }

    // The cells [first, end) of `row`, counted from 0.
    void draw(int row, const Console::Row& cells, std::size_t first, std::size_t end) {
        moveTo(row, static_cast<int>(first) + 1);
        appendCells(out_, cells.data() + first, end - first, &pen_);
        if (static_cast<int>(end) < terminalColumns_) {
            cursorColumn_ = static_cast<int>(end) + 1;
        } else {
            cursorRow_ = 0;  // waiting to wrap: where the next character goes is the terminal's affair
        }
    }

    void moveTo(int row, int column) {
        if (row == cursorRow_ && column == cursorColumn_) return;
        out_ += "\x1b[";
        out_ += std::to_string(row);
        out_ += ';';
        out_ += std::to_string(column);
        out_ += 'H';
        cursorRow_ = row;
        cursorColumn_ = column;
    }

    void send() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    OutputSink sink_;
    int terminalRows_;
    int terminalColumns_;
    int rows_;  // the rows of the 80 by 25 screen the terminal has: 24 or 25
    std::array<RowShows, Console::rows> rowShows_{};
    std::array<Console::Row, Console::rows> drawn_;  // the cells of the rows drawn
    Pen pen_;
    int cursorRow_ = 0;  // 0: unknown
    int cursorColumn_ = 0;
    bool clearPending_ = false;
    std::string out_;
};

}  // namespace

std::unique_ptr<Renderer> makeVtRenderer(OutputSink sink, terminal_io::Size size) {
    return std::make_unique<VtRenderer>(std::move(sink), size);
}

}  // namespace tamrix
