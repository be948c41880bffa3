// The 80 by 25 colour text screen, as a model: cells, a cursor and a current colour, with
// the rules of line fit, wrapping, scrolling and the control characters. It knows nothing
// of terminals; a Renderer (terminal.h) is told of each change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "textio/extended.h"
#include "textio/run_error.h"
#include "textio/text.h"

namespace tamrix {

struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t foreground = 7;  // 0..15
    bool blink = false;
    std::uint8_t background = 0;  // 0..7
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Colour {
    std::uint8_t foreground = 7;
    bool blink = false;
    std::uint8_t background = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

class Renderer;

class Console {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int lastOutputRow = 24;

    explicit Console(Renderer* renderer = nullptr);

    void clearScreen();
    // Foreground 0..31 (16..31 blink), background 0..15 (8..15 act as 0..7); else refused with 5.
    void setColour(int foreground, int background, Site site);
    void showText(std::string_view text);
    void showLineEnd();
    // The number text of `value`; refused with 6 when it is not finite.
    void showNumber(const Extended& value, Site site);
    // "Error", the number, " at pgm-ctr:", the position, in 7 on 0 on a row of its own.
    void showFailureReport(RunError error, Site site);
    // The run is over: the renderer leaves the terminal in order.
    void finish();

    // Rows and columns count from 1.
    const Cell& cell(int row, int column) const;
    std::string rowGlyphs(int row) const;  // the 80 glyph bytes of a row
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    Colour colour() const { return colour_; }

private:
    std::array<std::array<Cell, columns>, rows> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool moveHeldBack_ = false;  // a character went into column 80 of row 24
    Colour colour_{};
    Renderer* renderer_ = nullptr;
};

}  // namespace tamrix
