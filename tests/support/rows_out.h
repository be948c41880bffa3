// The rows the line forms of the screen (the transcript, and the lines in colour on a small
// terminal) are to show, in order, worked out from the model's notices alone: a renderer
// that writes nothing and keeps the rows. A row counts as left when the cursor leaves it in
// any way; at each moment the forms write (a row left by a line end, a present, a beep,
// the finish) every row left since, but the one the cursor stands on, is taken top to
// bottom as it stands, unless it shows just what it showed when last taken. A row never
// taken counts as new when the cursor left it by a line end, else only when it shows
// anything. At the finish the cursor's row counts as left. No test framework in here: the
// fuzz build uses it too.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace tamrix::testing {

class RowsOut : public Renderer {
public:
    // In colour, a change of colours alone is a change, and a blank on a background shows.
    explicit RowsOut(bool inColour) : inColour_(inColour) {}

    std::vector<Console::Row> rows;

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

    bool showsAnything(const Console::Row& row) const {
        for (const Cell& cell : row) {
            if ((cell.glyph != ' ' && cell.glyph != 0) || (inColour_ && cell.background != 0)) return true;
        }
        return false;
    }

    bool sameAsTaken(const Console::Row& row, const Console::Row& taken) const {
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (row[column].glyph != taken[column].glyph) return false;
            if (inColour_ && !(row[column] == taken[column])) return false;
        }
        return true;
    }

    // Every row left but `staying` (0: none), top to bottom.
    void take(const Console& console, int staying) {
        for (int row = 1; row <= Console::lastOutputRow; ++row) {
            const auto at = static_cast<std::size_t>(row - 1);
            if (left_[at] == Left::no || row == staying) continue;
            const Console::Row& cells = console.row(row);
            const bool goesOut = taken_[at] ? !sameAsTaken(cells, *taken_[at])
                                            : left_[at] == Left::byLineEnd || showsAnything(cells);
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
