/*
 * Walks a GIF from its signature to the end of its first image, storing no pixels. checkGif pulls
 * header fields and data blocks through Bytes, which refuses to read past the end, and feeds the
 * image data to LzwCounter, which turns each code into the length of its string and sums the
 * lengths. The size is returned only if that sum equals width times height. Whatever follows the
 * first image is not looked at.
 */
#include "view/gif_check.h"

#include <array>
#include <cstddef>

namespace tamrix::view {

namespace {

constexpr int maxCodeBits = 12;
constexpr int maxCodes = 1 << maxCodeBits;

// A reader of the GIF's bytes that says "damaged" once it runs past their end.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    bool take(std::size_t count, std::string_view& out) {
        // at_ never passes the size, so this subtraction cannot wrap, whereas at_ + count could. A
        // refused take leaves at_ where it was.
        if (bytes_.size() - at_ < count) return false;
        out = bytes_.substr(at_, count);
        at_ += count;
        return true;
    }
    bool byte(unsigned& out) {
        std::string_view one;
        if (!take(1, one)) return false;
        out = static_cast<unsigned char>(one[0]);
        return true;
    }
    bool word(std::uint32_t& out) {
        unsigned low = 0;
        unsigned high = 0;
        if (!byte(low) || !byte(high)) return false;
        // The low byte comes first: 0x80 0x02 is 0x0280, or 640.
        out = low | (high << 8);
        return true;
    }
    // Skips data sub-blocks up to and with the empty one.
    bool skipBlocks() {
        for (;;) {
            unsigned size = 0;
            std::string_view skipped;
            if (!byte(size)) return false;
            if (size == 0) return true;
            if (!take(size, skipped)) return false;
        }
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Decodes the image's LZW data, counting pixels: only the length of each code's string is
// kept, which is all a count needs.
class LzwCounter {
public:
    // Needs minimumBits of 2 to 8, which checkGif ensures. Each code below clear() stands for a
    // single pixel.
    explicit LzwCounter(unsigned minimumBits) : minimumBits_(minimumBits) {
        for (unsigned code = 0; code < clear(); ++code) length_[code] = 1;
        reset();
    }

    // Feeds one byte of the data; false if the codes are not a valid LZW stream.
    bool feed(unsigned byte) {
        buffer_ |= byte << bufferBits_;
        bufferBits_ += 8;
        while (!ended_ && bufferBits_ >= codeBits_) {
            // Codes are packed from the low bit up and may straddle bytes. With 9-bit codes the
            // first byte yields nothing; the second completes a code and leaves 7 bits waiting.
            const unsigned code = buffer_ & ((1u << codeBits_) - 1);
            buffer_ >>= codeBits_;
            bufferBits_ -= codeBits_;
            if (!take(code)) return false;
        }
        return true;
    }
    std::uint64_t pixels() const { return pixels_; }

private:
    void reset() {
        // With minimumBits_ 8, clear is 256, end is 257, the first free code is 258 and codes
        // start 9 bits wide. Old lengths may stay in the table, since entries from next_ on are
        // rewritten before they are read.
        codeBits_ = minimumBits_ + 1;
        next_ = end() + 1;
        previous_ = -1;
    }
    unsigned clear() const { return 1u << minimumBits_; }
    unsigned end() const { return clear() + 1; }

    bool take(unsigned code) {
        if (code == clear()) {
            reset();
            return true;
        }
        if (code == end()) {
            ended_ = true;
            return true;
        }
        // The first code after a clear has no predecessor to extend, so it must be a plain pixel
        // and adds no table entry.
        if (previous_ < 0) {
            if (code >= clear()) return false;
            pixels_ += 1;
            previous_ = static_cast<int>(code);
            return true;
        }
        std::uint32_t length = 0;
        if (code < clear()) {
            length = 1;
        } else if (code < next_ && code > end()) {
            length = length_[code];
        } else if (code == next_) {
            // The code about to be defined is the previous string plus that string's own first
            // pixel, hence one longer. With minimumBits_ 8, the codes 5, 258, 259 have lengths 1,
            // 2 and 3: six pixels.
            length = length_[static_cast<unsigned>(previous_)] + 1;
        } else {
            return false;
        }
        // Once all 4096 codes are taken the table stays as it is, and codes stay 12 bits wide,
        // until a clear.
        if (next_ < maxCodes) {
            length_[next_] = length_[static_cast<unsigned>(previous_)] + 1;
            ++next_;
            // Adding entry 511 makes next_ 512, so the code after this one is read with 10 bits.
            if (next_ == (1u << codeBits_) && codeBits_ < maxCodeBits) ++codeBits_;
        }
        pixels_ += length;
        previous_ = static_cast<int>(code);
        return true;
    }

    unsigned minimumBits_;
    unsigned codeBits_ = 0;
    unsigned next_ = 0;
    int previous_ = -1;
    bool ended_ = false;
    std::uint32_t buffer_ = 0;
    unsigned bufferBits_ = 0;
    std::uint64_t pixels_ = 0;
    std::array<std::uint32_t, maxCodes> length_{};
};

const std::string damaged = "it is not a whole GIF picture (damaged or cut short)";

}  // namespace

std::variant<GifSize, std::string> checkGif(std::string_view data, GifSize largest) {
    Bytes bytes(data);
    std::string_view signature;
    if (!bytes.take(6, signature) || (signature != "GIF87a" && signature != "GIF89a")) return "it is not a GIF picture";
    GifSize screen;
    unsigned flags = 0;
    unsigned ignored = 0;
    std::string_view table;
    if (!bytes.word(screen.width) || !bytes.word(screen.height) || !bytes.byte(flags) || !bytes.byte(ignored) ||
        !bytes.byte(ignored))
        return damaged;
    if (flags & 0x80u) {
        // A colour takes three bytes: low flag bits of 7 give 3 << 8, or 768 bytes for 256
        // colours.
        if (!bytes.take(3u << ((flags & 7u) + 1), table)) return damaged;
    }
    for (;;) {
        unsigned kind = 0;
        if (!bytes.byte(kind)) return damaged;
        if (kind == 0x21) {
            if (!bytes.byte(ignored) || !bytes.skipBlocks()) return damaged;
            continue;
        }
        // Only extensions may precede the image, so a trailer met here means that the file holds
        // no picture.
        if (kind != 0x2c) return damaged;
        std::uint32_t left = 0;
        std::uint32_t top = 0;
        GifSize image;
        if (!bytes.word(left) || !bytes.word(top) || !bytes.word(image.width) || !bytes.word(image.height) ||
            !bytes.byte(flags))
            return damaged;
        if (image.width == 0 || image.height == 0) return "its picture is empty";
        if (left != 0 || top != 0 || image != screen) return "its picture does not fill its screen";
        if (flags & 0x40u) return "it is interlaced (the ray tracer reads only row by row GIF pictures)";
        if (image.width > largest.width || image.height > largest.height) {
            return "it is " + std::to_string(image.width) + " x " + std::to_string(image.height) + " points, more than " +
                   std::to_string(largest.width) + " x " + std::to_string(largest.height);
        }
        if ((flags & 0x80u) && !bytes.take(3u << ((flags & 7u) + 1), table)) return damaged;
        unsigned minimumBits = 0;
        // The upper bound keeps the first code width at 9 bits or less and the starting codes well
        // inside the length table.
        if (!bytes.byte(minimumBits) || minimumBits < 2 || minimumBits > 8) return damaged;
        LzwCounter counter(minimumBits);
        for (;;) {
            unsigned size = 0;
            std::string_view block;
            if (!bytes.byte(size) || !bytes.take(size, block)) return damaged;
            // An empty block ends the data. No end code is demanded; the pixel count below decides
            // whether the picture is whole.
            if (size == 0) break;
            for (const char c : block)
                if (!counter.feed(static_cast<unsigned char>(c))) return damaged;
        }
        if (counter.pixels() != std::uint64_t{image.width} * image.height) return damaged;
        return image;
    }
}

}  // namespace tamrix::view
