// The screen and its two renderers on any sequence of console operations and any bytes
// shown. On a terminal with room for the screen, a small terminal emulator plays back what
// the VT renderer sent, and at the end the emulated terminal must show exactly the model:
// every cell's glyph and colours, and the cursor where the model has it (or at the start
// of the row below when the run ends inside a row). On a smaller terminal the VT renderer
// writes lines in colour, and they must be the rows as the cursor left them, glyphs and
// colours, without a cursor move. The transcript must be the same rows as plain lines.
// After every write the terminal's attributes are its own again. Neither renderer may let
// a control byte of the shown text through raw; the transcript is UTF-8 text with LF line
// ends and nothing else.
//
// Input: two bytes choose the terminal's rows and columns (0: unknown, 80 by 25); then
// operations, each an opcode byte and its operands (opcode 3 is a line end, or a present
// from 128 on).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "console/cp437.h"
#include "numbers/number_text.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace {

using tamrix::Cell;
using tamrix::Console;
using tamrix::Extended;
using tamrix::RunFailure;
using tamrix::Site;
using tamrix::fuzz::visible;

// The PC colours 0..7 by name on the ANSI colours 0..7.
constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    int foreground = -1;  // ANSI 0..15, -1 the terminal's own
    int background = -1;  // ANSI 0..7
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct TerminalCell {
    std::string glyph = " ";
    Pen pen;
};

// Just enough of a VT terminal for what the renderer may send: CSI H, CSI J, CSI m,
// BEL and UTF-8 text, with the wrap that waits after the last column.
class Terminal {
public:
    Terminal(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

    void play(std::string_view bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                at = escape(bytes, at);
            } else if (byte == 0x07) {
                ++at;
            } else if (byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
                // The renderer's own line end, sent only to go below the run's last row.
                column_ = 1;
                waitingToWrap_ = false;
                lineFeed();
                at += 2;
            } else {
                TAMRIX_FUZZ_CHECK(byte >= 0x20 && byte != 0x7f, "raw control byte %02X sent to the terminal at %zu", byte, at);
                at = glyph(bytes, at);
            }
        }
    }

    const TerminalCell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    int row() const { return row_; }
    int column() const { return column_; }
    bool waitingToWrap() const { return waitingToWrap_; }
    const Pen& pen() const { return pen_; }

private:
    void lineFeed() {
        if (row_ == rows_) {
            std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
            std::fill(cells_.end() - columns_, cells_.end(), TerminalCell{" ", Pen{-1, pen_.background, false}});
        } else {
            ++row_;
        }
    }

    TerminalCell& cellAt(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))]; }

    std::size_t escape(std::string_view bytes, std::size_t at) {
        TAMRIX_FUZZ_CHECK(at + 1 < bytes.size() && bytes[at + 1] == '[', "ESC not followed by [ at %zu", at);
        std::size_t end = at + 2;
        std::vector<int> parameters{0};
        bool any = false;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            if (bytes[end] == ';') {
                parameters.push_back(0);
            } else {
                parameters.back() = std::min(parameters.back() * 10 + (bytes[end] - '0'), 100000);
                any = true;
            }
            ++end;
        }
        TAMRIX_FUZZ_CHECK(end < bytes.size(), "unfinished escape sequence at %zu", at);
        const char final = bytes[end];
        switch (final) {
            case 'H': {
                const int row = parameters[0] == 0 ? 1 : parameters[0];
                const int column = parameters.size() > 1 && parameters[1] != 0 ? parameters[1] : 1;
                TAMRIX_FUZZ_CHECK(parameters.size() <= 2 && row <= rows_ && column <= columns_,
                                  "cursor sent to row %d, column %d of a %d by %d terminal", row, column, columns_, rows_);
                row_ = row;
                column_ = column;
                waitingToWrap_ = false;
                break;
            }
            case 'J':
                TAMRIX_FUZZ_CHECK(parameters.size() == 1 && parameters[0] == 2, "erase other than the whole screen");
                for (auto& cell : cells_) cell = TerminalCell{" ", Pen{-1, pen_.background, false}};
                break;
            case 'm':
                for (const int p : parameters) sgr(p);
                break;
            default:
                TAMRIX_FUZZ_CHECK(false, "unexpected escape sequence ending in %02X (parameters %s)",
                                  static_cast<unsigned char>(final), any ? "given" : "none");
        }
        return end + 1;
    }

    void sgr(int p) {
        if (p == 0) {
            pen_ = Pen{};
        } else if (p == 5) {
            pen_.blink = true;
        } else if (p == 25) {
            pen_.blink = false;
        } else if (p >= 30 && p <= 37) {
            pen_.foreground = p - 30;
        } else if (p >= 90 && p <= 97) {
            pen_.foreground = p - 90 + 8;
        } else if (p >= 40 && p <= 47) {
            pen_.background = p - 40;
        } else {
            TAMRIX_FUZZ_CHECK(false, "unexpected SGR parameter %d", p);
        }
    }

    std::size_t glyph(std::string_view bytes, std::size_t at) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // clang-format off
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        // clang-format on
        TAMRIX_FUZZ_CHECK(length > 0 && at + length <= bytes.size(), "broken UTF-8 at %zu", at);
        for (std::size_t i = 1; i < length; ++i) {
            TAMRIX_FUZZ_CHECK((static_cast<unsigned char>(bytes[at + i]) & 0xc0) == 0x80, "broken UTF-8 at %zu", at);
        }
        if (waitingToWrap_) {
            waitingToWrap_ = false;
            column_ = 1;
            lineFeed();
        }
        TAMRIX_FUZZ_CHECK(row_ >= 1, "text sent before the cursor was placed");
        cellAt(row_, column_) = TerminalCell{std::string(bytes.substr(at, length)), pen_};
        if (column_ == columns_) {
            waitingToWrap_ = true;
        } else {
            ++column_;
        }
        return at + length;
    }

    int rows_;
    int columns_;
    std::vector<TerminalCell> cells_;
    Pen pen_;
    int row_ = 0;  // unknown until the first move or clear
    int column_ = 0;
    bool waitingToWrap_ = false;
};

class Input {
public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
    std::string_view text(std::size_t length) {
        const std::string_view taken = bytes_.substr(std::min(at_, bytes_.size()), length);
        at_ += taken.size();
        return taken;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The same operation on every console.
void operate(Input& input, const std::array<Console*, 3>& consoles) {
    const auto both = [&](auto&& action) {
        for (Console* console : consoles) {
            try {
                action(*console);
            } catch (const RunFailure&) {
                // A refused colour or number: the model stays as it was.
            }
        }
    };
    const std::uint8_t opcode = input.byte();
    switch (opcode % 8) {
        case 0:
        case 1:
        case 2: {
            const std::string_view text = input.text(input.byte());
            both([&](Console& c) { c.showText(text); });
            break;
        }
        case 3:
            if (opcode >= 128) {
                both([](Console& c) { c.present(); });
            } else {
                both([](Console& c) { c.showLineEnd(); });
            }
            break;
        case 4: {
            const int foreground = input.byte() % 40 - 4;
            const int background = input.byte() % 20 - 2;
            both([&](Console& c) { c.setColour(foreground, background, Site::infoColour); });
            break;
        }
        case 5: both([](Console& c) { c.clearScreen(); }); break;
        case 6: {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = bits << 8 | input.byte();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            both([&](Console& c) { c.showNumber(Extended::fromFloat(value), Site::versionLine); });
            break;
        }
        case 7: {
            const auto error = static_cast<tamrix::RunError>(input.byte());
            const auto site = static_cast<Site>(input.byte() * 4);
            both([&](Console& c) { c.showFailureReport(error, site); });
            break;
        }
    }
}

// Every row as the cursor leaves it, and the row it stands on at the end: what the line
// forms must show, in order (the last row only if it shows anything).
class RowsLeft : public tamrix::Renderer {
public:
    std::vector<Console::Row> rows;
    Console::Row last{};
    void rowLeft(const Console& console, int row) override { rows.push_back(console.row(row)); }
    void finish(const Console& console) override { last = console.row(console.cursorRow()); }
};

Pen penOf(const Cell& cell) {
    return Pen{(cell.foreground < 8 ? 0 : 8) + ansiOfPc[cell.foreground & 7], ansiOfPc[cell.background & 7], cell.blink};
}

bool blankAtEnd(const Cell& cell, bool inColour) {
    return (cell.glyph == ' ' || cell.glyph == 0) && (!inColour || cell.background == 0);
}

std::size_t shownLength(const Console::Row& row, bool inColour) {
    std::size_t length = row.size();
    while (length > 0 && blankAtEnd(row[length - 1], inColour)) --length;
    return length;
}

// The lines in colour of a terminal without room for the screen, each the glyphs and pens
// of one row. Only SGR sequences, BEL and CR LF may come between the glyphs, and every
// write must leave the terminal's own attributes in force.
void checkColourLines(const std::vector<std::string>& writes, const std::vector<Console::Row>& rows) {
    std::vector<std::vector<TerminalCell>> lines(1);
    Pen pen;
    for (const std::string& write : writes) {
        const std::string_view bytes = write;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                TAMRIX_FUZZ_CHECK(at + 1 < bytes.size() && bytes[at + 1] == '[', "ESC not followed by [ at %zu", at);
                std::size_t end = at + 2;
                std::vector<int> parameters{0};
                while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
                    if (bytes[end] == ';') {
                        parameters.push_back(0);
                    } else {
                        parameters.back() = std::min(parameters.back() * 10 + (bytes[end] - '0'), 1000);
                    }
                    ++end;
                }
                TAMRIX_FUZZ_CHECK(end < bytes.size() && bytes[end] == 'm', "a sequence other than SGR in the lines at %zu", at);
                for (const int p : parameters) {
                    if (p == 0) pen = Pen{};
                    else if (p == 5) pen.blink = true;
                    else if (p == 25) pen.blink = false;
                    else if (p >= 30 && p <= 37) pen.foreground = p - 30;
                    else if (p >= 90 && p <= 97) pen.foreground = p - 90 + 8;
                    else if (p >= 40 && p <= 47) pen.background = p - 40;
                    else TAMRIX_FUZZ_CHECK(false, "unexpected SGR parameter %d", p);
                }
                at = end + 1;
            } else if (byte == 0x07) {
                ++at;
            } else if (byte == '\r') {
                TAMRIX_FUZZ_CHECK(at + 1 < bytes.size() && bytes[at + 1] == '\n', "CR without LF at %zu", at);
                TAMRIX_FUZZ_CHECK(pen == Pen{}, "a line ends with attributes set");
                lines.emplace_back();
                at += 2;
            } else {
                // clang-format off
                TAMRIX_FUZZ_CHECK(byte >= 0x20 && byte != 0x7f, "raw control byte %02X sent to the terminal at %zu", byte, at);
                const std::size_t length = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
                // clang-format on
                TAMRIX_FUZZ_CHECK(length > 0 && at + length <= bytes.size(), "broken UTF-8 at %zu", at);
                lines.back().push_back(TerminalCell{std::string(bytes.substr(at, length)), pen});
                at += length;
            }
        }
        TAMRIX_FUZZ_CHECK(pen == Pen{}, "a write ends with attributes set");
    }
    TAMRIX_FUZZ_CHECK(lines.back().empty(), "the last line has no line end");
    lines.pop_back();
    TAMRIX_FUZZ_CHECK(lines.size() == rows.size(), "%zu lines for %zu rows left", lines.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t length = shownLength(rows[i], true);
        TAMRIX_FUZZ_CHECK(lines[i].size() == length, "line %zu has %zu cells, its row %zu", i + 1, lines[i].size(), length);
        for (std::size_t column = 0; column < length; ++column) {
            const Cell& cell = rows[i][column];
            TAMRIX_FUZZ_CHECK(lines[i][column].glyph == tamrix::cp437Glyph(cell.glyph) && lines[i][column].pen == penOf(cell),
                              "line %zu, column %zu shows \"%s\", the row holds byte %02X in %d on %d", i + 1, column + 1,
                              visible(lines[i][column].glyph).c_str(), cell.glyph, cell.foreground, cell.background);
        }
    }
}

std::vector<Console::Row> rowsShown(const RowsLeft& left, bool inColour) {
    std::vector<Console::Row> rows = left.rows;
    if (shownLength(left.last, inColour) > 0) rows.push_back(left.last);
    return rows;
}

// The transcript: the same rows as plain lines.
void checkTranscript(const std::string& transcript, const std::vector<Console::Row>& rows) {
    std::string expected;
    for (const Console::Row& row : rows) {
        const std::size_t length = shownLength(row, false);
        for (std::size_t column = 0; column < length; ++column) expected += tamrix::cp437Glyph(row[column].glyph);
        expected += '\n';
    }
    TAMRIX_FUZZ_CHECK(transcript == expected, "the transcript is not the rows left: \"%s\"", visible(transcript).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const tamrix::terminal_io::Size terminalSize{input.byte() % 30, input.byte() % 100};
    const int rows = terminalSize.rows > 0 ? terminalSize.rows : Console::rows;
    const int columns = terminalSize.columns > 0 ? terminalSize.columns : Console::columns;
    const bool screen = tamrix::hasRoomForTheScreen(terminalSize);

    std::vector<std::string> vtWrites;
    std::string transcript;
    const auto vtRenderer = tamrix::makeVtRenderer([&](std::string_view bytes) { vtWrites.emplace_back(bytes); }, terminalSize);
    const auto plainRenderer = tamrix::makePlainRenderer([&](std::string_view bytes) { transcript += bytes; });
    RowsLeft rowsLeft;
    Console vt(vtRenderer.get());
    Console plain(plainRenderer.get());
    Console recorded(&rowsLeft);
    const std::array<Console*, 3> consoles = {&vt, &plain, &recorded};
    for (Console* console : consoles) console->clearScreen();
    for (int operations = 0; !input.empty() && operations < 2000; ++operations) operate(input, consoles);
    for (Console* console : consoles) console->finish();

    for (int row = 1; row <= Console::rows; ++row) {
        TAMRIX_FUZZ_CHECK(vt.rowGlyphs(row) == plain.rowGlyphs(row) && vt.rowGlyphs(row) == recorded.rowGlyphs(row),
                          "the models differ on row %d", row);
    }

    // The transcript: UTF-8 glyphs and LF line ends only.
    for (const char c : transcript) {
        const auto byte = static_cast<unsigned char>(c);
        TAMRIX_FUZZ_CHECK(byte == '\n' || (byte >= 0x20 && byte != 0x7f), "raw byte %02X in the transcript", byte);
    }
    checkTranscript(transcript, rowsShown(rowsLeft, false));

    if (!screen) {
        checkColourLines(vtWrites, rowsShown(rowsLeft, true));
        return 0;
    }

    Terminal terminal(rows, columns);
    for (const std::string& write : vtWrites) {
        terminal.play(write);
        TAMRIX_FUZZ_CHECK(terminal.pen() == Pen{}, "a write ends with attributes set");
    }
    // Where the run ends inside a row (or with the move after column 80 held back, on a
    // terminal wider than the screen), the cursor goes to the start of the row below; on
    // the terminal's last row that scrolls it by one.
    const bool heldBack = vt.moveHeldBack();
    const bool toRowBelow = heldBack ? columns != Console::columns : vt.cursorColumn() > 1;
    const int rowBelow = heldBack ? Console::lastOutputRow + 1 : vt.cursorRow() + 1;
    const int scrolled = toRowBelow && rowBelow > rows ? 1 : 0;
    const int shownRows = std::min(rows, Console::rows);  // the rows drawn; a scroll takes the first off
    for (int row = 1 + scrolled; row <= shownRows; ++row) {
        for (int column = 1; column <= Console::columns; ++column) {
            const Cell& cell = vt.cell(row, column);
            const TerminalCell& shown = terminal.cell(row - scrolled, column);
            const std::string_view expected = tamrix::cp437Glyph(cell.glyph);
            TAMRIX_FUZZ_CHECK(shown.glyph == expected, "row %d, column %d shows \"%s\", the model holds byte %02X", row,
                              column, visible(shown.glyph).c_str(), cell.glyph);
            TAMRIX_FUZZ_CHECK(shown.pen == penOf(cell), "row %d, column %d in colour %d on %d (blink %d), the model has %d on %d",
                              row, column, shown.pen.foreground, shown.pen.background, shown.pen.blink, cell.foreground,
                              cell.background);
        }
    }
    if (toRowBelow) {
        TAMRIX_FUZZ_CHECK(terminal.row() == std::min(rowBelow, rows) && terminal.column() == 1 && !terminal.waitingToWrap(),
                          "terminal cursor at %d,%d, not at the start of the row below %d", terminal.row(), terminal.column(),
                          rowBelow - 1);
    } else if (heldBack) {
        TAMRIX_FUZZ_CHECK(terminal.row() == Console::lastOutputRow && terminal.column() == Console::columns &&
                              terminal.waitingToWrap(),
                          "terminal not waiting to wrap after row 24");
    } else {
        TAMRIX_FUZZ_CHECK(terminal.row() == vt.cursorRow() && terminal.column() == vt.cursorColumn(),
                          "terminal cursor at %d,%d, the model's at %d,%d", terminal.row(), terminal.column(), vt.cursorRow(),
                          vt.cursorColumn());
    }
    return 0;
}
