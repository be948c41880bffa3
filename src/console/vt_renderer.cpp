// The screen on a VT/ANSI terminal. The terminal is brought up to the model only at a beep
// and at the finish: a run takes milliseconds, so nothing is lost to the eye, and the whole
// output goes out in one write. A record of what the terminal shows keeps each update to
// the cells that differ, and skips cursor moves and attribute changes that change nothing.
#include <algorithm>
#include <array>
#include <string>

#include "console/cp437.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

// The PC colours 0..7 by name on the ANSI colours: black, blue, green, cyan, red,
// magenta, brown (ANSI yellow), light grey (ANSI white). 8..15 are the bright ones.
constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int terminalDefault = -1;  // a colour the terminal chose itself

struct Attributes {
    int foreground = terminalDefault;
    int background = terminalDefault;
    bool blink = false;
    friend bool operator==(const Attributes&, const Attributes&) = default;
};

struct Shown {
    bool known = false;
    std::uint8_t glyph = ' ';
    Attributes attributes;
};

Attributes attributesOf(const Cell& cell) { return {cell.foreground, cell.background, cell.blink}; }

class VtRenderer final : public Renderer {
public:
    VtRenderer(OutputSink sink, terminal_io::Size size)
        : sink_(std::move(sink)),
          terminalColumns_(size.columns > 0 ? size.columns : Console::columns),
          rows_(std::min(Console::rows, size.rows > 0 ? size.rows : Console::rows)),
          columns_(std::min(Console::columns, terminalColumns_)) {}

    // On the terminal of `fd`, readied for the run and put back after the last write.
    explicit VtRenderer(int fd)
        : VtRenderer([fd](std::string_view bytes) { terminal_io::writeAll(fd, bytes); }, terminal_io::size(fd)) {
        terminalFd_ = fd;
        terminal_io::prepare(fd);
    }

    void screenCleared(const Console&) override { clearPending_ = true; }

    void beep(const Console& console) override {
        update(console);
        out_ += '\a';
        send();
    }

    void finish(const Console& console) override {
        update(console);
        if (console.moveHeldBack() && rows_ >= Console::lastOutputRow && columns_ == Console::columns) {
            // Drawing the last cell again leaves the terminal waiting to wrap, just like
            // the model, so whatever follows starts on a row of its own.
            draw(Console::lastOutputRow, Console::columns, console.cell(Console::lastOutputRow, Console::columns));
            out_ += "\x1b[0m";
        } else {
            out_ += "\x1b[0m";
            moveTo(std::min(console.cursorRow(), rows_), std::min(console.cursorColumn(), columns_));
        }
        pen_ = {};
        penKnown_ = false;
        send();
        if (terminalFd_ >= 0) terminal_io::restore(terminalFd_);
    }

private:
    void update(const Console& console) {
        if (clearPending_) {
            // Attributes off first, so that the terminal outside the 80 by 25 cells is
            // cleared to its own colours.
            out_ += "\x1b[0m\x1b[H\x1b[2J";
            pen_ = {};
            penKnown_ = true;
            cursorRow_ = 1;
            cursorColumn_ = 1;
            for (auto& row : shown_) row.fill(Shown{true, ' ', {}});
            clearPending_ = false;
        }
        for (int row = 1; row <= rows_; ++row) {
            const Console::Row& cells = console.row(row);
            for (int column = 1; column <= columns_; ++column) {
                const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
                const Shown& shown = shownAt(row, column);
                if (!shown.known || shown.glyph != cell.glyph || !(shown.attributes == attributesOf(cell))) {
                    draw(row, column, cell);
                }
            }
        }
    }

    void draw(int row, int column, const Cell& cell) {
        moveTo(row, column);
        setPen(attributesOf(cell));
        out_ += cp437Glyph(cell.glyph);
        shownAt(row, column) = Shown{true, cell.glyph, attributesOf(cell)};
        if (column < terminalColumns_) {
            cursorColumn_ = column + 1;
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

    void setPen(const Attributes& wanted) {
        std::string parameters;
        auto add = [&parameters](int value) {
            if (!parameters.empty()) parameters += ';';
            parameters += std::to_string(value);
        };
        if (!penKnown_) {
            add(0);
            pen_ = {};
        }
        if (wanted.blink != pen_.blink) add(wanted.blink ? 5 : 25);
        if (wanted.foreground != pen_.foreground) {
            add((wanted.foreground < 8 ? 30 : 90) + ansiOfPc[static_cast<std::size_t>(wanted.foreground & 7)]);
        }
        if (wanted.background != pen_.background) add(40 + ansiOfPc[static_cast<std::size_t>(wanted.background & 7)]);
        if (parameters.empty()) return;
        out_ += "\x1b[";
        out_ += parameters;
        out_ += 'm';
        pen_ = wanted;
        penKnown_ = true;
    }

    Shown& shownAt(int row, int column) {
        return shown_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }

    void send() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    OutputSink sink_;
    int terminalFd_ = -1;  // the terminal to put back at the finish, if any
    int terminalColumns_;
    int rows_;     // the part of the 80 by 25 screen the terminal can show
    int columns_;
    std::array<std::array<Shown, Console::columns>, Console::rows> shown_{};
    Attributes pen_;
    bool penKnown_ = false;
    int cursorRow_ = 0;  // 0: unknown
    int cursorColumn_ = 0;
    bool clearPending_ = false;
    std::string out_;
};

}  // namespace

std::unique_ptr<Renderer> makeVtRenderer(OutputSink sink, terminal_io::Size size) {
    return std::make_unique<VtRenderer>(std::move(sink), size);
}

std::unique_ptr<Renderer> makeVtRenderer(int fd) { return std::make_unique<VtRenderer>(fd); }

}  // namespace tamrix
