// The screen and its two renderers on any sequence of console operations and any bytes
// shown. A small terminal emulator plays back what the VT renderer sent, and at the end
// the emulated terminal must show exactly the model: every cell's glyph and colours, and
// the cursor where the model has it. Neither renderer may let a control byte of the shown
// text through raw; the transcript is UTF-8 text with LF line ends and nothing else.
//
// Input: two bytes choose the terminal's rows and columns (0: unknown, 80 by 25); then
// operations, each an opcode byte and its operands.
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

private:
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
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        TAMRIX_FUZZ_CHECK(length > 0 && at + length <= bytes.size(), "broken UTF-8 at %zu", at);
        for (std::size_t i = 1; i < length; ++i) {
            TAMRIX_FUZZ_CHECK((static_cast<unsigned char>(bytes[at + i]) & 0xc0) == 0x80, "broken UTF-8 at %zu", at);
        }
        if (waitingToWrap_) {
            waitingToWrap_ = false;
            column_ = 1;
            if (row_ == rows_) {
                std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
                std::fill(cells_.end() - columns_, cells_.end(), TerminalCell{" ", Pen{-1, pen_.background, false}});
            } else {
                ++row_;
            }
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

// The same operation on both consoles.
void operate(Input& input, Console& vt, Console& plain) {
    const auto both = [&](auto&& action) {
        for (Console* console : {&vt, &plain}) {
            try {
                action(*console);
            } catch (const RunFailure&) {
                // A refused colour or number: the model stays as it was.
            }
        }
    };
    switch (input.byte() % 8) {
        case 0:
        case 1:
        case 2: {
            const std::string_view text = input.text(input.byte());
            both([&](Console& c) { c.showText(text); });
            break;
        }
        case 3: both([](Console& c) { c.showLineEnd(); }); break;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const tamrix::terminal_io::Size terminalSize{input.byte() % 30, input.byte() % 100};
    const int rows = terminalSize.rows > 0 ? terminalSize.rows : Console::rows;
    const int columns = terminalSize.columns > 0 ? terminalSize.columns : Console::columns;

    std::string vtBytes;
    std::string transcript;
    const auto vtRenderer = tamrix::makeVtRenderer([&](std::string_view bytes) { vtBytes += bytes; }, terminalSize);
    const auto plainRenderer = tamrix::makePlainRenderer([&](std::string_view bytes) { transcript += bytes; });
    Console vt(vtRenderer.get());
    Console plain(plainRenderer.get());
    vt.clearScreen();
    plain.clearScreen();
    for (int operations = 0; !input.empty() && operations < 2000; ++operations) operate(input, vt, plain);
    vt.finish();
    plain.finish();

    for (int row = 1; row <= Console::rows; ++row) {
        TAMRIX_FUZZ_CHECK(vt.rowGlyphs(row) == plain.rowGlyphs(row), "the two models differ on row %d", row);
    }

    // The transcript: UTF-8 glyphs and LF line ends only.
    for (const char c : transcript) {
        const auto byte = static_cast<unsigned char>(c);
        TAMRIX_FUZZ_CHECK(byte == '\n' || (byte >= 0x20 && byte != 0x7f), "raw byte %02X in the transcript", byte);
    }

    Terminal terminal(rows, columns);
    terminal.play(vtBytes);
    const int shownRows = std::min(rows, Console::rows);
    const int shownColumns = std::min(columns, Console::columns);
    for (int row = 1; row <= shownRows; ++row) {
        for (int column = 1; column <= shownColumns; ++column) {
            const Cell& cell = vt.cell(row, column);
            const TerminalCell& shown = terminal.cell(row, column);
            const std::string_view expected = tamrix::cp437Glyph(cell.glyph);
            TAMRIX_FUZZ_CHECK(shown.glyph == expected, "row %d, column %d shows \"%s\", the model holds byte %02X", row,
                              column, visible(shown.glyph).c_str(), cell.glyph);
            const Pen pen{(cell.foreground < 8 ? 0 : 8) + ansiOfPc[cell.foreground & 7], ansiOfPc[cell.background & 7],
                          cell.blink};
            TAMRIX_FUZZ_CHECK(shown.pen == pen, "row %d, column %d in colour %d on %d (blink %d), the model has %d on %d", row,
                              column, shown.pen.foreground, shown.pen.background, shown.pen.blink, cell.foreground,
                              cell.background);
        }
    }
    if (!vt.moveHeldBack()) {
        TAMRIX_FUZZ_CHECK(terminal.row() == std::min(vt.cursorRow(), shownRows) &&
                              terminal.column() == std::min(vt.cursorColumn(), shownColumns),
                          "terminal cursor at %d,%d, the model's at %d,%d", terminal.row(), terminal.column(),
                          vt.cursorRow(), vt.cursorColumn());
    }
    return 0;
}
