// The screen and its two renderers on any sequence of console operations and any bytes
// shown. On a terminal with room for the screen, a small terminal emulator plays back what
// the VT renderer sent, and at the end the emulated terminal must show exactly the model:
// every cell's glyph and colours, and the cursor where the model has it (or at the start
// of the row below when the run ends inside a row). On a smaller terminal the VT renderer
// writes lines in colour, and played on a terminal of that size they must be the rows as
// they go out (every row the cursor left, also upward, see support/rows_out.h), glyphs and
// colours, without a cursor move. The transcript must be those rows as plain lines.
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

#include "console/screen.h"
#include "console/terminal.h"
#include "fuzz_support.h"
#include "numbers/number_text.h"
#include "support/rows_out.h"
#include "support/vt_terminal.h"

namespace {

using tamrix::Cell;
using tamrix::Console;
using tamrix::Extended;
using tamrix::RunFailure;
using tamrix::Site;
using tamrix::fuzz::visible;

using tamrix::testing::glyphText;
using tamrix::testing::Pen;
using tamrix::testing::RowsOut;
using tamrix::testing::VtTerminal;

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
void operate(Input& input, const std::array<Console*, 4>& consoles) {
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

Pen penOf(const Cell& cell) { return tamrix::testing::penOf(cell.foreground, cell.blink, cell.background); }

bool blankAtEnd(const Cell& cell, bool inColour) {
    return (cell.glyph == ' ' || cell.glyph == 0) && (!inColour || cell.background == 0);
}

std::size_t shownLength(const Console::Row& row, bool inColour) {
    std::size_t length = row.size();
    while (length > 0 && blankAtEnd(row[length - 1], inColour)) --length;
    return length;
}

void checkFaults(const VtTerminal& terminal) {
    TAMRIX_FUZZ_CHECK(terminal.faults().empty(), "the terminal met %s", terminal.faults().front().c_str());
}

// The lines in colour of a terminal without room for the screen, played on a terminal of
// its size: the lines it holds, history and screen, are the rows that went out, glyphs and
// colours, and every write leaves the terminal's own attributes in force. The cursor waits
// at the start of the row after the last line.
void checkColourLines(const std::vector<std::string>& writes, const std::vector<Console::Row>& rows, int terminalRows,
                      int columns) {
    VtTerminal terminal(terminalRows, columns);
    for (const std::string& write : writes) {
        for (std::size_t at = write.find('\x1b'); at != std::string::npos; at = write.find('\x1b', at + 1)) {
            const std::size_t end = write.find_first_not_of("[0123456789;", at + 1);
            TAMRIX_FUZZ_CHECK(end != std::string::npos && write[end] == 'm', "a sequence other than SGR in the lines at %zu", at);
        }
        terminal.play(write);
        checkFaults(terminal);
        TAMRIX_FUZZ_CHECK(terminal.pen() == Pen{}, "a write ends with attributes set");
    }
    const std::vector<VtTerminal::Row> lines = terminal.lines();
    std::size_t shownRows = rows.size();
    while (shownRows > 0 && shownLength(rows[shownRows - 1], true) == 0) --shownRows;
    TAMRIX_FUZZ_CHECK(lines.size() == shownRows, "%zu lines for %zu rows gone out", lines.size(), shownRows);
    int rowAfter = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t length = shownLength(rows[i], true);
        rowAfter += std::max<int>(1, (static_cast<int>(length) + columns - 1) / columns);
        if (i >= shownRows) continue;
        TAMRIX_FUZZ_CHECK(lines[i].size() == length, "line %zu has %zu cells, its row %zu", i + 1, lines[i].size(), length);
        for (std::size_t column = 0; column < length; ++column) {
            const Cell& cell = rows[i][column];
            TAMRIX_FUZZ_CHECK(lines[i][column].glyph == glyphText(cell.glyph) && lines[i][column].pen == penOf(cell),
                              "line %zu, column %zu shows \"%s\", the row holds byte %02X in %d on %d", i + 1, column + 1,
                              visible(lines[i][column].glyph).c_str(), cell.glyph, cell.foreground, cell.background);
        }
    }
    const int cursorAt = static_cast<int>(terminal.history().size()) + terminal.row();
    TAMRIX_FUZZ_CHECK(terminal.column() == 1 && !terminal.waitingToWrap() && cursorAt == rowAfter,
                      "the cursor waits on row %d, column %d, not at the start of row %d", cursorAt, terminal.column(),
                      rowAfter);
}

// The transcript: the same rows as plain lines.
void checkTranscript(const std::string& transcript, const std::vector<Console::Row>& rows) {
    std::string expected;
    for (const Console::Row& row : rows) {
        const std::size_t length = shownLength(row, false);
        for (std::size_t column = 0; column < length; ++column) expected += glyphText(row[column].glyph);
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
    const auto vtRenderer = tamrix::makeTerminalRenderer([&](std::string_view bytes) { vtWrites.emplace_back(bytes); }, terminalSize);
    const auto plainRenderer = tamrix::makePlainRenderer([&](std::string_view bytes) { transcript += bytes; });
    RowsOut plainRows(false);
    RowsOut colourRows(true);
    Console vt(vtRenderer.get());
    Console plain(plainRenderer.get());
    Console recordedPlain(&plainRows);
    Console recordedInColour(&colourRows);
    const std::array<Console*, 4> consoles = {&vt, &plain, &recordedPlain, &recordedInColour};
    for (Console* console : consoles) console->clearScreen();
    for (int operations = 0; !input.empty() && operations < 2000; ++operations) operate(input, consoles);
    for (Console* console : consoles) console->finish();

    for (int row = 1; row <= Console::rows; ++row) {
        TAMRIX_FUZZ_CHECK(vt.rowGlyphs(row) == plain.rowGlyphs(row) && vt.rowGlyphs(row) == recordedPlain.rowGlyphs(row),
                          "the models differ on row %d", row);
    }

    // The transcript: UTF-8 glyphs and LF line ends only.
    for (const char c : transcript) {
        const auto byte = static_cast<unsigned char>(c);
        TAMRIX_FUZZ_CHECK(byte == '\n' || (byte >= 0x20 && byte != 0x7f), "raw byte %02X in the transcript", byte);
    }
    checkTranscript(transcript, plainRows.rows);

    if (!screen) {
        checkColourLines(vtWrites, colourRows.rows, rows, columns);
        return 0;
    }

    VtTerminal terminal(rows, columns);
    for (const std::string& write : vtWrites) {
        terminal.play(write);
        checkFaults(terminal);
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
            const tamrix::testing::TerminalCell& shown = terminal.cell(row - scrolled, column);
            const std::string_view expected = glyphText(cell.glyph);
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
