/*
 * Checks the conversions between numbers and text to the last bit, using Extended values with a
 * 64-bit significand. One table turns values into text. The others start from text and go through
 * parseNumber, either to an Extended compared field by field or on to a float or a 16-bit integer.
 * A reading error therefore shows up in the rounding tables too, so look at the parse table first
 * when several fail. The power-of-ten parts and the refusals of values that cannot be represented
 * have tests of their own.
 */
#include "numbers/number_text.h"
#include "numbers/power_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <cctype>
#include <ostream>
#include <string_view>
#include <vector>

namespace tamrix {
namespace {

// Comparing bit patterns tells -0 from +0, which compare equal as floats; the "-0" row below
// relies on this by expecting 0x80000000.
std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// A case's text as a test name can carry it: letters, digits and . + - & as they are, a
// blank as _, any other byte as xNN.
std::string nameOf(std::string_view text) {
    std::string name;
    for (const char ch : text) {
        // std::isalnum is undefined for a negative char, and the shift and mask below must index
        // hex with 0 to 15, so the byte is made unsigned first.
        const auto byte = static_cast<unsigned char>(ch);
        if (std::isalnum(byte) || ch == '.' || ch == '+' || ch == '-' || ch == '&') {
            name.push_back(ch);
        } else if (ch == ' ') {
            name.push_back('_');
        } else {
            constexpr const char* hex = "0123456789ABCDEF";
            // The high half comes first: a tab, byte 9, becomes x09.
            name += {'x', hex[byte >> 4], hex[byte & 15]};
        }
    }
    return name.empty() ? "empty" : name;
}

// The text is the whole expected output, with its leading and trailing blanks. The pointer refers
// to a string literal, so the case owns nothing.
struct FormatCase {
    Extended value;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << "gives_" << nameOf(c.text); }

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, WritesTheNumberText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, Site::versionLine), c.text);
}

// The float's exact value is what gets printed, not the literal as typed: 0.1f is slightly above
// 0.1 and gives .1000000014901161.
Extended single(float f) { return Extended::fromFloat(f); }
// Integers beyond 2^53, such as 9999999999999999, do not all fit a double, so they reach Extended
// straight from 64 bits.
Extended whole(std::int64_t v) { return Extended::fromInt64(v); }

// A blank or a minus comes first and a blank last, and zero loses its sign. At most 16 significant
// digits are printed, with halves going to the even digit: 1 + 2^-16 is 1.0000152587890625 and
// ends in 062, while 1 + 3 * 2^-16 is 1.0000457763671875 and ends in 188. Fractions have no 0
// before the point. The exponent form starts just below .1, as the nextafter row shows, and at
// 10^16, with at least three exponent digits.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatNumberTest,
    ::testing::Values(
        FormatCase{Extended::zero(), " 0 "},
        FormatCase{Extended::zero(true), " 0 "},
        FormatCase{whole(1), " 1 "},
        FormatCase{whole(-1), "-1 "},
        FormatCase{whole(640), " 640 "},
        FormatCase{whole(32767), " 32767 "},
        FormatCase{whole(-32768), "-32768 "},
        FormatCase{whole(10000000), " 10000000 "},
        FormatCase{single(0.5f), " .5 "},
        FormatCase{single(-0.5f), "-.5 "},
        FormatCase{single(2.25f), " 2.25 "},
        FormatCase{single(100.5f), " 100.5 "},
        FormatCase{single(-7.5f), "-7.5 "},
        FormatCase{single(0.1f), " .1000000014901161 "},
        FormatCase{single(0.3f), " .300000011920929 "},
        FormatCase{single(1.0f / 3.0f), " .3333333432674408 "},
        FormatCase{single(256.0f / 3.0f), " 85.33333587646484 "},
        FormatCase{single(1.3f), " 1.299999952316284 "},
        FormatCase{single(12.34f), " 12.34000015258789 "},
        FormatCase{single(-123.456f), "-123.4560012817383 "},
        FormatCase{single(1.0000152587890625f), " 1.000015258789062 "},
        FormatCase{single(1.0000457763671875f), " 1.000045776367188 "},
        FormatCase{single(123456789.0f), " 123456792 "},
        FormatCase{single(1e15f), " 999999986991104 "},
        FormatCase{single(9007199254740992.0f), " 9007199254740992 "},
        FormatCase{single(1e16f), " 1.000000027256422E+016 "},
        FormatCase{single(1e17f), " 9.999999843067494E+016 "},
        FormatCase{single(1e20f), " 1.000000020040877E+020 "},
        FormatCase{single(3.4e38f), " 3.399999952144364E+038 "},
        FormatCase{single(0.0625f), " 6.25E-002 "},
        FormatCase{single(std::nextafter(0.1f, 0.0f)), " 9.999999403953552E-002 "},
        FormatCase{single(0.05f), " 5.000000074505806E-002 "},
        FormatCase{single(0.01f), " 9.999999776482582E-003 "},
        FormatCase{single(-0.001f), "-1.000000047497451E-003 "},
        FormatCase{single(1e-5f), " 9.999999747378752E-006 "},
        FormatCase{single(1e-20f), " 9.999999682655225E-021 "},
        FormatCase{single(std::numeric_limits<float>::denorm_min()), " 1.401298464324817E-045 "},
        // Whole numbers up to 2^52 take the digit path; 2^52 itself and beyond go through
        // the scaled path but still print all digits below 10^16.
        FormatCase{whole(4503599627370495), " 4503599627370495 "},
        FormatCase{whole(4503599627370496), " 4503599627370496 "},
        FormatCase{whole(9999999999999998), " 9999999999999998 "},
        FormatCase{single(1e10f), " 10000000000 "},
        // A 16-digit rounding that carries up to 10^16 gives seventeen digits, trimmed.
        FormatCase{whole(9999999999999999), " 9999999999999999 "},
        FormatCase{whole(99999999999999999), " 1E+017 "},
        FormatCase{whole(std::numeric_limits<std::int64_t>::min()), "-9.223372036854776E+018 "}));

TEST(FormatNumber, NumbersWrittenOneAfterAnother) {
    // The blank that ends one number meets the sign place of the next, so two blanks stand before
    // 2 but only one before -3.
    const std::string line = formatNumber(single(1.5f), Site::versionLine) +
                             formatNumber(whole(2), Site::versionLine) +
                             formatNumber(whole(-3), Site::versionLine);
    EXPECT_EQ(line, " 1.5  2 -3 ");
}

TEST(FormatNumber, RefusesValuesThatAreNotNumbers) {
    for (const Extended& x : {Extended::infinity(), Extended::infinity(true), Extended::nan()}) {
        // Caught by hand instead of with EXPECT_THROW because the error and the site inside the
        // failure are checked too. ADD_FAILURE is reached only if the call returns.
        try {
            formatNumber(x, Site::sceneV2Line);
            ADD_FAILURE() << "no failure";
        } catch (const RunFailure& f) {
            EXPECT_EQ(f.error, RunError::overflow);
            // The failure must name the site the caller passed in, here a different one from the
            // versionLine used by the table.
            EXPECT_EQ(f.site, Site::sceneV2Line);
        }
    }
}

TEST(FormatNumber, BufferFormMatchesStringForm) {
    char buf[formatNumberCapacity];
    for (float f : {0.0f, -1.0f, 0.1f, 1e-20f, 3.4e38f, -123.456f}) {
        const std::size_t len = formatNumberTo(single(f), Site::versionLine, buf);
        // The text is taken by the returned length, so the test does not depend on a terminating
        // zero in the buffer.
        EXPECT_EQ(std::string(buf, len), formatNumber(single(f), Site::versionLine));
    }
}

// The same number: both zero whatever their signs, or the same sign, exponent and significand.
bool sameValue(const Extended& a, const Extended& b) {
    // Zeros are settled first, so that neither their sign nor their other fields count. A test
    // that cares about the sign of a zero has to check it separately.
    if (a.isZero() || b.isZero()) return a.isZero() && b.isZero();
    return a.kind() == b.kind() && a.negative() == b.negative() && a.exponent() == b.exponent() &&
           a.significand() == b.significand();
}

// The text is a std::string because one case holds a zero byte, where a plain character pointer
// would appear to end.
struct ParseCase {
    std::string text;
    Extended value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "text_" << nameOf(c.text); }

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsTheValue) {
    const ParseCase& c = GetParam();
    const Extended v = parseNumber(c.text);
    EXPECT_TRUE(sameValue(v, c.value)) << "text \"" << c.text << "\"";
    // sameValue treats both zeros as equal, so this is the check that separates "-0", which keeps
    // its minus, from "-" or "- 5", which give a plain zero.
    EXPECT_EQ(v.negative(), c.value.negative()) << "sign, text \"" << c.text << "\"";
}

Extended num(double d) { return Extended::fromDouble(d); }

// Blanks, tabs and line feeds before a number are skipped, but a carriage return is not. Reading
// stops at the first byte that does not fit and keeps what it has, so "1.5.3" is 1.5. An exponent
// letter with no digits after it voids the whole number instead: "1.5E" is 0. Eighteen digits are
// accepted, leading zeros included; nineteen give 0.
std::vector<ParseCase> parseCases() {
    // Powers out of range give 0, not a failure: "0.5e-306" is 5 * 10^-307 and ends like "1e-307".
    // After & come hex, octal or binary digits, octal when no letter is given, so "&17" is 1 * 8 +
    // 7 = 15. The result is a signed 16-bit number: &H8000 is 32768 - 65536 = -32768, and &H10000
    // no longer fits and gives 0.
    std::vector<ParseCase> cases = {
        // clang-format off
        {"7", num(7)}, {" 7", num(7)}, {"\t7", num(7)}, {"\n7", num(7)}, {"  \t\n 7", num(7)},
        {"\r7", num(0)},
        {"1.5 2.5 3.5", num(1.5)}, {" 2.5 3.5)", num(2.5)},
        {"-.5", num(-0.5)}, {"+.5", num(0.5)}, {".5", num(0.5)}, {"5.", num(5)},
        {"12,5", num(12)}, {"1.5#", num(1.5)}, {"1.5!", num(1.5)}, {"7%", num(7)}, {"7&", num(7)},
        {"1.5.3", num(1.5)},
        {"1e3", num(1000)}, {"1E3", num(1000)}, {"1d3", num(1000)}, {"1D3", num(1000)},
        {"1e+3", num(1000)}, {"1e0003", num(1000)},
        {"2.5e+2", num(250)}, {"5.E3", num(5000)}, {"1.5e2x", num(150)}, {"1.5 E3", num(1.5)},
        {"1.5E", num(0)}, {"2e+", num(0)}, {"3E x", num(0)}, {"1.5e-", num(0)},
        {"", num(0)}, {"   ", num(0)}, {"abc", num(0)}, {"-", num(0)}, {"+", num(0)}, {"- 5", num(0)},
        {"+-5", num(0)}, {".", num(0)}, {".E3", num(0)},
        {"0x10", num(0)},
        {"-0", Extended::zero(true)}, {"-.0", Extended::zero(true)},
        {"000000000000000001", num(1)}, {"0000000000000000001", num(0)},
        {"123456789012345678", Extended::fromInt64(123456789012345678)},
        // a scaled mantissa is the exact decimal value rounded once to 64 bits
        {"12345678901234567.8", Extended::fromParts(false, 53, 0xaf715175ad2e1f33ULL)},
        {"0.1", Extended::fromParts(false, -4, 0xcccccccccccccccdULL)},
        // 18 times the 64-bit 10^46 lies exactly halfway: it stays on the even significand
        {"1.8e+47", Extended::fromParts(false, 156, 0xfc3bd54ef5d1f6a6ULL)},
        {"1e325", num(0)}, {"1e324", num(0)}, {"1e-307", num(0)}, {"0.5e-306", num(0)},
        {"1e99999999999999999999", num(0)},
        {"&H10", num(16)}, {"&hff", num(255)}, {"&HFFFF", num(-1)}, {"&H8000", num(-32768)},
        {"&H10000", num(0)}, {"&17", num(15)}, {"&O17", num(15)}, {"&o17", num(15)}, {"&Q17", num(15)},
        {"&B101", num(5)}, {"&b2", num(0)}, {"&B1012", num(5)}, {"&hzz", num(0)}, {"&H7fFf", num(32767)},
        {"&", num(0)}, {"&H", num(0)}, {"&HG", num(0)}, {"-&H10", num(0)}, {"&8", num(0)}, {"& 17", num(0)},
        {"  &H10", num(16)},
        {"0.5", num(0.5)}, {"2.5", num(2.5)}, {"-2.5", num(-2.5)}, {"100.5", num(100.5)},
        {"1e18", num(1e18)}, {"1e-3", Extended::fromParts(false, -10, 0x83126e978d4fdf3bULL)},
        // clang-format on
    };
    // clang-format off
    std::string nul("7\0" "5", 3);
    // clang-format on
    cases.push_back({nul, num(7)});
    // The last row is the three bytes 7, zero, 5, and reading stops at the zero byte. Its literal
    // is written in two pieces because \0 followed directly by 5 would be a single octal escape.
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ParseNumberTest, ::testing::ValuesIn(parseCases()));

TEST(ParseNumber, NeverReadsPastItsText) {
    // The digits after the view's end must not be read.
    const std::string backing = "12345e3";
    // Reading on past the view would find the rest of "12345e3" and give 12345000 instead of 123.
    EXPECT_TRUE(sameValue(parseNumber(std::string_view(backing).substr(0, 3)), num(123)));
    EXPECT_TRUE(sameValue(parseNumber(std::string_view(backing).substr(0, 6)), num(0)));  // "12345e"
    const std::string hex = "&HFF";
    // The view ends after "&HF", which is 15; taking the second F as well would give 255.
    EXPECT_TRUE(sameValue(parseNumber(std::string_view(hex).substr(0, 3)), num(15)));
}

struct StoredCase {
    const char* text;
    std::uint32_t bits;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << "text_" << nameOf(c.text); }

class StoredSingleTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSingleTest, ReadsAndRoundsOnce) {
    const StoredCase& c = GetParam();
    // Text becomes a 64-bit Extended first and a float second. Bits are compared so that
    // subnormals and the sign of zero count.
    EXPECT_EQ(bitsOf(roundToSingle(parseNumber(c.text), Site::extractLine)), c.bits) << c.text;
}

// The smallest subnormal is 2^-149, about 1.4013e-45, and half of it is about 7.006e-46. So 8e-46
// rounds up to bit pattern 1 and 7e-46 down to 0. A negative number that shrinks to zero keeps its
// sign bit.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSingleTest,
    ::testing::Values(StoredCase{"0.1", bitsOf(0.1f)}, StoredCase{"1.3", bitsOf(1.3f)},
                      StoredCase{"3.4028235e38", bitsOf(std::numeric_limits<float>::max())},
                      StoredCase{"1e-45", 1u}, StoredCase{"8e-46", 1u}, StoredCase{"7e-46", 0u},
                      StoredCase{"1e-46", 0u}, StoredCase{"1e-306", 0u}, StoredCase{"-1e-306", 0x80000000u},
                      StoredCase{"-0", 0x80000000u},
                      // largest subnormal, and the subnormal that rounds up to the smallest normal
                      StoredCase{"1.1754942e-38", 0x007FFFFFu}, StoredCase{"1.17549433e-38", 0x00800000u},
                      StoredCase{"16777217", 0x4B800000u} /* tie between 2^24 and 2^24+2: even */,
                      StoredCase{"16777219", 0x4B800002u} /* tie, rounds up to even */));

TEST(RoundToSingle, RefusesOverflow) {
    // Overflow is decided after rounding. The limit lies halfway between the largest float and
    // 2^128, near 3.40282357e38, so 3.4028235e38 in the table above still gives the largest float
    // while 3.4028236e38 is refused.
    for (const char* text : {"3.4028236e38", "1e39", "1e306", "-1e39"}) {
        try {
            roundToSingle(parseNumber(text), Site::extractLine);
            ADD_FAILURE() << text;
        } catch (const RunFailure& f) {
            EXPECT_EQ(f.error, RunError::overflow) << text;
            EXPECT_EQ(f.site, Site::extractLine) << text;
        }
    }
    EXPECT_THROW(roundToSingle(Extended::infinity(), Site::extractLine), RunFailure);
    EXPECT_THROW(roundToSingle(Extended::nan(), Site::extractLine), RunFailure);
}

TEST(RoundToSingle, TwiceRoundedFromText) {
    // 1 + 2^-24 + 2^-80 is above the tie between 1 and 1 + 2^-23, but rounding to 64 bits
    // first drops the 2^-80 and leaves an exact tie, which goes to the even 1.
    const Extended x = Extended::fromParts(false, 0, (std::uint64_t{1} << 63) | (std::uint64_t{1} << 39));
    EXPECT_EQ(roundToSingle(x, Site::extractLine), 1.0f);
    // The extra lowest bit is 2^-63. It puts the value above the tie, so it rounds up by one whole
    // step.
    const Extended above = Extended::fromParts(false, 0, (std::uint64_t{1} << 63) | (std::uint64_t{1} << 39) | 1);
    EXPECT_EQ(roundToSingle(above, Site::extractLine), 1.0f + 0x1p-23f);
}

struct WholeCase {
    const char* text;
    std::int16_t value;
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << "text_" << nameOf(c.text); }

class RoundToInt16Test : public ::testing::TestWithParam<WholeCase> {};

TEST_P(RoundToInt16Test, RoundsHalvesToEven) {
    // The expected value is wrapped in an optional, so an empty result fails even where 0 is
    // expected. The text "x" gives 0 because parseNumber already turns it into zero.
    EXPECT_EQ(roundToInt16(parseNumber(GetParam().text)), std::optional<std::int16_t>(GetParam().value))
        << GetParam().text;
}

// The range applies to the rounded value: -32768.5 is a tie that goes to the even -32768 and fits,
// whereas 32767.5 in the next test goes to 32768 and does not.
INSTANTIATE_TEST_SUITE_P(Table, RoundToInt16Test,
                         ::testing::Values(WholeCase{"2", 2}, WholeCase{" 2", 2}, WholeCase{"1.5", 2},
                                           WholeCase{"2.5", 2}, WholeCase{"3.5", 4}, WholeCase{"-2.5", -2},
                                           WholeCase{"0.49999", 0}, WholeCase{"0.5", 0}, WholeCase{"x", 0},
                                           WholeCase{"-32768.5", -32768}, WholeCase{"32767.4", 32767},
                                           WholeCase{"&H8000", -32768}, WholeCase{"-0.5", 0}));

TEST(RoundToInt16, GivesNothingOutOfRange) {
    for (const char* text : {"32767.5", "40000", "1e5", "-32768.6", "-32769", "1e300"}) {
        EXPECT_EQ(roundToInt16(parseNumber(text)), std::nullopt) << text;
    }
    // Infinity and NaN give an empty result here, whereas roundToSingle throws for them.
    EXPECT_EQ(roundToInt16(Extended::infinity()), std::nullopt);
    EXPECT_EQ(roundToInt16(Extended::nan()), std::nullopt);
}

TEST(PowerOfTen, ExactTableAndScaledPowers) {
    // 10^3 = 1.953125 * 2^9, exact.
    const PowerOfTenParts p3 = powerOfTenParts(3);
    EXPECT_EQ(p3.e, 9);
    EXPECT_EQ(p3.significand, 0xFA00000000000000ULL);
    const PowerOfTenParts p18 = powerOfTenParts(18);
    EXPECT_EQ(p18.e, 59);
    // 10^18 takes 60 bits, so a shift by 4 brings its top bit to bit 63, and the exponent is 59.
    EXPECT_EQ(p18.significand, 1000000000000000000ULL << 4);
    // 1.6 * 2^-4 by way of log2(10), one unit above the nearest: what the number texts were made with.
    const PowerOfTenParts m1 = powerOfTenParts(-1);
    EXPECT_EQ(m1.e, -4);
    // The parse table expects 0.1 to end in CCCD, so reading a number cannot simply use this part
    // as it is.
    EXPECT_EQ(m1.significand, 0xCCCCCCCCCCCCCCCEULL);
    // Bit 63 must be set for each power in this span, meaning the significand is normalised even
    // far outside the exponents parseNumber accepts.
    for (int n = -400; n <= 400; ++n) EXPECT_NE(powerOfTenParts(n).significand >> 63, 0u) << n;
}

}  // namespace
}  // namespace tamrix
