// The number text (formatNumber, parseNumber), and the rounding to single precision:
// roundToSingle rounds an Extended once, straight to a float's bits (subnormals, ties to
// even, overflow refused with 6), never by way of the machine's floating point.
#include "numbers/number_text.h"

#include <array>
#include <bit>
#include <cstring>

#include "numbers/power_of_ten.h"
#include "numbers/rounding.h"
#include "numbers/wide_int.h"

// The scanning steps of parseNumber are small and called from its one loop; inlined, the
// state stays in registers.
// The rare paths stay out of line, so that they take no registers from it.
#if defined(__GNUC__) || defined(__clang__)
#define TAMRIX_INLINE [[gnu::always_inline]] inline
#define TAMRIX_OUT_OF_LINE [[gnu::noinline, gnu::cold]]
#else
#define TAMRIX_INLINE inline
#define TAMRIX_OUT_OF_LINE
#endif

namespace tamrix {

namespace {

constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

// quotientBits(n, d, ...) where the product with the inverse cannot tell.
TAMRIX_OUT_OF_LINE RoundingBits dividedBits(const wide::U128& n, std::uint64_t d) {
    return quotientBits(n, d, wide::reciprocal(d));
}

// R(B * m) * 2^E for scale >= 0, R(B / m) * 2^-E for scale < 0, with 10^|scale| close to
// m * 2^E (powerOfTenParts), worked on the significands: the same steps as multiply and divide,
// less what they need for operands this never sees. With B below 10^18 and |scale| at
// most 306 the result lies far inside the exponent range, so it is always rounded to
// the full 64 bits and the power of two can go on m first.
Extended scaledMantissa(bool negative, std::uint64_t mantissa, int scale) {
    if (mantissa == 0) return Extended::zero(negative);
    const int lz = std::countl_zero(mantissa);
    const std::uint64_t b = mantissa << lz;
    std::int32_t exponent = 63 - lz;
    if (scale == 0) return Extended::fromParts(negative, exponent, b | topBit);  // B * 1, exact
    const PowerOfTenParts p = powerOfTenParts(scale >= 0 ? scale : -scale);
    RoundingBits bits;
    if (scale > 0) {
        exponent += p.e;
        bits = productBits(b, p.significand, exponent);
    } else {
        // The dividend is b * 2^63, or b * 2^64 when b < m, so that the quotient has its
        // top bit set. Multiplied by the inverse of m unless that lies too close to call.
        exponent -= p.e;
        const bool below = b < p.significand;
        exponent -= below ? 1 : 0;
        if (!quotientBitsByInverse(b, p.significand, p.inverse, bits)) [[unlikely]] {
            bits = dividedBits(below ? wide::U128{b, 0} : wide::U128{b >> 1, b << 63}, p.significand);
        }
    }
    const std::uint64_t significand = roundedSignificand(bits, exponent);
    // The top bit is set; saying so spares fromParts its count of leading zeros.
    return Extended::fromParts(negative, exponent, significand | topBit);
}

// Two decimal digits at a time.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> d{};
    for (int i = 0; i < 100; ++i) {
        d[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        d[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return d;
}();

// Writes the decimal digits of v (no leading zeros; "0" for 0) and returns their count.
int writeDecimal(std::uint64_t v, char* out) {
    char buf[20];
    int pos = 20;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        buf[--pos] = digitPairs[pair + 1];
        buf[--pos] = digitPairs[pair];
    }
    if (v >= 10) {
        const auto pair = static_cast<std::size_t>(v) * 2;
        buf[--pos] = digitPairs[pair + 1];
        buf[--pos] = digitPairs[pair];
    } else {
        buf[--pos] = static_cast<char>('0' + v);
    }
    const int count = 20 - pos;
    std::memcpy(out, buf + pos, static_cast<std::size_t>(count));
    return count;
}

// Count of the digits left after dropping the zeros at the end of digits[0..count).
int withoutTrailingZeros(const char* digits, int count) {
    while (count > 0 && digits[count - 1] == '0') --count;
    return count;
}

// Nearest whole number to e * log10(2), from a 40-bit fixed-point log10(2). The error
// (below 2^-27 for every exponent of the format) is far smaller than the distance of any
// e * log10(2) from a halfway point.
int decimalExponentEstimate(std::int32_t e) {
    constexpr std::int64_t log10Of2 = 330985980542;  // log10(2) * 2^40, rounded
    return static_cast<int>((static_cast<std::int64_t>(e) * log10Of2 + (std::int64_t{1} << 39)) >> 40);
}

// The value of a finite non-zero x as digits * 10^scale: the whole number itself when it
// has at most 16 digits, otherwise rounded to 16 significant digits, ties to even
// (a rounding up to 10^16 leaves seventeen, the last a zero).
struct DecimalDigits {
    char digits[24];
    int count = 0;
    int scale = 0;
};

DecimalDigits sixteenDigits(const Extended& x) {
    DecimalDigits d;
    const std::int32_t e = x.exponent();
    const int k = decimalExponentEstimate(e);
    const bool whole = e >= 63 || (e >= 0 && (x.significand() << e << 1) == 0);
    if (whole && k >= 0 && k <= 15) {
        d.count = writeDecimal(x.significand() >> (63 - e), d.digits);
        return d;
    }
    // y = R(|x| * m) * 2^E with 10^(15 - k) close to m * 2^E, and R(y * 10) when y is below
    // 10^15: the steps of multiply, worked on the significands. y lies near 10^15, far
    // inside the exponent range, so each step rounds to the full 64 bits and the power of
    // two can go on first.
    d.scale = k - 15;
    const PowerOfTenParts p = powerOfTenParts(15 - k);
    std::int32_t ey = e + p.e;  // y = significand * 2^(ey - 63)
    std::uint64_t y = roundedSignificand(productBits(x.significand(), p.significand, ey), ey);
    const PowerOfTenParts& tenPow15 = exactPowerOfTenParts[15];
    if (ey < tenPow15.e || (ey == tenPow15.e && y < tenPow15.significand)) {
        const PowerOfTenParts& ten = exactPowerOfTenParts[1];
        ey += ten.e;
        y = roundedSignificand(productBits(y, ten.significand, ey), ey);
        --d.scale;
    }
    // To the nearest whole number, ties to even; y has 63 - ey (10..14) bits after the point.
    const std::uint64_t rounded = roundNearestEven(dropBits(wide::U128{y, 0}, 64 + (63 - ey), false));
    d.count = writeDecimal(rounded, d.digits);
    return d;
}

// The number text of (-1)^negative * digits * 10^scale: for a scale of -16..0 the digits
// with the last -scale of them after a point, for any other one digit before the point
// and an exponent; trailing zeros after the point dropped; a sign position before and a
// blank after.
std::size_t layOutDigits(bool negative, const DecimalDigits& d, char* out) {
    std::size_t len = 0;
    out[len++] = negative ? '-' : ' ';
    auto put = [&](const char* from, int count) {
        std::memcpy(out + len, from, static_cast<std::size_t>(count));
        len += static_cast<std::size_t>(count);
    };
    const char* const digits = d.digits;
    const int nd = d.count;
    const int q = d.scale;
    if (q == 0) {
        put(digits, nd);
    } else if (q < 0 && -q <= 16) {
        const int f = -q;
        put(digits, nd - f);
        const int kept = withoutTrailingZeros(digits + (nd - f), f);
        if (kept > 0) {
            out[len++] = '.';
            put(digits + (nd - f), kept);
        }
    } else {
        out[len++] = digits[0];
        const int kept = withoutTrailingZeros(digits + 1, nd - 1);
        if (kept > 0) {
            out[len++] = '.';
            put(digits + 1, kept);
        }
        const int exponent = nd - 1 + q;
        out[len++] = 'E';
        out[len++] = exponent < 0 ? '-' : '+';
        const auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
        if (magnitude < 1000) {
            out[len++] = static_cast<char>('0' + magnitude / 100);
            out[len++] = digitPairs[(magnitude % 100) * 2];
            out[len++] = digitPairs[(magnitude % 100) * 2 + 1];
        } else {
            len += static_cast<std::size_t>(writeDecimal(magnitude, out + len));
        }
    }
    out[len++] = ' ';
    return len;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A blank before a number: space, tab or line feed.
bool isBlank(unsigned char c) {
    constexpr std::uint64_t blanks = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\n');
    return c <= ' ' && ((blanks >> c) & 1) != 0;
}

// Eight characters at p, first in the lowest byte whatever the byte order of the machine.
std::uint64_t loadEight(const char* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// The value of eight digit values 0..9, one a byte, first digit in the lowest byte.
std::uint32_t valueOfEightDigits(std::uint64_t v) {
    v = (v * 10) + (v >> 8);  // pairs of digits in every other byte
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// Up to eight characters from p on, first in the lowest byte whatever the byte order of
// the machine, zero bytes past `end`; never reads outside [start, end).
TAMRIX_INLINE std::uint64_t loadUpToEight(const char* start, const char* p, const char* end) {
    const auto available = static_cast<std::size_t>(end - p);
    if (available >= 8) return loadEight(p);
    if (available == 0) return 0;
    if (end - start >= 8) return loadEight(end - 8) >> (8 * (8 - available));  // ends at `end`
    std::uint64_t v = 0;
    for (std::size_t k = available; k > 0; --k) v = (v << 8) | static_cast<unsigned char>(p[k - 1]);
    return v;
}

constexpr std::array<std::uint64_t, 9> digitScales = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                                      100000000};

// The count of digits at the start of eight characters, 8 when all are digits. A byte's
// top bit is set below when it lies below 0x30 or above 0x39; carries and borrows run
// only from a byte that is no digit to the bytes after it, so the first such byte is
// always marked.
TAMRIX_INLINE int leadingDigits(std::uint64_t eight) {
    const std::uint64_t notDigit =
        ((eight + 0x4646464646464646ULL) | (eight - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    return std::countr_zero(notDigit) / 8;
}

// The value of the first `count` (1..8) characters of eight, all digits.
TAMRIX_INLINE std::uint32_t valueOfLeadingDigits(std::uint64_t eight, int count) {
    // The digits' values (no borrow reaches them), moved to the top with zeros below.
    return valueOfEightDigits((eight - 0x3030303030303030ULL) << (8 * (8 - count)));
}

// Adds the run of digits at p to `value`, digit by digit (modulo 2^64), and returns the
// end of the run. Eight characters at a time.
TAMRIX_INLINE const char* accumulateDigits(const char* start, const char* p, const char* end, std::uint64_t& value) {
    std::uint64_t v = value;
    for (;;) {
        const std::uint64_t eight = loadUpToEight(start, p, end);
        const int count = leadingDigits(eight);
        if (count == 0) break;
        v = v * digitScales[static_cast<std::size_t>(count)] + valueOfLeadingDigits(eight, count);
        p += count;
        if (count < 8) break;
    }
    value = v;
    return p;
}

// The digits of a decimal number from p on: whole digits, then a point and the digits of
// the fraction, if any. Their count, and their value modulo 2^64.
struct DecimalMantissa {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    const char* end = nullptr;  // just after the last digit
};

// A mantissa whose whole part has eight digits or more; the fraction on its own, so
// that its digits are not waiting for the others.
TAMRIX_OUT_OF_LINE DecimalMantissa readLongMantissa(const char* start, const char* p, const char* end) {
    DecimalMantissa m;
    const char* const from = p;
    p = accumulateDigits(start, p, end, m.value);
    m.digits = static_cast<std::size_t>(p - from);
    if (p != end && *p == '.') {
        std::uint64_t fraction = 0;
        const char* const fractionStart = ++p;
        p = accumulateDigits(start, p, end, fraction);
        m.fractionDigits = static_cast<std::size_t>(p - fractionStart);
        m.digits += m.fractionDigits;
        if (m.digits <= 18) m.value = m.value * exactPowersOfTen[m.fractionDigits] + fraction;
    }
    m.end = p;
    return m;
}

TAMRIX_INLINE DecimalMantissa readMantissa(const char* start, const char* p, const char* end) {
    DecimalMantissa m;
    const char* const from = p;
    std::uint64_t eight = loadUpToEight(start, p, end);
    const int wholeDigits = leadingDigits(eight);
    if (wholeDigits == 8) return readLongMantissa(start, p, end);
    // Fewer than eight whole digits: the point taken out of the eight characters, the
    // whole digits and the fraction's are read as one run.
    const bool point = ((eight >> (8 * wholeDigits)) & 0xFF) == '.';  // zeros past the end
    if (point) {
        const std::uint64_t whole = (std::uint64_t{1} << (8 * wholeDigits)) - 1;  // their bytes
        eight = (eight & whole) | (loadUpToEight(start, p + 1, end) & ~whole);
        ++p;
    }
    const int count = leadingDigits(eight);
    if (count > 0) m.value = valueOfLeadingDigits(eight, count);
    p += count;
    if (count == 8) p = accumulateDigits(start, p, end, m.value);
    m.digits = static_cast<std::size_t>(p - from) - (point ? 1 : 0);
    m.fractionDigits = point ? m.digits - static_cast<std::size_t>(wholeDigits) : 0;
    m.end = p;
    return m;
}

// Value of c as a digit of the integer form, 99 when it is none.
unsigned digitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10u;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10u;
    return 99;
}

Extended parseIntegerForm(std::string_view text, std::size_t i) {
    const std::size_t n = text.size();
    auto at = [&](std::size_t j) -> unsigned char { return j < n ? static_cast<unsigned char>(text[j]) : 0; };
    unsigned base = 8;
    switch (at(i)) {
        case 'H':
        case 'h':
            base = 16;
            ++i;
            break;
        case 'O':
        case 'o':
        case 'Q':
        case 'q':
            base = 8;
            ++i;
            break;
        case 'B':
        case 'b':
            base = 2;
            ++i;
            break;
        default: break;  // octal, and the character is a digit or the end
    }
    if (digitValue(at(i)) >= base) return Extended::zero();
    std::uint32_t value = 0;
    for (unsigned d = digitValue(at(i)); d < base; d = digitValue(at(++i))) {
        value = value * base + d;
        if (value > 0xFFFF) return Extended::zero();
    }
    return Extended::fromInt64(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

}  // namespace

std::size_t formatNumberTo(const Extended& x, Site site, char* out) {
    if (!x.isFinite()) failRun(RunError::overflow, site);
    if (x.isZero()) {
        std::memcpy(out, " 0 ", 3);
        return 3;
    }
    return layOutDigits(x.negative(), sixteenDigits(x), out);
}

std::string formatNumber(const Extended& x, Site site) {
    char buf[formatNumberCapacity];
    const std::size_t len = formatNumberTo(x, site, buf);
    return std::string(buf, len);
}

Extended parseNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && isBlank(static_cast<unsigned char>(*p))) ++p;
    if (p == end) return Extended::zero();
    if (*p == '&') return parseIntegerForm(text, static_cast<std::size_t>(p - text.data()) + 1);

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The digits go into one 64-bit number however many there are (it wraps harmlessly
    // past 19 of them); a mantissa of more than 18 digits reads as 0 anyway.
    const DecimalMantissa mantissa = readMantissa(text.data(), p, end);
    if (mantissa.digits == 0 || mantissa.digits > 18) return Extended::zero();
    p = mantissa.end;

    int scale = -static_cast<int>(mantissa.fractionDigits);
    if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
        ++p;
        bool exponentNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            exponentNegative = *p == '-';
            ++p;
        }
        if (p == end || !isDigit(static_cast<unsigned char>(*p))) return Extended::zero();
        int exponent = 0;
        for (; p != end && isDigit(static_cast<unsigned char>(*p)); ++p) {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > 324) return Extended::zero();
        }
        scale += exponentNegative ? -exponent : exponent;
        if (scale < -306 || scale > 306) return Extended::zero();
    }

    return scaledMantissa(negative, mantissa.value, scale);
}

float roundToSingle(const Extended& x, Site site) {
    if (!x.isFinite()) failRun(RunError::overflow, site);
    const std::uint32_t sign = x.negative() ? 0x80000000u : 0;
    if (x.isZero()) return std::bit_cast<float>(sign);
    const std::int32_t e = x.exponent();
    if (e > 127) failRun(RunError::overflow, site);
    // Keep 24 bits, fewer below 2^-126 where the step is 2^-149.
    const int shift = 40 + (e < -126 ? (-126 - e) : 0);
    const std::uint64_t kept = roundNearestEven(dropBits(wide::U128{x.significand(), 0}, 64 + shift, false));
    // With the leading bit included, kept adds one to the exponent field; a carry to
    // 2^24 moves on to the next binade by itself, and a subnormal that rounds up to
    // 2^23 becomes the smallest normal.
    const std::uint64_t bits = e < -126 ? kept : (static_cast<std::uint64_t>(e + 126) << 23) + kept;
    if (bits >= 0x7F800000u) failRun(RunError::overflow, site);
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(bits));
}

std::optional<std::int16_t> roundToInt16(const Extended& x) {
    if (!x.isFinite()) return std::nullopt;
    const Extended r = roundToWholeEven(x);
    if (r.isZero()) return 0;
    if (r.exponent() > 15) return std::nullopt;
    const std::int64_t v = wholeValue(r);
    if (v < -32768 || v > 32767) return std::nullopt;
    return static_cast<std::int16_t>(v);
}

}  // namespace tamrix
