// Cells as terminal text, for the screen drawn in place and for the lines: each glyph as
// its code page 437 character in UTF-8, and the colours as SGR attributes: the PC colours
// 0..7 by name on the ANSI colours (black, blue, green, cyan, red, magenta, brown as ANSI
// yellow, light grey as ANSI white), 8..15 as the bright ones, blink as SGR 5. A Pen
// remembers what the terminal was last set to, so that a change that changes nothing is
// not sent.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"

namespace tamrix {

struct Attributes {
    static constexpr std::int8_t terminalDefault = -1;  // a colour the terminal chose itself
    std::int8_t foreground = terminalDefault;
    std::int8_t background = terminalDefault;
    bool blink = false;
    friend bool operator==(const Attributes&, const Attributes&) = default;
};

inline Attributes attributesOf(const Cell& cell) {
    return {static_cast<std::int8_t>(cell.foreground), static_cast<std::int8_t>(cell.background), cell.blink};
}

class Pen {
public:
    // Appends what sets the terminal to `wanted`, if anything.
    void set(std::string& out, const Attributes& wanted) {
        if (known_ && wanted == pen_) return;
        static constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
        char parameters[24];
        std::size_t length = 0;
        auto add = [&](int value) {
            if (length > 0) parameters[length++] = ';';
            if (value >= 10) parameters[length++] = static_cast<char>('0' + value / 10);
            parameters[length++] = static_cast<char>('0' + value % 10);
        };
        if (!known_) {
            add(0);
            pen_ = {};
        }
        if (wanted.blink != pen_.blink) add(wanted.blink ? 5 : 25);
        if (wanted.foreground != pen_.foreground) {
            add((wanted.foreground < 8 ? 30 : 90) + ansiOfPc[static_cast<std::size_t>(wanted.foreground & 7)]);
        }
        if (wanted.background != pen_.background) add(40 + ansiOfPc[static_cast<std::size_t>(wanted.background & 7)]);
        if (length == 0) return;
        out += "\x1b[";
        out.append(parameters, length);
        out += 'm';
        pen_ = wanted;
        known_ = true;
    }

    bool isSetTo(const Attributes& attributes) const { return known_ && pen_ == attributes; }

    // Appends the reset to the terminal's own attributes, unless they are in force already.
    void reset(std::string& out) {
        if (known_ && pen_ == Attributes{}) return;
        out += "\x1b[0m";
        assumeReset();
    }
    // The terminal's attributes were reset by a sequence sent otherwise.
    void assumeReset() {
        pen_ = {};
        known_ = true;
    }

private:
    Attributes pen_;
    bool known_ = false;  // what the terminal had before the first write is not known
};

// The glyphs of `count` cells as UTF-8, each in its colours when there is a pen to set
// them with. The glyphs are laid out in place (three bytes at most each) and taken into
// `out` at each change of colour. Printable ASCII, nearly every cell a run shows, is its
// own byte and skips the table.
inline std::size_t appendGlyph(char* text, std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) {
        *text = static_cast<char>(code);
        return 1;
    }
    const EncodedGlyph& glyph = cp437Glyphs[code];
    std::memcpy(text, glyph.bytes.data(), glyph.bytes.size());
    return glyph.length;
}

inline void appendCells(std::string& out, const Cell* cells, std::size_t count, Pen* pen) {
    std::array<char, Console::columns * 3> text;
    std::size_t size = 0;
    if (pen == nullptr) {
        for (std::size_t at = 0; at < count; ++at) size += appendGlyph(text.data() + size, cells[at].glyph);
        out.append(text.data(), size);
        return;
    }
    for (std::size_t at = 0; at < count; ++at) {
        if (!pen->isSetTo(attributesOf(cells[at]))) {
            out.append(text.data(), size);
            size = 0;
            pen->set(out, attributesOf(cells[at]));
        }
        size += appendGlyph(text.data() + size, cells[at].glyph);
    }
    out.append(text.data(), size);
}

}  // namespace tamrix
