// The 80 by 25 colour text screen, as a model: cells, a cursor and a current colour, with
// the rules of line fit, wrapping, scrolling and the control characters. It knows nothing
// of terminals; a Renderer shows it (terminal.h has the two the program uses).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/extended.h"
#include "run_error.h"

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

class Console;

// How the cursor leaves a row.
enum class Leaving : std::uint8_t {
    lineEnd,     // a line end, a wrap or a line-fit move: to the next row, scrolling from row 24
    cursorMove,  // VT or a cursor code, to another row above or below
};

// What a Console tells whoever shows it. A renderer reads the cells and the cursor from
// the model when it draws; it is told only of what it cannot see there afterwards. Every
// call follows the change in the model, except aboutToClear and rowLeft, which come just
// before it. Each has an empty default, so a renderer only takes what it needs.
class Renderer {
public:
    virtual ~Renderer() = default;
    // The screen is about to be cleared: the cells still show what they showed.
    virtual void aboutToClear(const Console& /*console*/) {}
    virtual void screenCleared(const Console& /*console*/) {}
    // The cursor is about to leave `row`. Leaving row 24 by a line end scrolls rows 2..24
    // up by one right after.
    virtual void rowLeft(const Console& /*console*/, int /*row*/, Leaving /*how*/) {}
    // A BEL was shown: sound a short beep, with the screen as it stands.
    virtual void beep(const Console& /*console*/) {}
    // Show the model as it stands now: the run is about to do something that can wait.
    virtual void present(const Console& /*console*/) {}
    // The run is over: leave the terminal or file in order.
    virtual void finish(const Console& /*console*/) {}
};

// Output goes to rows 1..24; moving below row 24 scrolls rows 2..24 up by one, so row 1
// (the version line of a conversion) stays in place. Row 25 is only ever cleared.
//
// A character written into column 80 moves the cursor to column 1 of the next row at
// once, except on row 24 when it is the last character of a text: then the cursor stays
// on column 80 and the move (with its scroll) waits for the next character or line end
// shown, so that a full last row does not scroll the screen before anything follows it.
// A line end in that state only completes the waiting move. Cursor controls, VT, FF and
// a screen clear drop a waiting move.
class Console {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int lastOutputRow = 24;

    explicit Console(Renderer* renderer = nullptr);

    void clearScreen();
    // Foreground 0..31 (16..31 blink), background 0..15 (8..15 act as 0..7); else refused with 5.
    void setColour(int foreground, int background, Site site);
    // A text of at most 80 characters that would run past column 80 starts on the next
    // row first; its length counts every byte, control characters included. Codes 7, 9,
    // 10, 11, 12, 13 and 28..31 act as controls; every other byte is shown as its glyph.
    void showText(std::string_view text);
    void showLineEnd();
    // The number text of `value`; refused with 6 when it is not finite.
    void showNumber(const Extended& value, Site site);
    // "Error", the number, " at pgm-ctr:", the position, in 7 on 0 on a row of its own.
    void showFailureReport(RunError error, Site site);
    // Brings whatever shows the screen up to the model, before the run does something
    // that can wait (a read, an opening, a write to a file), so a user watching a slow or
    // stuck run sees all it has shown so far.
    void present();
    // The run is over: the renderer leaves the terminal in order.
    void finish();

    using Row = std::array<Cell, columns>;

    // Rows and columns count from 1.
    const Cell& cell(int row, int column) const;
    const Row& row(int row) const;
    std::string rowGlyphs(int row) const;  // the 80 glyph bytes of a row
    // The cells of `row` past this many are all the blank the row was last filled with (by
    // the start, a clear or the scroll that brought it in): a renderer need not look at them.
    int rowExtent(int row) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    // True while the move after a character in column 80 of row 24 is held back; the
    // cursor then stands on row 24, column 80.
    bool moveHeldBack() const { return moveHeldBack_; }
    Colour colour() const { return colour_; }

private:
    void showCharacter(std::uint8_t code, bool lastOfText);
    void putGlyph(std::uint8_t glyph, bool lastOfText);
    void showWithoutFit(std::string_view text);
    void nextRow();
    void completeHeldBackMove();
    void placeCursor(int row, int column);
    void scroll();

    std::array<Row, rows> cells_{};
    std::array<std::uint8_t, rows> extents_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool moveHeldBack_ = false;  // a character went into column 80 of row 24
    Colour colour_{};
    Renderer* renderer_ = nullptr;
};

}  // namespace tamrix
