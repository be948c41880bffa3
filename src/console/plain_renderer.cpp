// The screen as lines of text: each row once the cursor leaves it (a line end, a wrap, a
// scroll), as it stands then, and at the finish the row the cursor stands on, if it holds
// anything; so every row the run shows is there, whole and in order. Trailing blanks are
// dropped. Plain, for files and pipes: no colours or escape sequences, LF line ends. In
// colour, for a terminal too small for the screen: the colours of every cell shown, the
// attributes reset before each CR LF, BEL for a beep; the terminal wraps and scrolls.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/cp437.h"
#include "console/sgr.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

constexpr std::size_t flushThreshold = 16 * 1024;

class LineRenderer final : public Renderer {
public:
    LineRenderer(OutputSink sink, bool inColour) : sink_(std::move(sink)), inColour_(inColour) {}

    void rowLeft(const Console& console, int row) override {
        appendRow(console.row(row));
        if (out_.size() >= flushThreshold) send();
    }

    void present(const Console&) override { send(); }

    void beep(const Console&) override {
        if (inColour_) out_ += '\a';
        send();
    }

    void finish(const Console& console) override {
        const Console::Row& last = console.row(console.cursorRow());
        if (shownLength(last) > 0) appendRow(last);
        send();
    }

private:
    // Whether a cell at the end of a row shows. Byte 0 looks like a blank, so it is
    // dropped at the end of a row like one; in colour, a blank on a background shows.
    bool shows(const Cell& cell) const {
        return (cell.glyph != ' ' && cell.glyph != 0) || (inColour_ && cell.background != 0);
    }

    // The cells up to the last that shows something.
    std::size_t shownLength(const Console::Row& cells) const {
        std::size_t length = skipRepeatedBlanks(cells);
        while (length > 0 && !shows(cells[length - 1])) --length;
        return length;
    }

    // A row mostly ends in copies of one blank cell, the one a clear or a scroll filled it
    // with: those are passed eight at a time, a comparison of 32 bytes each. Gives the
    // length that is left; the cells are still looked at one by one from there.
    std::size_t skipRepeatedBlanks(const Console::Row& cells) const {
        static_assert(sizeof(Cell) == 4 && std::is_trivially_copyable_v<Cell>, "cells compare as their bytes");
        const Cell last = cells.back();
        if (shows(last)) return cells.size();
        constexpr std::size_t group = 8;
        std::array<Cell, group> repeated;
        repeated.fill(last);
        std::size_t length = cells.size();
        while (length >= group && std::memcmp(&cells[length - group], repeated.data(), sizeof repeated) == 0)
            length -= group;
        return length;
    }

    void appendRow(const Console::Row& cells) {
        appendCells(out_, cells.data(), shownLength(cells), inColour_ ? &pen_ : nullptr);
        if (inColour_) {
            pen_.reset(out_);
            out_ += "\r\n";
        } else {
            out_ += '\n';
        }
    }

    void send() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    OutputSink sink_;
    bool inColour_;
    Pen pen_;
    std::string out_;
};

}  // namespace

std::unique_ptr<Renderer> makePlainRenderer(OutputSink sink) {
    return std::make_unique<LineRenderer>(std::move(sink), false);
}

std::unique_ptr<Renderer> makeColourLineRenderer(OutputSink sink) {
    return std::make_unique<LineRenderer>(std::move(sink), true);
}

std::unique_ptr<Renderer> makePlainRenderer(int fd) {
    return makePlainRenderer([fd](std::string_view bytes) { terminal_io::writeAll(fd, bytes); });
}

}  // namespace tamrix
