// The 15 lines of the info.txt the viewer saves: which are fixed, where the numbers go, and
// the check a page's lines must pass before they are written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamrix::view {

// Line 1 for the field NAME: "Viewing file  (NAME.pot)", the name from column 16.
std::string firstLine(std::string_view name);
// Whether the text is a number as the page writes one: an optional minus, digits with at
// most one point (at least one digit), an optional exponent E or e, sign, digits.
bool isNumberText(std::string_view text);
// Why the lines cannot be saved for NAME, or an empty text. Lines 2, 3, 5 to 9, 14 and 15
// must be the layout's exactly, line 1 firstLine(name); lines 4 and 11 to 13 their label,
// then "(", three numbers with one blank between, ")" ending at column 50 at the latest;
// line 10 "Eye distance: " and a number ending at column 48 at the latest.
std::string checkSavedLines(const std::vector<std::string>& lines, std::string_view name);
// The file: each line followed by CR LF.
std::string infoFileText(const std::vector<std::string>& lines);

}  // namespace tamrix::view
