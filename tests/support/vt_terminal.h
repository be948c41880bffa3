// A small VT terminal for the tests, the fuzzers and the real-terminal test: it plays back
// bytes as a terminal would and keeps what it shows, so that a picture can be held to the
// screen model cell by cell. It knows what the program may send (CSI H, CSI 2J, SGR, BEL,
// CR, LF and UTF-8 text) and what tmux writes for a captured pane (SGR 39 and 49 as
// well); anything else is a fault it records. It wraps and scrolls as a real terminal
// does: a glyph in the last column waits to wrap until the next glyph, and a line feed
// or a wrap from the last row moves every row up, the top one into the history. No test
// framework in here: the fuzz build uses it too.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace tamrix::testing {

// The ANSI colours by SGR number (30 + n as foreground, 40 + n as background); their
// bright forms are 8 + n (SGR 90 + n, 100 + n).
namespace ansi {
inline constexpr int black = 0;
inline constexpr int red = 1;
inline constexpr int green = 2;
inline constexpr int yellow = 3;
inline constexpr int blue = 4;
inline constexpr int magenta = 5;
inline constexpr int cyan = 6;
inline constexpr int white = 7;
inline constexpr int bright = 8;
inline constexpr int terminalDefault = -1;  // the colour the terminal chose itself
}  // namespace ansi

// The sixteen colours of the PC text screen by their names, each as the ANSI colour that
// stands for it on a terminal: the dark ones on the eight ANSI colours (brown on yellow,
// light grey on white), the light ones on their bright forms.
struct NamedColour {
    const char* name;
    int ansi;
};
inline constexpr std::array<NamedColour, 16> pcPalette = {{
    {"black", ansi::black},
    {"blue", ansi::blue},
    {"green", ansi::green},
    {"cyan", ansi::cyan},
    {"red", ansi::red},
    {"magenta", ansi::magenta},
    {"brown", ansi::yellow},
    {"light grey", ansi::white},
    {"dark grey", ansi::bright + ansi::black},
    {"light blue", ansi::bright + ansi::blue},
    {"light green", ansi::bright + ansi::green},
    {"light cyan", ansi::bright + ansi::cyan},
    {"light red", ansi::bright + ansi::red},
    {"light magenta", ansi::bright + ansi::magenta},
    {"yellow", ansi::bright + ansi::yellow},
    {"bright white", ansi::bright + ansi::white},
}};

// The attributes a terminal draws a cell with.
struct Pen {
    int foreground = ansi::terminalDefault;  // ANSI 0..15
    int background = ansi::terminalDefault;  // ANSI 0..15
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// What a PC colour (foreground 0..15, background 0..7) looks like on the terminal.
inline Pen penOf(int foreground, bool blink, int background) {
    return Pen{pcPalette[static_cast<std::size_t>(foreground & 15)].ansi,
               pcPalette[static_cast<std::size_t>(background & 7)].ansi, blink};
}

// The UTF-8 text of a byte's glyph on the PC screen.
inline std::string_view glyphText(std::uint8_t byte) {
    const EncodedGlyph& glyph = cp437Glyphs[byte];
    return {glyph.bytes.data(), glyph.length};
}

struct TerminalCell {
    std::string glyph = " ";
    Pen pen;
    bool written = false;  // false: a blank left by an erase or a scroll
    // What it shows: the glyph in its colours.
    friend bool operator==(const TerminalCell& a, const TerminalCell& b) { return a.glyph == b.glyph && a.pen == b.pen; }
};

class VtTerminal {
public:
    using Row = std::vector<TerminalCell>;

    VtTerminal(int rows, int columns)
        : rows_(rows), columns_(columns), screen_(static_cast<std::size_t>(rows), blankRow()), continues_(static_cast<std::size_t>(rows), false) {}

    void play(std::string_view bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                at = escape(bytes, at);
            } else if (byte == '\a') {
                ++bells_;
                ++at;
            } else if (byte == '\r') {
                column_ = 1;
                waitingToWrap_ = false;
                ++at;
            } else if (byte == '\n') {
                waitingToWrap_ = false;
                lineFeed();
                ++at;
            } else if (byte < 0x20 || byte == 0x7f) {
                fault("raw control byte " + hex(byte) + " at " + std::to_string(at));
                ++at;
            } else {
                at = glyph(bytes, at);
            }
        }
    }

    // Rows and columns count from 1.
    const TerminalCell& cell(int row, int column) const {
        return screen_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool waitingToWrap() const { return waitingToWrap_; }
    const Pen& pen() const { return pen_; }
    int bells() const { return bells_; }
    // The glyphs drawn so far, each cell written counting once.
    long glyphsDrawn() const { return glyphsDrawn_; }
    // The rows scrolled off the top, oldest first.
    const std::vector<Row>& history() const { return history_; }
    // What the terminal could not make sense of; empty when all was understood.
    const std::vector<std::string>& faults() const { return faults_; }

    // The history and the screen as the lines they were written as: a row the text wrapped
    // into joined to the one before, the blanks at the end of each line that nothing wrote
    // or that stand in the terminal's own colours dropped, and empty lines at the end dropped.
    std::vector<Row> lines() const {
        std::vector<Row> joined;
        const auto add = [&](const Row& row, bool continues) {
            if (continues && !joined.empty()) {
                joined.back().insert(joined.back().end(), row.begin(), row.end());
            } else {
                joined.push_back(row);
            }
        };
        for (std::size_t i = 0; i < history_.size(); ++i) add(history_[i], historyContinues_[i]);
        for (std::size_t i = 0; i < screen_.size(); ++i) add(screen_[i], continues_[i]);
        for (Row& line : joined) {
            while (!line.empty() && line.back().glyph == " " &&
                   (!line.back().written || line.back().pen.background == ansi::terminalDefault)) {
                line.pop_back();
            }
        }
        while (!joined.empty() && joined.back().empty()) joined.pop_back();
        return joined;
    }

private:
    // An erase or a scroll fills with blanks in the current background, as terminals do.
    Row blankRow() const {
        return Row(static_cast<std::size_t>(columns_), TerminalCell{" ", Pen{ansi::terminalDefault, pen_.background, false}});
    }

    static std::string hex(unsigned value) {
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string{digits[(value >> 4) & 15], digits[value & 15]};
    }

    void fault(std::string what) { faults_.push_back(std::move(what)); }

    void lineFeed() {
        if (row_ < rows_) {
            ++row_;
            return;
        }
        history_.push_back(std::move(screen_.front()));
        historyContinues_.push_back(continues_.front());
        screen_.erase(screen_.begin());
        continues_.erase(continues_.begin());
        screen_.push_back(blankRow());
        continues_.push_back(false);
    }

    std::size_t escape(std::string_view bytes, std::size_t at) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
            fault("ESC not followed by [ at " + std::to_string(at));
            return at + 1;
        }
        std::size_t end = at + 2;
        std::vector<int> parameters{0};
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            if (bytes[end] == ';') {
                parameters.push_back(0);
            } else {
                parameters.back() = std::min(parameters.back() * 10 + (bytes[end] - '0'), 100000);
            }
            ++end;
        }
        if (end >= bytes.size()) {
            fault("unfinished escape sequence at " + std::to_string(at));
            return end;
        }
        switch (bytes[end]) {
            case 'H': {
                const int row = parameters[0] == 0 ? 1 : parameters[0];
                const int column = parameters.size() > 1 && parameters[1] != 0 ? parameters[1] : 1;
                if (parameters.size() > 2 || row > rows_ || column > columns_) {
                    fault("cursor sent to row " + std::to_string(row) + ", column " + std::to_string(column));
                    break;
                }
                row_ = row;
                column_ = column;
                waitingToWrap_ = false;
                break;
            }
            case 'J':
                if (parameters.size() != 1 || parameters[0] != 2) {
                    fault("an erase other than the whole screen");
                    break;
                }
                for (Row& row : screen_) row = blankRow();
                std::fill(continues_.begin(), continues_.end(), false);
                break;
            case 'm':
                for (const int p : parameters) sgr(p);
                break;
            default:
                fault("an escape sequence ending in " + hex(static_cast<unsigned char>(bytes[end])));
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
            pen_.foreground = ansi::bright + p - 90;
        } else if (p == 39) {
            pen_.foreground = ansi::terminalDefault;
        } else if (p >= 40 && p <= 47) {
            pen_.background = p - 40;
        } else if (p >= 100 && p <= 107) {
            pen_.background = ansi::bright + p - 100;
        } else if (p == 49) {
            pen_.background = ansi::terminalDefault;
        } else {
            fault("SGR attribute " + std::to_string(p));
        }
    }

    std::size_t glyph(std::string_view bytes, std::size_t at) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // clang-format off
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        // clang-format on
        bool whole = length > 0 && at + length <= bytes.size();
        for (std::size_t i = 1; whole && i < length; ++i) whole = (static_cast<unsigned char>(bytes[at + i]) & 0xc0) == 0x80;
        if (!whole) {
            fault("broken UTF-8 at " + std::to_string(at));
            return at + 1;
        }
        if (waitingToWrap_) {
            waitingToWrap_ = false;
            column_ = 1;
            lineFeed();
            continues_[static_cast<std::size_t>(row_ - 1)] = true;
        }
        screen_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
            TerminalCell{std::string(bytes.substr(at, length)), pen_, true};
        ++glyphsDrawn_;
        if (column_ == columns_) {
            waitingToWrap_ = true;
        } else {
            ++column_;
        }
        return at + length;
    }

    int rows_;
    int columns_;
    Pen pen_;
    std::vector<Row> screen_;
    std::vector<bool> continues_;  // the row goes on the line of the row above, by a wrap
    std::vector<Row> history_;
    std::vector<bool> historyContinues_;
    int row_ = 1;  // the cursor starts at the top left
    int column_ = 1;
    bool waitingToWrap_ = false;
    int bells_ = 0;
    long glyphsDrawn_ = 0;
    std::vector<std::string> faults_;
};

}  // namespace tamrix::testing
