// The screen as lines of text, for files, pipes and terminals too small for the screen.
// Each row goes out once the cursor has left it, as it stands then: by a line end, a wrap
// or a scroll it goes out at once; by VT or a cursor code to another row it goes out at
// the next write (the next row left by a line end, a present, a beep, the finish), so
// that a row the cursor leaves upward and never comes back to is there too, and rows the
// cursor merely passes over are not written half done. Rows that go out together go in
// the order of the screen. A row goes out again only if it changed since it went out (it
// was written over after the cursor came back to it); a row left by a cursor code that
// shows nothing and never went out adds nothing. At the finish the row the cursor stands
// on goes out too, if it shows anything and changed since it went out. A screen clear
// wipes what was not yet out. Trailing blanks are dropped.
//
// Plain, for files and pipes: no colours or escape sequences, LF line ends. In colour, for
// a terminal too small for the screen: the colours of every cell shown, the attributes
// reset before each CR LF, BEL for a beep; the terminal wraps and scrolls.
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/cp437.h"
#include "console/cell_text.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

constexpr std::size_t flushThreshold = 16 * 1024;

class LineRenderer final : public Renderer {
public:
    LineRenderer(OutputSink sink, bool inColour) : sink_(std::move(sink)), inColour_(inColour) {}

    void screenCleared(const Console&) override {
        sent_.fill(false);
        due_.fill(false);
        anyDue_ = false;
        tracking_ = false;
    }

    void rowLeft(const Console& console, int row, Leaving how) override {
        const auto index = static_cast<std::size_t>(row - 1);
        if (how == Leaving::cursorMove) {
            if (!tracking_) startTracking(console);
            due_[index] = true;
            anyDue_ = true;
            return;
        }
        if (anyDue_) {
            // The row the cursor comes to is not done yet; from row 24 that is a new blank row.
            sendDue(console, row < Console::lastOutputRow ? row + 1 : 0, row);
        } else if (!sent_[index] || changed(console.row(row), index)) {
            appendRow(console.row(row), index);
        }
        if (row == Console::lastOutputRow) scrollRecords();
        if (out_.size() >= flushThreshold) send();
    }

    void present(const Console& console) override {
        if (anyDue_) sendDue(console, console.cursorRow(), 0);
        send();
    }

    void beep(const Console& console) override {
        if (anyDue_) sendDue(console, console.cursorRow(), 0);
        if (inColour_) out_ += '\a';
        send();
    }

    void finish(const Console& console) override {
        // The cursor's row is as good as left: it goes out as one left by a cursor code.
        due_[static_cast<std::size_t>(console.cursorRow() - 1)] = true;
        sendDue(console, 0, 0);
        send();
    }

private:
    // Top to bottom: `leaving` (a row left by a line end; 0 for none), and every row left
    // by a cursor code since the last write that is to go out, but `skipped` (the cursor's
    // row, not left yet; 0 for none).
    void sendDue(const Console& console, int skipped, int leaving) {
        anyDue_ = false;
        for (int row = 1; row <= Console::lastOutputRow; ++row) {
            const auto at = static_cast<std::size_t>(row - 1);
            if (row == leaving) {
                if (!sent_[at] || changed(console.row(row), at)) appendRow(console.row(row), at);
                continue;
            }
            if (!due_[at]) continue;
            if (row == skipped) {
                anyDue_ = true;  // still due once the cursor leaves it
                continue;
            }
            const Console::Row& cells = console.row(row);
            if (sent_[at] ? changed(cells, at) : shownLength(cells) > 0) appendRow(cells, at);
            due_[at] = false;
        }
    }

    // Whether a row shows otherwise than when it went out: in the glyphs, and in colour
    // also in the colours.
    bool changed(const Console::Row& cells, std::size_t at) const {
        if (!tracking_) return false;
        const unsigned char* before = sentCells_[at].data();
        if (inColour_) return std::memcmp(before, cells.data(), sizeof cells) != 0;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (before[column * sizeof(Cell) + offsetof(Cell, glyph)] != cells[column].glyph) return true;
        }
        return false;
    }

    // Until the cursor first goes to another row by a cursor code, it only ever moves down
    // onto rows that never went out, so each row that went out still shows what it showed
    // then: what they show is taken from there on, at no cost to a run without such codes.
    void startTracking(const Console& console) {
        for (std::size_t at = 0; at < sent_.size(); ++at) {
            if (sent_[at]) std::memcpy(sentCells_[at].data(), console.row(static_cast<int>(at) + 1).data(), sizeof(Console::Row));
        }
        tracking_ = true;
    }

    // The scroll that follows leaving row 24: rows 2..24 move up, what went out with them.
    void scrollRecords() {
        for (std::size_t at = 1; at + 1 < Console::lastOutputRow; ++at) {
            sent_[at] = sent_[at + 1];
            due_[at] = due_[at + 1];
            if (tracking_) sentCells_[at] = sentCells_[at + 1];
        }
        sent_[Console::lastOutputRow - 1] = false;
        due_[Console::lastOutputRow - 1] = false;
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

    void appendRow(const Console::Row& cells, std::size_t at) {
        sent_[at] = true;
        due_[at] = false;
        if (tracking_) std::memcpy(sentCells_[at].data(), cells.data(), sizeof cells);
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
    // For each row of the screen: whether it went out since the last clear, what it showed
    // then, and whether the cursor left it by a cursor code since.
    std::array<bool, Console::rows> sent_{};
    std::array<bool, Console::rows> due_{};
    bool anyDue_ = false;
    bool tracking_ = false;
    // The cells' bytes, read only while tracking: left unset, they cost a run nothing.
    std::array<std::array<unsigned char, sizeof(Console::Row)>, Console::rows> sentCells_;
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
