/*
 * Holds the screen's cells and reads them back by row and column; the output calls have empty
 * bodies, so cells and cursor keep their initial state.
 */
#include "textio/screen.h"

namespace tamrix {
// First cut: to be written.
Console::Console(Renderer* renderer) : renderer_(renderer) {}
void Console::clearScreen() {}
void Console::setColour(int, int, Site) {}
void Console::showText(std::string_view) {}
void Console::showLineEnd() {}
void Console::showNumber(const Extended&, Site) {}
void Console::showFailureReport(RunError, Site) {}
void Console::finish() {}
// Cell (25, 80) is cells_[24][79].
const Cell& Console::cell(int row, int column) const { return cells_[row - 1][column - 1]; }
std::string Console::rowGlyphs(int) const { return std::string(columns, ' '); }
}  // namespace tamrix
