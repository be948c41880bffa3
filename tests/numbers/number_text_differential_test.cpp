// parseNumber and the powers of ten against plain versions of the same steps kept here: reading
// the text one character at a time, and scaling with the general-purpose operations of
// Extended. The fast versions must give the same bits on every text.
#include "numbers/number_text.h"
#include "numbers/power_of_ten.h"
#include "numbers/rounding.h"
#include "numbers/wide_int.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef TAMRIX_PARSE_DIFFERENTIAL_TEXTS
#define TAMRIX_PARSE_DIFFERENTIAL_TEXTS 1000000
#endif

namespace tamrix {
namespace {

// A power of ten as a value in [1, 2] and a power of two: 10^n is close to m * 2^e.
struct PowerOfTen {
    Extended m;
    std::int32_t e = 0;
};

PowerOfTen powerOfTen(int n) {
    const PowerOfTenParts parts = powerOfTenParts(n);
    return PowerOfTen{Extended::fromParts(false, 0, parts.significand), parts.e};
}

bool sameBits(const Extended& a, const Extended& b) {
    return a.kind() == b.kind() && a.negative() == b.negative() && a.exponent() == b.exponent() &&
           a.significand() == b.significand();
}

std::string describe(const Extended& x) {
    return std::string(x.negative() ? "-" : "+") + std::to_string(static_cast<int>(x.kind())) + " " +
           std::to_string(x.significand()) + " * 2^(" + std::to_string(x.exponent()) + " - 63)";
}

std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        }
    }
    return "\"" + out + "\"";
}

// The reading rules one character at a time.
Extended plainParse(std::string_view text) {
    const std::size_t n = text.size();
    auto at = [&](std::size_t j) -> unsigned char { return j < n ? static_cast<unsigned char>(text[j]) : 0; };
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n') ++i;

    if (at(i) == '&') {
        ++i;
        unsigned base = 8;
        const unsigned char letter = at(i);
        if (letter == 'H' || letter == 'h') {
            base = 16;
            ++i;
        } else if (letter == 'O' || letter == 'o' || letter == 'Q' || letter == 'q') {
            ++i;
        } else if (letter == 'B' || letter == 'b') {
            base = 2;
            ++i;
        }
        auto value = [](unsigned char c) -> unsigned {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'Z') return c - 'A' + 10u;
            if (c >= 'a' && c <= 'z') return c - 'a' + 10u;
            return 99;
        };
        if (value(at(i)) >= base) return Extended::zero();
        std::uint32_t v = 0;
        for (; value(at(i)) < base; ++i) {
            v = v * base + value(at(i));
            if (v > 65535) return Extended::zero();
        }
        return Extended::fromInt64(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    }

    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    std::uint64_t b = 0;
    int digits = 0;
    int fractionDigits = 0;
    for (; digit(at(i)); ++i) {
        if (++digits > 18) return Extended::zero();
        b = b * 10 + (at(i) - '0');
    }
    if (at(i) == '.') {
        for (++i; digit(at(i)); ++i) {
            if (++digits > 18) return Extended::zero();
            b = b * 10 + (at(i) - '0');
            ++fractionDigits;
        }
    }
    if (digits == 0) return Extended::zero();
    int t = -fractionDigits;
    const unsigned char letter = at(i);
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        ++i;
        bool exponentNegative = false;
        if (at(i) == '+' || at(i) == '-') {
            exponentNegative = at(i) == '-';
            ++i;
        }
        if (!digit(at(i))) return Extended::zero();
        int exponent = 0;
        for (; digit(at(i)); ++i) {
            exponent = exponent * 10 + (at(i) - '0');
            if (exponent > 324) return Extended::zero();
        }
        t += exponentNegative ? -exponent : exponent;
        if (t < -306 || t > 306) return Extended::zero();
    }

    ArithFlags flags;
    const Extended mantissa = Extended::fromUint64(b);
    const PowerOfTen p = powerOfTen(t >= 0 ? t : -t);
    const Extended value = t >= 0 ? scaleByPowerOfTwo(multiply(mantissa, p.m, flags), p.e, flags)
                                  : scaleByPowerOfTwo(divide(mantissa, p.m, flags), -p.e, flags);
    EXPECT_FALSE(flags.any()) << printable(text);
    return negative ? -value : value;
}

// Checks one text, also as the front of a longer buffer full of digits, so that a read
// past the end of the text would change the value.
void expectSameReading(const std::string& text, std::string& buffer, int& failures) {
    const Extended fast = parseNumber(text);
    const Extended plain = plainParse(text);
    if (!sameBits(fast, plain) && ++failures <= 20) {
        ADD_FAILURE() << printable(text) << ": " << describe(fast) << " against " << describe(plain);
    }
    buffer.assign(text);
    buffer.append("9876543210.5e9876543210");
    const Extended inside = parseNumber(std::string_view(buffer).substr(0, text.size()));
    if (!sameBits(inside, plain) && ++failures <= 20) {
        ADD_FAILURE() << printable(text) << " followed by digits: " << describe(inside) << " against "
                      << describe(plain);
    }
}

TEST(ParseNumberDifferential, HandMadeTexts) {
    std::vector<std::string> texts = {
        // clang-format off
        "", " ", "0", "-0", "+0", ".", "-.", "0.", ".0", "-.0", "5.", ".5", "1e3", "1E+3", "1d-3", "1D3",
        "1.5E", "2e+", "3E x", "1.5e-", "1.5 E3", "12,5", "1.5.3", "0x10", "- 5", "+-5",
        "999999999999999999", "9999999999999999999", "99999999.9999999999", "9999999999.99999999",
        "000000000000000001", "0000000000000000001", ".000000000000000001", ".0000000000000000001",
        "123456789012345678e-324", "1e306", "1e307", "1e-306", "1e-307", "1e324", "1e325", "0e325",
        "1e00000000000000000003", "18446744073709551615", "0.5e-306", "5e-307", "999999999999999999e306",
        "999999999999999999e-306", "1e-18", "1e18", "1e19", "1e-19", "123456789.123456789",
        "12345678", "123456789", "1234567", "12345678.", "12345678.12345678", "1234567.1234567e1",
        "&H10", "&hff", "&HFFFF", "&H8000", "&H10000", "&17", "&O17", "&q17", "&B101", "&", "&H", "&HG",
        "-&H10", "&b2", "&8", "&h0000000000001", " \t\n7", "\r7", "7\r", "1.5#", "7%", "7&",
        "\x80" "1", "1\x80", "1\xb0", "\xb1", "1\xb9\xb9", "12345678\xb0", "1234567\x3a", "1234567/",
        "12345678:", "1.2345678\xb9", "0.1", "1.3", "3.4028235e38", "1e-45", "8e-46", "7e-46",
        // clang-format on
    };
    for (const char* form : {" %s ", "-%s ", "%s", "  %s"}) {
        for (const char* value : {"1.000015258789062", "9.999999682655225E-021", "1.401298464324817E-045",
                                  "3.399999952144364E+038", ".1000000014901161", "85.33333587646484"}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, form, value);
            texts.emplace_back(buf);
        }
    }
    // Every length around the eight-character steps of the scan.
    for (std::size_t length = 0; length <= 20; ++length) {
        texts.push_back(std::string(length, '7'));
        texts.push_back("." + std::string(length, '3'));
        texts.push_back(std::string(length / 2, '1') + "." + std::string(length - length / 2, '2') + " ");
    }
    std::string buffer;
    int failures = 0;
    for (const std::string& text : texts) expectSameReading(text, buffer, failures);
    EXPECT_EQ(failures, 0);
}

// Random texts of three kinds: number texts as the program writes them, numbers in the
// shape the reading rules take (digit counts and exponents around every limit), and
// bytes from an alphabet rich in the characters that matter.
TEST(ParseNumberDifferential, RandomTexts) {
    std::mt19937_64 rng(20261222);
    auto below = [&](std::uint64_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::string alphabet = " \t\n\r+-.0123456789012345678901234567890123456789eEdD&HhOoQqBbxAFZ,#%!\x80\xb0\xb5\xff/:";
    std::string text;
    std::string buffer;
    int failures = 0;
    for (long k = 0; k < TAMRIX_PARSE_DIFFERENTIAL_TEXTS; ++k) {
        text.clear();
        switch (k % 4) {
            case 0: {
                const auto bits = static_cast<std::uint32_t>(rng());
                const float f = std::bit_cast<float>(bits);
                if (f - f != 0) continue;  // not finite
                text = formatNumber(Extended::fromFloat(f), Site::versionLine);
                break;
            }
            case 1: {
                char buf[64];
                const double d = std::bit_cast<double>(rng());
                if (d - d != 0) continue;
                const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general,
                                             static_cast<int>(1 + below(18)));
                text.assign(buf, r.ptr);
                break;
            }
            case 2: {
                if (below(4) == 0) text += " \t\n"[below(3)];
                if (below(3) == 0) text += "+-"[below(2)];
                const std::size_t whole = below(4) == 0 ? below(21) : below(6);
                for (std::size_t j = 0; j < whole; ++j) text += static_cast<char>('0' + below(10));
                if (below(3) != 0) {
                    text += '.';
                    const std::size_t fraction = below(21);
                    for (std::size_t j = 0; j < fraction; ++j) text += static_cast<char>('0' + below(10));
                }
                if (below(2) == 0) {
                    text += "EeDd"[below(4)];
                    if (below(2) == 0) text += "+-"[below(2)];
                    const int exponent = static_cast<int>(below(3) == 0 ? below(400) : below(40));
                    text += std::to_string(exponent);
                }
                if (below(2) == 0) text += alphabet[below(alphabet.size())];
                break;
            }
            default: {
                const std::size_t length = below(28);
                for (std::size_t j = 0; j < length; ++j) text += alphabet[below(alphabet.size())];
                break;
            }
        }
        expectSameReading(text, buffer, failures);
    }
    EXPECT_EQ(failures, 0);
}

// Quotients that lie close to a halfway point, for the product with the inverse of the
// divisor against the division. For an odd d and a small odd r, c = -r / d modulo 2^64
// and H = (c * d + r) / 2^64 give b = d + H (b >= d) or b = (d + H) / 2 (b < d, when
// d + H is even) with the quotient
//   2^63 + (c - 1) / 2 + 1/2 + r / (2d),
// r / (2d) from the halfway point: above it for r > 0, below it for r < 0.
struct NearHalfway {
    std::uint64_t b = 0;
    std::uint64_t rounded = 0;  // the quotient rounded to nearest
};

bool nearHalfway(std::uint64_t d, std::int64_t r, bool below, NearHalfway& out) {
    if ((d & 1) == 0) return false;
    std::uint64_t inverse = d;  // 1 / d modulo 2^64, by Newton's steps from 3 correct bits
    for (int i = 0; i < 5; ++i) inverse *= 2 - d * inverse;
    const std::uint64_t c = (0 - static_cast<std::uint64_t>(r)) * inverse;
    const wide::U128 product = wide::mul64(c, d);  // its low word is -r
    const std::uint64_t carry = r > 0 ? 1 : 0;
    const std::uint64_t h = product.hi + carry;
    std::uint64_t b = d + h;
    if (b < d) return false;  // past 64 bits
    if (below) {
        if ((b & 1) != 0) return false;
        b /= 2;
    }
    if ((b >> 63) == 0) return false;  // not normalised
    out.b = b;
    out.rounded = (std::uint64_t{1} << 63) + (c - 1) / 2 + carry;
    return true;
}

std::uint64_t dividedAndRounded(std::uint64_t b, std::uint64_t d) {
    const wide::U128 n = b < d ? wide::U128{b, 0} : wide::U128{b >> 1, b << 63};
    return roundNearestEven(quotientBits(n, d, wide::reciprocal(d)));
}

TEST(QuotientByInverse, AgreesWithTheDivisionNextToHalfwayPoints) {
    std::mt19937_64 rng(1222);
    int checked = 0;
    int declined = 0;
    int wrong = 0;
    for (int k = 0; k < 200000; ++k) {
        const std::uint64_t d = rng() | (std::uint64_t{1} << 63) | 1;
        const std::int64_t r = static_cast<std::int64_t>(2 * (rng() % 12) + 1) * ((k / 2) % 2 == 0 ? 1 : -1);
        NearHalfway near;
        if (!nearHalfway(d, r, k % 2 == 0, near)) continue;
        const std::uint64_t slow = dividedAndRounded(near.b, d);
        ASSERT_EQ(slow, near.rounded) << "the construction itself, d " << d << " r " << r;
        RoundingBits bits;
        const bool known = quotientBitsByInverse(near.b, d, inverse128(d), bits);
        ++checked;
        if (!known) {
            ++declined;
            // Declined only within 2^-62 of the halfway point: |r| / (2d) < 2^-62 needs |r| < 8.
            if (r >= 8 || r <= -8) ADD_FAILURE() << "declined at r " << r << ", d " << d;
        } else if (roundNearestEven(bits) != slow && ++wrong <= 10) {
            ADD_FAILURE() << "b " << near.b << " d " << d << " r " << r;
        }
    }
    EXPECT_GT(checked, 30000);
    EXPECT_GT(declined, 1000) << checked;  // the division is really reached
    EXPECT_EQ(wrong, 0);
}

TEST(QuotientByInverse, AgreesWithTheDivisionOnAnyOperands) {
    std::mt19937_64 rng(2212);
    const std::uint64_t top = std::uint64_t{1} << 63;
    std::vector<std::uint64_t> edges = {top, top + 1, ~std::uint64_t{0}, ~std::uint64_t{0} - 1};
    for (const std::uint64_t power : exactPowersOfTen) edges.push_back(power << std::countl_zero(power));
    int wrong = 0;
    for (int k = 0; k < 1000000; ++k) {
        const std::uint64_t b = k < 64 ? edges[static_cast<std::size_t>(k) % edges.size()] : rng() | top;
        const std::uint64_t d = k < 64 ? edges[static_cast<std::size_t>(k / 8) % edges.size()] : rng() | top;
        RoundingBits bits;
        if (quotientBitsByInverse(b, d, inverse128(d), bits) && roundNearestEven(bits) != dividedAndRounded(b, d) &&
            ++wrong <= 10) {
            ADD_FAILURE() << "b " << b << " d " << d;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Texts whose quotient lies next to a halfway point, for the powers the division may be
// needed for (beyond 10^18): eighteen-digit mantissas M with M * 16 built as above.
TEST(ParseNumberDifferential, QuotientsNextToHalfwayPoints) {
    std::string buffer;
    int failures = 0;
    int texts = 0;
    int divided = 0;
    for (int n = 19; n <= 306; ++n) {
        const PowerOfTenParts p = powerOfTenParts(n);
        for (std::int64_t r = -601; r <= 601; r += 2) {
            NearHalfway near;
            if (!nearHalfway(p.significand, r, r % 4 == 1, near) || near.b % 16 != 0) continue;
            const std::uint64_t mantissa = near.b / 16;
            if (mantissa >= 1000000000000000000ULL) continue;
            RoundingBits bits;
            if (!quotientBitsByInverse(near.b, p.significand, p.inverse, bits)) ++divided;
            ++texts;
            expectSameReading(std::to_string(mantissa) + "e-" + std::to_string(n), buffer, failures);
            expectSameReading("." + std::to_string(mantissa) + "E-" + std::to_string(n - 18), buffer, failures);
        }
    }
    EXPECT_GT(texts, 500);
    EXPECT_GT(divided, 0) << texts;
    EXPECT_EQ(failures, 0);
}

// The digits of formatNumber against the plain steps with the operations of Extended:
// y = R(|x| * m) * 2^E for (m, E) = powerOfTen(15 - k), k the estimate of the decimal
// exponent, R(y * 10) below 10^15, then y to the nearest whole number. Values of every
// exponent, so also the digits the single-precision sweep does not check one by one.
struct DecimalForm {
    std::string digits;  // no leading or trailing zeros
    int point = 0;       // value = 0.digits * 10^point
    bool operator==(const DecimalForm&) const = default;
};

DecimalForm decimalForm(std::uint64_t whole, int scale) {
    DecimalForm f{std::to_string(whole), 0};
    while (!f.digits.empty() && f.digits.back() == '0') f.digits.pop_back();
    f.point = static_cast<int>(std::to_string(whole).size()) + scale;
    return f;
}

DecimalForm plainDigits(const Extended& x) {
    const std::int32_t e = x.exponent();
    constexpr std::int64_t log10Of2 = 330985980542;  // log10(2) * 2^40, rounded
    const int k = static_cast<int>((static_cast<std::int64_t>(e) * log10Of2 + (std::int64_t{1} << 39)) >> 40);
    const bool whole = e >= 63 || (e >= 0 && (x.significand() << e << 1) == 0);
    if (whole && k >= 0 && k <= 15) return decimalForm(x.significand() >> (63 - e), 0);
    ArithFlags flags;
    int scale = k - 15;
    const PowerOfTen p = powerOfTen(15 - k);
    Extended y = multiply(Extended::fromParts(false, e + p.e, x.significand()), p.m, flags);
    const Extended limit = Extended::fromUint64(exactPowersOfTen[15]);
    if (y.exponent() < limit.exponent() || (y.exponent() == limit.exponent() && y.significand() < limit.significand())) {
        y = multiply(y, Extended::fromInt64(10), flags);
        --scale;
    }
    EXPECT_FALSE(flags.any());
    return decimalForm(static_cast<std::uint64_t>(wholeValue(roundToWholeEven(y))), scale);
}

DecimalForm digitsOfText(const std::string& text) {
    DecimalForm f;
    int before = -1;
    std::size_t i = 1;  // after the sign position
    for (; i < text.size() && text[i] != 'E' && text[i] != ' '; ++i) {
        if (text[i] == '.') {
            before = static_cast<int>(f.digits.size());
        } else {
            f.digits += text[i];
        }
    }
    f.point = before >= 0 ? before : static_cast<int>(f.digits.size());
    if (i < text.size() && text[i] == 'E') f.point = 1 + std::stoi(text.substr(i + 1));
    while (!f.digits.empty() && f.digits.front() == '0') {
        f.digits.erase(0, 1);
        --f.point;
    }
    while (!f.digits.empty() && f.digits.back() == '0') f.digits.pop_back();
    return f;
}

TEST(FormatNumberDifferential, SameDigitsAsTheGeneralOperations) {
    std::mt19937_64 rng(2026);
    int failures = 0;
    for (int k = 0; k < 400000; ++k) {
        const std::uint64_t significand = rng() | (std::uint64_t{1} << 63);
        const auto exponent = static_cast<std::int32_t>(
            k % 4 == 0 ? static_cast<std::int64_t>(rng() % 32766) - 16382 : static_cast<std::int64_t>(rng() % 400) - 200);
        const Extended x = Extended::fromParts(k % 3 == 0, exponent, significand);
        const std::string text = formatNumber(x, Site::versionLine);
        const DecimalForm want = plainDigits(x);
        if (!(digitsOfText(text) == want) && ++failures <= 10) {
            ADD_FAILURE() << describe(x) << " written \"" << text << "\" but the digits are 0." << want.digits << "E"
                          << want.point;
        }
    }
    EXPECT_EQ(failures, 0);
}

// The plain steps of a power of ten for n outside the exact table.
PowerOfTen plainPowerOfTen(int n) {
    ArithFlags flags;
    const Extended t = multiply(Extended::fromInt64(n), Extended::fromParts(false, 1, log2Of10Significand), flags);
    const Extended whole = floorToWhole(t);
    const Extended r = subtract(t, whole, flags);
    const Extended w = exp2Minus1(scaleByPowerOfTwo(r, -1, flags));
    const Extended v = add(w, Extended::fromInt64(1), flags);
    PowerOfTen p;
    p.m = multiply(v, v, flags);
    p.e = whole.isZero() ? 0 : static_cast<std::int32_t>(roundToInt16(whole).value());
    return p;
}

// Worked out on first use, from many threads at once, every entry must be the same.
TEST(PowerOfTenDifferential, SameFromManyThreadsAsStepByStep) {
    std::vector<PowerOfTen> expected;
    for (int n = -420; n <= 420; ++n) {
        if (n >= 0 && n <= 18) {
            std::uint64_t power = 1;
            for (int j = 0; j < n; ++j) power *= 10;
            const Extended exact = Extended::fromUint64(power);
            PowerOfTen p;
            p.m = Extended::fromParts(false, 0, exact.significand());
            p.e = exact.exponent();
            expected.push_back(p);
        } else {
            expected.push_back(plainPowerOfTen(n));
        }
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2; ++round) {
                for (int k = 0; k <= 840; ++k) {
                    // Each thread walks the entries in an order of its own.
                    const int index = (k * (2 * thread + 1) + 97 * thread) % 841;
                    const int n = index - 420;
                    const PowerOfTen& e = expected[static_cast<std::size_t>(index)];
                    // With the inverse kept beside each power, for the divisions of parseNumber.
                    const PowerOfTenParts p = powerOfTenParts(n);
                    if (p.significand != e.m.significand() || p.e != e.m.exponent() + e.e ||
                        !(p.inverse == inverse128(e.m.significand()))) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace tamrix
