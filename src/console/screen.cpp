// The screen model's rules: the fit of a text on a line (a text, a number's text among
// them, that would run past column 80 starts on the next row), wrapping, the held-back
// move on row 24, scrolling, the control characters, and the failure report's text.
#include "console/screen.h"

#include <algorithm>
#include <stdexcept>

#include "numbers/number_text.h"

namespace tamrix {

namespace {

constexpr std::uint8_t bell = 7;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t home = 11;
constexpr std::uint8_t formFeed = 12;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t cursorRight = 28;
constexpr std::uint8_t cursorLeft = 29;
constexpr std::uint8_t cursorUp = 30;
constexpr std::uint8_t cursorDown = 31;

constexpr int tabWidth = 8;

// The codes that act as controls; every other byte is a glyph.
constexpr std::array<bool, 256> controls = [] {
    std::array<bool, 256> table{};
    for (const std::uint8_t code : {bell, tab, lineFeed, home, formFeed, carriageReturn, cursorRight, cursorLeft,
                                    cursorUp, cursorDown}) {
        table[code] = true;
    }
    return table;
}();

}  // namespace

// The screen at the start, laid out once: copied in one piece, it costs a start-up far
// less than setting each of its 2,000 cells.
constexpr std::array<Console::Row, Console::rows> blankScreen = [] {
    std::array<Console::Row, Console::rows> screen;
    for (auto& row : screen) row.fill(Cell{});
    return screen;
}();

// A null renderer is allowed, as each use checks for it. The renderer is not told of the initial
// blank screen.
Console::Console(Renderer* renderer) : cells_(blankScreen), renderer_(renderer) {}

void Console::clearScreen() {
    if (renderer_) renderer_->aboutToClear(*this);
    const Cell blank{' ', colour_.foreground, colour_.blink, colour_.background};
    for (auto& row : cells_) row.fill(blank);
    extents_.fill(0);
    cursorRow_ = 1;
    cursorColumn_ = 1;
    moveHeldBack_ = false;
    if (renderer_) renderer_->screenCleared(*this);
}

// Foreground 16 to 31 means colours 0 to 15 with blink, so 30 gives colour 14 blinking.
// Backgrounds 8 to 15 fold onto 0 to 7, so 12 gives 4. Cells already on the screen keep their
// colours.
void Console::setColour(int foreground, int background, Site site) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        failRun(RunError::invalidOperation, site);
    }
    colour_.foreground = static_cast<std::uint8_t>(foreground & 15);
    colour_.blink = foreground >= 16;
    colour_.background = static_cast<std::uint8_t>(background & 7);
}

void Console::showText(std::string_view text) {
    // With a move held back the cursor is in effect at column 1 of the next row already,
    // where every text of up to 80 characters fits.
    const auto length = static_cast<long>(text.size());
    // From column 75, six characters end in column 80 and stay, while seven would end in column 81
    // and start on the next row. Control bytes count towards the length too.
    if (!moveHeldBack_ && length <= columns && cursorColumn_ + length - 1 > columns) nextRow();
    showWithoutFit(text);
}

void Console::showWithoutFit(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Glyphs that land before column 80 only fill cells and move the cursor on: they
        // go into the row at once. The rest, one by one.
        if (!moveHeldBack_) {
            Cell* cell = cells_[static_cast<std::size_t>(cursorRow_ - 1)].data() + (cursorColumn_ - 1);
            const std::size_t room = static_cast<std::size_t>(columns - cursorColumn_);
            const std::size_t start = i;
            const std::size_t end = text.size() - i < room ? text.size() : i + room;
            Cell pen{0, colour_.foreground, colour_.blink, colour_.background};
            for (; i < end; ++i) {
                pen.glyph = static_cast<std::uint8_t>(text[i]);
                if (controls[pen.glyph]) break;
                *cell++ = pen;
            }
            if (i > start) {
                cursorColumn_ += static_cast<int>(i - start);
                std::uint8_t& extent = extents_[static_cast<std::size_t>(cursorRow_ - 1)];
                extent = std::max(extent, static_cast<std::uint8_t>(cursorColumn_ - 1));
                continue;
            }
        }
        showCharacter(static_cast<std::uint8_t>(text[i]), i + 1 == text.size());
        ++i;
    }
}

void Console::showLineEnd() { nextRow(); }

void Console::showNumber(const Extended& value, Site site) { showText(formatNumber(value, site)); }

void Console::showFailureReport(RunError error, Site site) {
    // Set before the line end, so that a row scrolled in by it is already blank in the default
    // colours.
    colour_ = Colour{};
    showLineEnd();
    std::string report = "Error";
    report += formatNumber(Extended::fromInt64(errorNumber(error)), site);
    report += " at pgm-ctr:";
    report += formatNumber(Extended::fromInt64(siteNumber(site)), site);
    showWithoutFit(report);
}

void Console::present() {
    if (renderer_) renderer_->present(*this);
}

void Console::finish() {
    if (renderer_) renderer_->finish(*this);
}

const Cell& Console::cell(int row, int column) const {
    if (column < 1 || column > columns) throw std::out_of_range("screen cell outside 25 rows by 80 columns");
    return this->row(row)[static_cast<std::size_t>(column - 1)];
}

const Console::Row& Console::row(int row) const {
    if (row < 1 || row > rows) throw std::out_of_range("screen row outside 25 rows");
    return cells_[static_cast<std::size_t>(row - 1)];
}

int Console::rowExtent(int row) const {
    if (row < 1 || row > rows) throw std::out_of_range("screen row outside 25 rows");
    return extents_[static_cast<std::size_t>(row - 1)];
}

// Gives the raw glyph bytes, not UTF-8, and always 80 of them, trailing blanks included.
std::string Console::rowGlyphs(int row) const {
    std::string glyphs;
    glyphs.reserve(columns);
    for (const Cell& cell : this->row(row)) glyphs += static_cast<char>(cell.glyph);
    return glyphs;
}

void Console::showCharacter(std::uint8_t code, bool lastOfText) {
    switch (code) {
        case bell:
            // Nothing is shown, so a held-back move still waits.
            if (renderer_) renderer_->beep(*this);
            return;
        case tab: {
            // Must come before the count: held back at column 80 the tab would be one blank wide,
            // but from column 1 of the new row it is eight.
            completeHeldBackMove();
            const int blanks = tabWidth - (cursorColumn_ - 1) % tabWidth;
            // Only the blank that lands in column 80 can be held back, and it is the tab's last.
            for (int i = 0; i < blanks; ++i) putGlyph(' ', lastOfText);
            return;
        }
        case lineFeed:
        case carriageReturn:
            showLineEnd();
            return;
        case home:
            placeCursor(1, 1);
            return;
        case formFeed:
            clearScreen();
            return;
        case cursorRight:
            if (cursorColumn_ < columns) {
                placeCursor(cursorRow_, cursorColumn_ + 1);
            } else if (cursorRow_ < lastOutputRow) {
                placeCursor(cursorRow_ + 1, 1);
            } else {
                // The cursor stays in the corner, but the call still drops a held-back move, so
                // the next glyph overwrites column 80 instead of scrolling.
                placeCursor(cursorRow_, cursorColumn_);
            }
            return;
        case cursorLeft:
            if (cursorColumn_ > 1) {
                placeCursor(cursorRow_, cursorColumn_ - 1);
            } else if (cursorRow_ > 1) {
                placeCursor(cursorRow_ - 1, columns);
            } else {
                placeCursor(cursorRow_, cursorColumn_);
            }
            return;
        case cursorUp:
            placeCursor(cursorRow_ > 1 ? cursorRow_ - 1 : cursorRow_, cursorColumn_);
            return;
        case cursorDown:
            placeCursor(cursorRow_ < lastOutputRow ? cursorRow_ + 1 : cursorRow_, cursorColumn_);
            return;
        default:
            // Bytes below 32 that are not in the controls table, such as 0 or 27, are stored as
            // glyphs like any other.
            putGlyph(code, lastOfText);
            return;
    }
}

void Console::putGlyph(std::uint8_t glyph, bool lastOfText) {
    completeHeldBackMove();
    const auto row = static_cast<std::size_t>(cursorRow_ - 1);
    cells_[row][static_cast<std::size_t>(cursorColumn_ - 1)] = Cell{glyph, colour_.foreground, colour_.blink, colour_.background};
    extents_[row] = std::max(extents_[row], static_cast<std::uint8_t>(cursorColumn_));
    if (cursorColumn_ < columns) {
        ++cursorColumn_;
    } else if (cursorRow_ >= lastOutputRow && lastOfText) {
        moveHeldBack_ = true;
    } else {
        nextRow();
    }
}

void Console::nextRow() {
    moveHeldBack_ = false;
    // Reported before the scroll and before the cursor moves, while the row still holds what was
    // written; after the scroll, row 24 would be blank.
    if (renderer_) renderer_->rowLeft(*this, cursorRow_, Leaving::lineEnd);
    cursorColumn_ = 1;
    if (cursorRow_ >= lastOutputRow) {
        cursorRow_ = lastOutputRow;
        scroll();
    } else {
        ++cursorRow_;
    }
}

void Console::completeHeldBackMove() {
    if (moveHeldBack_) nextRow();
}

void Console::placeCursor(int row, int column) {
    moveHeldBack_ = false;
    // A move within the same row is not reported, as the row has not been left.
    if (renderer_ && row != cursorRow_) renderer_->rowLeft(*this, cursorRow_, Leaving::cursorMove);
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Console::scroll() {
    for (std::size_t row = 1; row + 1 < lastOutputRow; ++row) {
        cells_[row] = cells_[row + 1];
        extents_[row] = extents_[row + 1];
    }
    cells_[lastOutputRow - 1].fill(Cell{' ', colour_.foreground, colour_.blink, colour_.background});
    extents_[lastOutputRow - 1] = 0;
}

}  // namespace tamrix
