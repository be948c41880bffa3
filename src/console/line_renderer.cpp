// The screen as lines of text, for files, pipes and terminals too small for the screen.
//
// A row is finished when the cursor leaves it, by any move: a line end, a wrap, the
// line-fit move, a scroll, VT or a cursor code. Finished rows are taken at the line end
// that finishes a row, a present, a beep, a screen clear and the finish (where the
// cursor's row counts as finished too): every finished row but the one the cursor stands
// on, top to bottom, as it stands then. A row taken goes out as a line if it shows
// otherwise than when it last went out; one that has not gone out since the last clear
// goes out if it shows anything, or as an empty line when a line end finished it. What a
// row shows is its cells up to the last that shows: each glyph (byte 0 is a blank), and in
// colour its colours (of a blank only the background), so a change that shows nothing is
// no change. What was taken is written at each present, beep and the finish, in one write
// each (and whenever 16 KiB are collected).
//
// The renderer keeps what each row showed when it went out, rather than being told by the
// console which rows were written: a row written with what it showed is written, but not
// changed, and only the comparison with what went out can tell.
//
// Plain, for files and pipes: no colours or escape sequences, LF line ends. In colour, for
// a terminal too small for the screen: the colours of every cell shown, the attributes
// reset before each CR LF, BEL for a beep; the terminal wraps and scrolls.
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "console/cp437.h"
#include "console/cell_text.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

constexpr std::size_t flushThreshold = 16 * 1024;

bool isBlank(const Cell& cell) { return cell.glyph == ' ' || cell.glyph == 0; }

class LineRenderer final : public Renderer {
public:
    LineRenderer(OutputSink sink, bool inColour) : sink_(std::move(sink)), inColour_(inColour) {
        // What a run shows between two presents is mostly a few lines: room for them at
        // once rather than by doubling from nothing, and no more, so that the heap stays
        // on the pages the run touches anyway.
        out_.reserve(512);
    }

    void aboutToClear(const Console& console) override { take(console, console.cursorRow(), 0); }

    void screenCleared(const Console&) override {
        for (RowRecord& record : rows_) record = RowRecord{};
        scrolled_ = 0;
        anyFinished_ = false;
        recording_ = false;
    }

    void rowLeft(const Console& console, int row, Leaving how) override {
        if (how == Leaving::cursorMove) {
            if (!recording_) startRecording(console);
            record(row).finished = true;
            anyFinished_ = true;
            return;
        }
        // The row the cursor comes to is not done yet; from row 24 that is a new blank row.
        take(console, row < Console::lastOutputRow ? row + 1 : 0, row);
        if (row == Console::lastOutputRow) scrollRecords();
        if (out_.size() >= flushThreshold) send();
    }

    void present(const Console& console) override {
        take(console, console.cursorRow(), 0);
        send();
    }

    void beep(const Console& console) override {
        take(console, console.cursorRow(), 0);
        if (inColour_) out_ += '\a';
        send();
    }

    void finish(const Console& console) override {
        record(console.cursorRow()).finished = true;
        anyFinished_ = true;
        take(console, 0, 0);
        send();
    }

private:
    struct RowRecord {
        bool finished = false;   // the cursor left it since it was last taken
        bool wentOut = false;    // since the last clear
        std::size_t length = 0;  // of what went out: its cells up to the last that shows
    };

    // Top to bottom: `byLineEnd`, the row a line end finishes (0: none), and every finished
    // row but `staying`, the one the cursor stands on (0: none).
    void take(const Console& console, int staying, int byLineEnd) {
        if (!anyFinished_) {
            if (byLineEnd != 0) takeRow(console, byLineEnd, true);
            return;
        }
        anyFinished_ = false;
        for (int row = 1; row <= Console::lastOutputRow; ++row) {
            const bool finished = record(row).finished;
            if (row == byLineEnd) {
                takeRow(console, row, true);
            } else if (finished && row == staying) {
                anyFinished_ = true;  // taken once the cursor leaves it
            } else if (finished) {
                takeRow(console, row, false);
            }
        }
    }

    void takeRow(const Console& console, int row, bool byLineEnd) {
        RowRecord& taken = record(row);
        taken.finished = false;
        const Console::Row& cells = console.row(row);
        const std::size_t length = shownLength(cells, console.rowExtent(row));
        const bool goesOut = taken.wentOut ? !showsAsBefore(cells, length, taken) : byLineEnd || length > 0;
        if (!goesOut) return;
        taken.wentOut = true;
        taken.length = length;
        if (recording_) std::memcpy(sentCells(row), cells.data(), length * sizeof(Cell));
        appendCells(out_, cells.data(), length, inColour_ ? &pen_ : nullptr);
        if (inColour_) {
            pen_.reset(out_);
            out_ += "\r\n";
        } else {
            out_ += '\n';
        }
    }

    bool showsAsBefore(const Console::Row& cells, std::size_t length, const RowRecord& record) {
        if (length != record.length) return false;
        if (!recording_) return true;  // it still shows what it showed: see startRecording
        const unsigned char* before = sentCells(&record);
        for (std::size_t column = 0; column < length; ++column) {
            Cell sent;
            std::memcpy(&sent, before + column * sizeof(Cell), sizeof(Cell));
            if (!showSame(cells[column], sent)) return false;
        }
        return true;
    }

    // Until the cursor first goes to another row by a cursor code after a clear, it only
    // moves down onto rows that have not gone out, so every row that went out still shows
    // what it showed then: the cells are recorded from there on, and a run without such
    // codes spends nothing on them.
    void startRecording(const Console& console) {
        if (!sentCells_) sentCells_ = std::make_unique<SentCells>();
        for (int row = 1; row <= Console::lastOutputRow; ++row) {
            if (record(row).wentOut) std::memcpy(sentCells(row), console.row(row).data(), sizeof(Console::Row));
        }
        recording_ = true;
    }

    bool showSame(const Cell& a, const Cell& b) const {
        if (isBlank(a) || isBlank(b)) return isBlank(a) && isBlank(b) && (!inColour_ || a.background == b.background);
        return a.glyph == b.glyph && (!inColour_ || a == b);
    }

    // Row 1 has record 0; rows 2..24 take the others in turn from `scrolled_`, so that the
    // scroll that follows leaving row 24 moves their records up with them at no cost.
    static constexpr int scrollingRows = Console::lastOutputRow - 1;
    RowRecord& record(int row) {
        if (row == 1) return rows_[0];
        const int turned = row - 2 + scrolled_;  // below 2 * scrollingRows
        return rows_[static_cast<std::size_t>(1 + (turned < scrollingRows ? turned : turned - scrollingRows))];
    }
    void scrollRecords() {
        scrolled_ = (scrolled_ + 1) % scrollingRows;
        record(Console::lastOutputRow) = RowRecord{};
    }
    // The cells of a row as it went out, beside its record; read only while recording.
    unsigned char* sentCells(const RowRecord* record) {
        return (*sentCells_)[static_cast<std::size_t>(record - rows_.data())].data();
    }
    unsigned char* sentCells(int row) { return sentCells(&record(row)); }

    // Whether a cell at the end of a row shows: in colour, a blank on a background does.
    bool shows(const Cell& cell) const { return !isBlank(cell) || (inColour_ && cell.background != 0); }

    // The cells up to the last that shows something. Past the row's extent every cell is
    // the blank it was filled with, which shows in all of them or in none.
    std::size_t shownLength(const Console::Row& cells, int extent) const {
        std::size_t length = shows(cells.back()) ? cells.size() : static_cast<std::size_t>(extent);
        while (length > 0 && !shows(cells[length - 1])) --length;
        return length;
    }

    void send() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    OutputSink sink_;
    bool inColour_;
    Pen pen_;
    std::string out_;
    std::array<RowRecord, Console::lastOutputRow> rows_{};
    int scrolled_ = 0;
    bool anyFinished_ = false;  // a row finished otherwise than by a line end since the last take
    bool recording_ = false;
    // Made at the first recording: a run without cursor codes spends nothing on them, not
    // even the pages they would spread its heap over.
    using SentCells = std::array<std::array<unsigned char, sizeof(Console::Row)>, Console::lastOutputRow>;
    std::unique_ptr<SentCells> sentCells_;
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
