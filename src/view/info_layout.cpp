/*
 * Holds the fixed form of a saved view and checks a page's lines against it as text, without
 * converting a number. checkSavedLines compares each line with its entry in the layout table and
 * hands the variable parts to isTriple and isNumberText. Lines that pass can go to infoFileText,
 * which joins them and checks nothing itself.
 */
#include "view/info_layout.h"

#include <array>

namespace tamrix::view {

namespace {

// Also the size of the table below: with fewer texts than this it would still compile, the last
// entries being empty.
constexpr int lineCount = 15;

// Each line's fixed text; for a number line, the text before its numbers.
constexpr std::array<std::string_view, lineCount> layout = {
    "Viewing file  (",
    "tamrix-view 3-D view information",
    "--------------------------------------",
    "Field center  (",
    "Rotation      : 0.0 0.0 0.0",
    "Light vector  : 0.577 0.577 0.577",
    "Ambient light : 0.25",
    "Shading       : Gouraud",
    "Colour map    : default.map",
    "Eye distance: ",
    "Eye position  (",
    "Target point  (",
    "Up vector     (",
    "Field size    : 640 x 480",
    "View saved by tamrix-view",
};

bool isTripleLine(int number) { return number == 4 || (number >= 11 && number <= 13); }

// Three numbers, one blank between, and ")": what the reader scans from column 16 to 50.
bool isTriple(std::string_view text) {
    // The labels of these lines are 15 characters, so 35 more, the ")" included, end at column 50.
    if (text.size() > 35 || !text.ends_with(')')) return false;
    text.remove_suffix(1);
    for (int i = 0; i < 3; ++i) {
        const std::size_t blank = text.find(' ');
        // The first two numbers must have a blank after them and the third must not. In "1  2 3"
        // the second piece is empty, which isNumberText refuses, so a double blank fails too.
        if ((blank == std::string_view::npos) != (i == 2)) return false;
        if (!isNumberText(text.substr(0, blank))) return false;
        text = i == 2 ? std::string_view() : text.substr(blank + 1);
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string firstLine(std::string_view name) {
    std::string line(layout[0]);
    line += name;
    line += ".pot)";
    return line;
}

bool isNumberText(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    // Counts digits on both sides of the point together: "5." and ".5" pass, "." and "-" do not.
    int digits = 0;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        int exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) ++at, ++exponentDigits;
        // "1e5" and "1E-005" pass; "1e" and "1e1234" do not.
        if (exponentDigits == 0 || exponentDigits > 3) return false;
    }
    // Anything left over, such as the second point of "1.2.3", makes the text no number.
    return at == text.size();
}

std::string checkSavedLines(const std::vector<std::string>& lines, std::string_view name) {
    if (lines.size() != lineCount) return "a view is 15 lines, not " + std::to_string(lines.size());
    // Numbers count from 1 as in the messages, and the first line that fails is the one reported.
    // As fixed lines must match whole and number lines admit only number characters after the
    // label, no line can smuggle in a line break of its own.
    for (int number = 1; number <= lineCount; ++number) {
        const std::string& line = lines[static_cast<std::size_t>(number - 1)];
        const std::string_view fixed = layout[static_cast<std::size_t>(number - 1)];
        const std::string where = "line " + std::to_string(number);
        if (number == 1) {
            if (line != firstLine(name)) return where + " must name " + std::string(name) + ".pot as \"" + firstLine(name) + "\"";
        } else if (isTripleLine(number)) {
            // The label is tested first because substr throws when the line is shorter than the
            // label.
            if (!line.starts_with(fixed) || !isTriple(std::string_view(line).substr(fixed.size()))) {
                return where + " must be \"" + std::string(fixed) + "\" and three numbers and \")\", within column 50";
            }
        } else if (number == 10) {
            // The reader takes the number from columns 14 to 48: the blank and the number.
            if (!line.starts_with(fixed) || line.size() > 48 || !isNumberText(std::string_view(line).substr(fixed.size()))) {
                return where + " must be \"" + std::string(fixed) + "\" and a number, within column 48";
            }
        } else if (line != fixed) {
            return where + " must be \"" + std::string(fixed) + "\"";
        }
    }
    return {};
}

std::string infoFileText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace tamrix::view
