// The rows the line forms of the screen (the transcript, and the lines in colour on a small
// terminal) are to show, in order, worked out from the model's notices alone: a renderer
// that writes nothing and keeps the rows. A row is finished when the cursor leaves it in
// any way. At each moment the forms take rows (a line end, a present, a beep, a screen
// clear, the finish) every finished row but the one the cursor stands on is taken, top to
// bottom, as it stands; it counts as new unless it shows just what it showed when last
// counted. A row not counted since the last clear counts when a line end finished it,
// else only when it shows anything. At the finish the cursor's row counts as finished.
// What a row shows: its cells up to the last that shows, each glyph with byte 0 as a blank,
// and in colour the colours (of a blank only the background). No test framework in here:
// the fuzz build uses it too.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace tamrix::testing {

class RowsOut : public Renderer {
public:
    // In colour, a change of colours that shows is a change, and a blank on a background shows.
    explicit RowsOut(bool inColour) : inColour_(inColour) {}

    std::vector<Console::Row> rows;

    void aboutToClear(const Console& console) override { take(console, console.cursorRow()); }
    void screenCleared(const Console&) override {
        taken_.fill(std::nullopt);
        left_.fill(Left::no);
    }
    void rowLeft(const Console& console, int row, Leaving how) override {
        Left& left = left_[static_cast<std::size_t>(row - 1)];
        if (how == Leaving::lineEnd) {
            left = Left::byLineEnd;
            take(console, row < Console::lastOutputRow ? row + 1 : 0);
            if (row == Console::lastOutputRow) {
                // Rows 2..24 move up; what was taken for them moves with them.
                for (std::size_t at = 1; at + 1 < Console::lastOutputRow; ++at) {
                    taken_[at] = taken_[at + 1];
                    left_[at] = left_[at + 1];
                }
                taken_[Console::lastOutputRow - 1] = std::nullopt;
                left_[Console::lastOutputRow - 1] = Left::no;
            }
        } else if (left == Left::no) {
            left = Left::byCursor;
        }
    }
    void present(const Console& console) override { take(console, console.cursorRow()); }
    void beep(const Console& console) override { take(console, console.cursorRow()); }
    void finish(const Console& console) override {
        Left& left = left_[static_cast<std::size_t>(console.cursorRow() - 1)];
        if (left == Left::no) left = Left::byCursor;
        take(console, 0);
    }

private:
    enum class Left : unsigned char {
        no,
        byCursor,
        byLineEnd,
    };

    struct Shown {
        unsigned char glyph;
        int foreground, background;
        bool blink;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    // What the row shows, cell by cell, up to the last cell that shows.
    std::vector<Shown> shown(const Console::Row& row) const {
        std::vector<Shown> cells;
        for (const Cell& cell : row) {
            const bool blank = cell.glyph == ' ' || cell.glyph == 0;
            if (!inColour_) {
                cells.push_back({blank ? static_cast<unsigned char>(' ') : cell.glyph, 0, 0, false});
            } else if (blank) {
                cells.push_back({' ', 0, cell.background, false});
            } else {
                cells.push_back({cell.glyph, cell.foreground, cell.background, cell.blink});
            }
        }
        while (!cells.empty() && cells.back() == Shown{' ', 0, 0, false}) cells.pop_back();
        return cells;
    }

    // Every row left but `staying` (0: none), top to bottom.
    void take(const Console& console, int staying) {
        for (int row = 1; row <= Console::lastOutputRow; ++row) {
            const auto at = static_cast<std::size_t>(row - 1);
            if (left_[at] == Left::no || row == staying) continue;
            const Console::Row& cells = console.row(row);
            const bool goesOut = taken_[at] ? shown(cells) != shown(*taken_[at])
                                            : left_[at] == Left::byLineEnd || !shown(cells).empty();
            if (goesOut) {
                rows.push_back(cells);
                taken_[at] = cells;
            }
            left_[at] = Left::no;
        }
    }

    bool inColour_;
    std::array<std::optional<Console::Row>, Console::rows> taken_{};
    std::array<Left, Console::rows> left_{};
};

}  // namespace tamrix::testing
