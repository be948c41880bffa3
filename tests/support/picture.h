// Pictures as ray tracers write them: binary PPM (P6) and PNG (8-bit RGB, not interlaced),
// decoded into rows of RGB bytes. The PNG reader carries its own inflate (stored, fixed and
// dynamic Huffman blocks), so that the tests need no image library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tamrix::testing {

// The pixel in column x of row y starts at byte (y * width + x) * 3, with no padding between rows.
// In a picture 4 wide, column 1 of row 2 starts at byte 27.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;  // RGB, 8 bits each, rows top to bottom
};

// Thrown for a file that is not a picture of the supported kinds, or is damaged.
struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace picture_detail {

// A binary PPM header field: a decimal number after white space and comments.
inline long ppmField(std::string_view bytes, std::size_t& at) {
    // White space and comments can alternate, so the loop starts over after each comment and ends
    // at the first byte that is neither.
    for (;;) {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
            ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9') throw PictureError("PPM header: number expected");
    long value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        value = value * 10 + (bytes[at++] - '0');
        // Checking after each digit keeps the value small: at most 1,000,000 enters the next step,
        // which gives at most 10,000,009 and cannot overflow a long. On return, at stands on the
        // first byte after the number.
        if (value > 1'000'000) throw PictureError("PPM header: number too large");
    }
    return value;
}

// Bits of a deflate stream, least significant first.
class BitReader {
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
    // The first bit read becomes bit 0 of the result. From the byte 0x06, bits(1) gives 0 and
    // bits(2) then gives 3. A count of 0 returns 0 and consumes nothing, which inflateBlock relies
    // on for codes without extra bits.
    unsigned bits(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= bytes_.size()) throw PictureError("deflate: data ends early");
            value |= ((static_cast<unsigned char>(bytes_[at_]) >> bit_) & 1u) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }
    // Drops the unread bits of a byte that has been started; at a byte boundary it does nothing.
    void toByte() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    // Needs a byte boundary, so toByte comes first. In the middle of a byte it throws instead of
    // returning shifted data.
    unsigned char byte() {
        if (bit_ != 0 || at_ >= bytes_.size()) throw PictureError("deflate: data ends early");
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    // A byte that is partly read is not counted, so the position is the number of bytes used only
    // after toByte.
    std::size_t position() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    int bit_ = 0;
};

// A canonical Huffman code from the code length of each symbol, decoded bit by bit.
class Huffman {
public:
    // Lengths must be 0 to 15, since they index count_ directly; 0 marks a symbol without a code.
    // Codes that leave some bit patterns unused are accepted, and decode throws if such a pattern
    // turns up.
    explicit Huffman(const std::vector<int>& lengths) {
        for (int length : lengths) ++count_[static_cast<std::size_t>(length)];
        count_[0] = 0;
        int left = 1;  // codes still free at the current length; over-full codes are damage
        for (std::size_t length = 1; length <= 15; ++length) {
            // Each extra bit doubles the free codes. Two codes of length 1 use up everything (2 -
            // 2 = 0), so one more of length 2 gives -1 and is refused.
            left = left * 2 - count_[length];
            if (left < 0) throw PictureError("deflate: over-subscribed Huffman code");
        }
        std::array<int, 16> offset{};
        // offset is where the symbols of each length begin in symbols_, which is sorted by length
        // and then by symbol. Lengths {2, 1, 2} give offsets 0 and 1 for lengths 1 and 2, and the
        // order 1, 0, 2.
        for (std::size_t length = 1; length < 15; ++length) offset[length + 1] = offset[length] + count_[length];
        symbols_.resize(lengths.size());
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0) symbols_[static_cast<std::size_t>(offset[static_cast<std::size_t>(lengths[symbol])]++)] = static_cast<int>(symbol);
    }
    int decode(BitReader& in) const {
        // first is the lowest code of the current length, and index counts the symbols with
        // shorter codes. With lengths {2, 1, 2} and the bits 1, 1, length 1 fails because 1 - 0 is
        // not below 1. Then first is 2, code is 3 and index is 1, so the result is symbols_[1 + 3
        // - 2], symbol 2.
        int code = 0, first = 0, index = 0;
        for (std::size_t length = 1; length <= 15; ++length) {
            // Code bits arrive most significant first, so they are fetched singly and shifted up;
            // bits(n) would put them together in reverse.
            code |= static_cast<int>(in.bits(1));
            const int count = count_[length];
            if (code - first < count) return symbols_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw PictureError("deflate: invalid Huffman code");
    }

private:
    std::array<int, 16> count_{};
    std::vector<int> symbols_;
};

// Appends one compressed block to out. Symbols below 256 are bytes, 256 ends the block, and higher
// ones start a copy of earlier output. With "ab" in out, a copy of length 5 at distance 2 appends
// "ababa".
inline void inflateBlock(BitReader& in, std::string& out, const Huffman& literals, const Huffman& distances) {
    // Base and extra tables go together by index. Symbol 266 has index 9, base 13 and one extra
    // bit, so it means length 13 or 14. Distance code 4 has base 5 and one extra bit, so 5 or 6.
    static constexpr std::array<int, 29> lengthBase = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::array<int, 30> distanceBase = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25,
                                                         33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr std::array<int, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
        const int symbol = literals.decode(in);
        if (symbol < 256) {
            out.push_back(static_cast<char>(symbol));
            continue;
        }
        if (symbol == 256) return;
        const auto lengthIndex = static_cast<std::size_t>(symbol - 257);
        // The fixed code also has symbols 286 and 287, which have no table entry and end here.
        if (lengthIndex >= lengthBase.size()) throw PictureError("deflate: invalid length code");
        // The reading order is part of the format: extra bits of the length, then the distance
        // code, then its own extra bits. Any other order would take the wrong bits.
        const auto length = static_cast<std::size_t>(lengthBase[lengthIndex]) + in.bits(lengthExtra[lengthIndex]);
        const auto distanceIndex = static_cast<std::size_t>(distances.decode(in));
        if (distanceIndex >= distanceBase.size()) throw PictureError("deflate: invalid distance code");
        const auto distance = static_cast<std::size_t>(distanceBase[distanceIndex]) + in.bits(distanceExtra[distanceIndex]);
        // out holds the output of all blocks so far, so a copy may reach back into an earlier
        // block but not before the first byte.
        if (distance > out.size()) throw PictureError("deflate: distance before the start");
        // Byte by byte: a copy may overlap the bytes it produces.
        for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

// The block brings its own codes, whose lengths are themselves Huffman coded. First comes the
// small code for the lengths, then the lengths, then the data.
inline void inflateDynamic(BitReader& in, std::string& out) {
    const int literalCount = static_cast<int>(in.bits(5)) + 257;
    const int distanceCount = static_cast<int>(in.bits(5)) + 1;
    const int lengthCodeCount = static_cast<int>(in.bits(4)) + 4;
    // The 3-bit lengths arrive in this order of symbols, and those not sent stay 0. With the
    // minimum of 4, only symbols 16, 17, 18 and 0 can have a code.
    static constexpr std::array<int, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> lengthCodeLengths(19, 0);
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = static_cast<int>(in.bits(3));
    const Huffman lengthCode(lengthCodeLengths);

    std::vector<int> lengths;
    // Literal and distance lengths form one sequence, so a repeat may run from the first group
    // into the second. They are split only after all have been read.
    const auto total = static_cast<std::size_t>(literalCount + distanceCount);
    while (lengths.size() < total) {
        const int symbol = lengthCode.decode(in);
        if (symbol < 16) {
            lengths.push_back(symbol);
            continue;
        }
        int repeat = 0, value = 0;
        // Symbol 16 repeats the previous length 3 to 6 times. Symbol 17 writes 3 to 10 zeros and
        // 18 writes 11 to 138, with value still 0.
        if (symbol == 16) {
            if (lengths.empty()) throw PictureError("deflate: repeat with no length before it");
            value = lengths.back();
            repeat = 3 + static_cast<int>(in.bits(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.bits(3));
        } else {
            repeat = 11 + static_cast<int>(in.bits(7));
        }
        if (lengths.size() + static_cast<std::size_t>(repeat) > total) throw PictureError("deflate: too many lengths");
        lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), value);
    }
    // Index 256 exists because literalCount is at least 257. Without a code for it, inflateBlock
    // would have no regular way to end.
    if (lengths[256] == 0) throw PictureError("deflate: no end-of-block code");
    const Huffman literals(std::vector<int>(lengths.begin(), lengths.begin() + literalCount));
    const Huffman distances(std::vector<int>(lengths.begin() + literalCount, lengths.end()));
    inflateBlock(in, out, literals, distances);
}

// A zlib stream (RFC 1950 around RFC 1951), its Adler-32 checked.
inline std::string inflateZlib(std::string_view stream) {
    // Two header bytes and four checksum bytes are the least a stream can have.
    if (stream.size() < 6) throw PictureError("zlib: stream too short");
    const auto cmf = static_cast<unsigned char>(stream[0]), flg = static_cast<unsigned char>(stream[1]);
    // The low four bits of the first byte name the method, the two bytes as one number must be a
    // multiple of 31, and bit 5 of the second announces a dictionary. 0x78 0x9c passes: 0x789c is
    // 30876, which is 31 * 996.
    if ((cmf & 0x0f) != 8 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0)
        throw PictureError("zlib: not a deflate stream without dictionary");
    BitReader in(stream.substr(2));
    std::string out;
    bool last = false;
    while (!last) {
        last = in.bits(1) == 1;
        const unsigned type = in.bits(2);
        if (type == 0) {
            // A stored block continues at the next whole byte, with its length and the complement
            // of that length, both low byte first. A length of 5 is followed by 0xfffa.
            in.toByte();
            unsigned length = in.byte();
            length |= static_cast<unsigned>(in.byte()) << 8;
            unsigned check = in.byte();
            check |= static_cast<unsigned>(in.byte()) << 8;
            if ((length ^ 0xffffu) != check) throw PictureError("deflate: stored block length damaged");
            for (unsigned i = 0; i < length; ++i) out.push_back(static_cast<char>(in.byte()));
        } else if (type == 1) {
            // The fixed code: symbols 0 to 143 and 280 to 287 have 8 bits, 144 to 255 have 9, and
            // 256 to 279 have 7. The two Huffman objects are built once and shared by later calls.
            std::vector<int> literalLengths(288, 8);
            for (std::size_t s = 144; s < 256; ++s) literalLengths[s] = 9;
            for (std::size_t s = 256; s < 280; ++s) literalLengths[s] = 7;
            static const Huffman literals(literalLengths);
            static const Huffman distances(std::vector<int>(30, 5));
            inflateBlock(in, out, literals, distances);
        } else if (type == 2) {
            inflateDynamic(in, out);
        } else {
            throw PictureError("deflate: reserved block type");
        }
    }
    in.toByte();
    // The position counts from behind the two header bytes, so they are added back. Bytes after
    // the checksum are ignored.
    const std::size_t end = 2 + in.position();
    if (end + 4 > stream.size()) throw PictureError("zlib: checksum missing");
    // a is 1 plus the sum of the bytes, and b is the sum of the values of a. The single byte 97
    // makes both 98, stored as 0x00620062 with b in the upper half.
    std::uint32_t a = 1, b = 0;
    for (char c : out) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < 4; ++i) stored = (stored << 8) | static_cast<unsigned char>(stream[end + i]);
    if (stored != ((b << 16) | a)) throw PictureError("zlib: Adler-32 checksum differs");
    return out;
}

// The caller makes sure that four bytes are there. The cast keeps bytes from 0x80 up from being
// sign-extended into the higher bits.
inline std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Picks the neighbour closest to left + up - upLeft. For 10, 20 and 12 the estimate is 18, the
// distances are 8, 2 and 6, and the result is 20. Ties go to left, then up; another order would
// decode some rows wrongly.
inline int paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

}  // namespace picture_detail

inline Picture readPpm(std::string_view bytes) {
    if (bytes.substr(0, 2) != "P6") throw PictureError("not a binary PPM");
    std::size_t at = 2;
    Picture picture;
    picture.width = static_cast<int>(picture_detail::ppmField(bytes, at));
    picture.height = static_cast<int>(picture_detail::ppmField(bytes, at));
    if (picture_detail::ppmField(bytes, at) != 255) throw PictureError("PPM: only a maximum of 255 is read");
    ++at;  // the one white-space character before the samples
    const auto size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    // The check also covers a file that ends right after the header, where at already lies one
    // past the end. Bytes behind the samples are ignored.
    if (bytes.size() < at + size) throw PictureError("PPM: samples end early");
    picture.pixels = std::string(bytes.substr(at, size));
    return picture;
}

inline Picture readPng(std::string_view bytes) {
    using namespace picture_detail;
    if (bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) throw PictureError("not a PNG file");
    Picture picture;
    std::string compressed;
    bool header = false;
    for (std::size_t at = 8;;) {
        // A chunk has 12 bytes besides its data: length, type and CRC. This check also keeps the
        // subtraction in the length check from going below zero.
        if (at + 12 > bytes.size()) throw PictureError("PNG: chunk cut short");
        const std::uint32_t length = bigEndian32(bytes, at);
        if (length > bytes.size() - at - 12) throw PictureError("PNG: chunk cut short");
        const std::string_view typeAndData = bytes.substr(at + 4, 4 + length);
        // The CRC covers the type and the data but not the length. Chunks of types not handled
        // below are checked as well and then passed over.
        if (crc32(typeAndData) != bigEndian32(bytes, at + 8 + length)) throw PictureError("PNG: chunk CRC differs");
        const std::string_view type = typeAndData.substr(0, 4), data = typeAndData.substr(4);
        at += 12 + length;
        if (type == "IHDR") {
            if (length != 13) throw PictureError("PNG: header size");
            picture.width = static_cast<int>(bigEndian32(data, 0));
            picture.height = static_cast<int>(bigEndian32(data, 4));
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                throw PictureError("PNG: only 8-bit RGB without interlace is read");
            // A size of 2^31 or more becomes negative in the cast and is refused here with the
            // zero sizes.
            if (picture.width <= 0 || picture.height <= 0 || picture.width > 65536 || picture.height > 65536)
                throw PictureError("PNG: size out of range");
            header = true;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, cut at arbitrary places, so they are
            // joined before anything is inflated.
            compressed.append(data);
        } else if (type == "IEND") {
            break;
        }
    }
    if (!header) throw PictureError("PNG: no header");
    const std::string filtered = inflateZlib(compressed);
    const auto stride = static_cast<std::size_t>(picture.width) * 3;
    const auto height = static_cast<std::size_t>(picture.height);
    // Each row is one filter byte followed by stride bytes. The exact match lets the loop below
    // index without further checks.
    if (filtered.size() != height * (stride + 1)) throw PictureError("PNG: image data of the wrong size");
    picture.pixels.assign(height * stride, '\0');
    for (std::size_t y = 0; y < height; ++y) {
        const char filter = filtered[y * (stride + 1)];
        const char* in = filtered.data() + y * (stride + 1) + 1;
        char* row = picture.pixels.data() + y * stride;
        const char* above = y > 0 ? row - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Three bytes back is the same colour of the pixel to the left. The neighbours come
            // from the decoded rows, not the filtered data, so rows and bytes must be handled in
            // this order. Neighbours outside the picture count as 0.
            const int left = x >= 3 ? static_cast<unsigned char>(row[x - 3]) : 0;
            const int up = above != nullptr ? static_cast<unsigned char>(above[x]) : 0;
            const int upLeft = above != nullptr && x >= 3 ? static_cast<unsigned char>(above[x - 3]) : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = left; break;
                case 2: predicted = up; break;
                // The sum is taken as int and does not wrap at 256: 200 and 100 give 150.
                case 3: predicted = (left + up) / 2; break;
                case 4: predicted = paeth(left, up, upLeft); break;
                default: throw PictureError("PNG: unknown row filter");
            }
            // The addition is modulo 256, so a stored 250 with a prediction of 10 gives 4.
            row[x] = static_cast<char>((static_cast<unsigned char>(in[x]) + predicted) & 0xff);
        }
    }
    return picture;
}

}  // namespace tamrix::testing
