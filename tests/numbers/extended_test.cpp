/*
 * Checks 64-bit-significand floating-point arithmetic bit for bit against expected results. A
 * finite value is significand * 2^(exponent - 63), and the short builders, named limits and the
 * bit comparison defined first are shared by the tests that follow. The binary operations run from
 * one table of operands, result and flags, while rounding, scaling and exp2Minus1 have tables or
 * checks of their own. Two tests work out their expected values by a second method: squaring for
 * log2(10), and plain long division for the division by reciprocal.
 */
#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "numbers/power_of_ten.h"
#include "numbers/wide_int.h"

namespace tamrix {

// Shown in failure messages.
void PrintTo(const Extended& x, std::ostream* os) {
    // Only a finite value leaves the switch, so exponent and significand are read for that kind
    // alone. std::dec is set back before the exponent, which would otherwise print in hex.
    switch (x.kind()) {
        case Extended::Kind::zero: *os << (x.negative() ? "-0" : "+0"); return;
        case Extended::Kind::infinity: *os << (x.negative() ? "-inf" : "+inf"); return;
        case Extended::Kind::nan: *os << "nan"; return;
        case Extended::Kind::finite: break;
    }
    *os << (x.negative() ? "-" : "+") << "0x" << std::hex << x.significand() << std::dec << "*2^(" << x.exponent()
        << "-63)";
}

namespace {

// The leading bit of a normalised significand, so fin(e, top) is exactly 2^e: fin(-64, top) is
// 2^63 * 2^(-64 - 63) = 2^-64.
constexpr std::uint64_t top = std::uint64_t{1} << 63;
// The largest significand, and an odd one, so a tie just above it rounds up and carries. With
// exponent 0 it stands for 2 - 2^-63.
constexpr std::uint64_t allOnes = ~std::uint64_t{0};

// Takes the exponent first and the sign last, unlike fromParts, so that positive values need only
// two arguments.
Extended fin(std::int32_t exponent, std::uint64_t significand, bool negative = false) {
    return Extended::fromParts(negative, exponent, significand);
}
Extended num(double d) { return Extended::fromDouble(d); }

// Same kind, sign, exponent and significand (any NaN matches any NaN).
::testing::AssertionResult sameBits(const Extended& got, const Extended& want) {
    // The sign counts for zeros and infinities too, so +0 does not match -0. Exponent and
    // significand are compared only for finite non-zero values, as they carry no meaning for the
    // test in the other kinds.
    const bool same = got.kind() == want.kind() &&
                      (got.isNaN() || (got.negative() == want.negative() &&
                                       (!got.isFinite() || got.isZero() ||
                                        (got.exponent() == want.exponent() && got.significand() == want.significand()))));
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                         << ::testing::PrintToString(want);
}

// clang-format off
enum class Op { add, subtract, multiply, divide };
// clang-format on

struct BinaryCase {
    const char* what;
    Op op;
    Extended a;
    Extended b;
    Extended result;
    ArithFlags flags;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as BinaryCase. Without it a failing case would not be shown by its description.
void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.what; }

class BinaryOpTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryOpTest, RoundsOnceAndReportsFlags) {
    const BinaryCase& c = GetParam();
    // Starts clear for each case, and all three flags are compared below, so a flag raised without
    // need fails the case just as a missing one does.
    ArithFlags flags;
    Extended r;
    switch (c.op) {
        case Op::add: r = add(c.a, c.b, flags); break;
        case Op::subtract: r = subtract(c.a, c.b, flags); break;
        case Op::multiply: r = multiply(c.a, c.b, flags); break;
        case Op::divide: r = divide(c.a, c.b, flags); break;
    }
    EXPECT_TRUE(sameBits(r, c.result));
    EXPECT_EQ(flags.overflow, c.flags.overflow);
    EXPECT_EQ(flags.divideByZero, c.flags.divideByZero);
    EXPECT_EQ(flags.invalid, c.flags.invalid);
}

// The values in braces stand for overflow, divideByZero and invalid, in that order.
const ArithFlags none{};
const ArithFlags overflow{true, false, false};
const ArithFlags byZero{false, true, false};
const ArithFlags invalid{false, false, true};
const Extended inf = Extended::infinity();
const Extended nan = Extended::nan();
// One step of the last place here is 2^(extendedMaxExponent - 63). Adding half of that is a tie,
// and because the significand is odd the tie goes up and out of range.
const Extended maxFinite = fin(extendedMaxExponent, allOnes);
const Extended minNormal = fin(extendedMinNormalExponent, top);
// Below minNormal each step down in exponent costs one bit of precision, though the significand is
// still held with its top bit set. At 63 steps down a single bit is left, so half of this value is
// a tie between it and zero.
const Extended minPositive = fin(extendedMinNormalExponent - 63, top);  // 2^-16445

// Each row gives description, operation, operands, result and flags. For (2 - 2^-63)^2 the exact
// value is 4 - 2^-61 + 2^-126; with exponent 1 the step is 2^-62, so 4 - 2^-61 is 2^64 - 2 steps,
// which is allOnes - 1, and the rest is rounded away. 1 / 3 has the endless significand 0xaaaa...,
// whose next bit is 1 with more behind it, hence the final b. Two rules to keep: 0 / 0 reports
// divideByZero and not invalid, and a result that vanishes to zero raises no flag.
INSTANTIATE_TEST_SUITE_P(
    Table, BinaryOpTest,
    ::testing::Values(
        // ties go to the even significand
        BinaryCase{"1 + 2^-64: tie, stays even", Op::add, num(1), fin(-64, top), num(1), none},
        BinaryCase{"(1 + 2^-63) + 2^-64: tie, up to even", Op::add, fin(0, top | 1), fin(-64, top), fin(0, top | 2), none},
        BinaryCase{"1 + (2^-64 + 2^-120): just above the tie", Op::add, num(1), fin(-64, top | (top >> 56)), fin(0, top | 1), none},
        BinaryCase{"1 + 2^-200: far below, sticky only", Op::add, num(1), fin(-200, top), num(1), none},
        // carries out of the significand
        BinaryCase{"(2 - 2^-63) + 2^-64: carry to 2", Op::add, fin(0, allOnes), fin(-64, top), num(2), none},
        BinaryCase{"(2 - 2^-63) + (2 - 2^-63)", Op::add, fin(0, allOnes), fin(0, allOnes), fin(1, allOnes), none},
        BinaryCase{"max + max overflows", Op::add, maxFinite, maxFinite, inf, overflow},
        BinaryCase{"max + half an ulp: tie to even overflows", Op::add, maxFinite, fin(extendedMaxExponent - 64, top), inf, overflow},
        // cancellation
        BinaryCase{"(1 + 2^-63) - 1", Op::subtract, fin(0, top | 1), num(1), fin(-63, top), none},
        BinaryCase{"1 - (1 - 2^-64)", Op::subtract, num(1), fin(-1, allOnes), fin(-64, top), none},
        BinaryCase{"1 - 2^-65: tie between 1 and its odd neighbour below", Op::subtract, num(1), fin(-65, top), num(1), none},
        BinaryCase{"1 - (2^-65 + 2^-100): just past the tie", Op::subtract, num(1), fin(-65, top | (top >> 35)), fin(-1, allOnes), none},
        BinaryCase{"1 - 2^-100", Op::subtract, num(1), fin(-100, top), num(1), none},
        BinaryCase{"x - x is +0", Op::subtract, num(-3.5), num(-3.5), Extended::zero(false), none},
        BinaryCase{"-x + x is +0", Op::add, num(-3.5), num(3.5), Extended::zero(false), none},
        BinaryCase{"-0 + -0 is -0", Op::add, Extended::zero(true), Extended::zero(true), Extended::zero(true), none},
        BinaryCase{"-0 + +0 is +0", Op::add, Extended::zero(true), Extended::zero(false), Extended::zero(false), none},
        BinaryCase{"0 - 0 is +0", Op::subtract, Extended::zero(), Extended::zero(), Extended::zero(false), none},
        BinaryCase{"-0 - 0 is -0", Op::subtract, Extended::zero(true), Extended::zero(), Extended::zero(true), none},
        BinaryCase{"0 + x is x", Op::add, Extended::zero(true), num(-2), num(-2), none},
        BinaryCase{"inf - inf", Op::subtract, inf, inf, nan, invalid},
        BinaryCase{"inf + 1", Op::add, inf, num(1), inf, none},
        BinaryCase{"nan + 1, no flag", Op::add, nan, num(1), nan, none},
        // products
        BinaryCase{"(1 + 2^-32)^2: exact tie", Op::multiply, fin(0, top | (1ull << 31)), fin(0, top | (1ull << 31)), fin(0, top | 1ull << 32), none},
        BinaryCase{"(1 + 2^-63)^2: below the tie", Op::multiply, fin(0, top | 1), fin(0, top | 1), fin(0, top | 2), none},
        BinaryCase{"(2 - 2^-63)^2", Op::multiply, fin(0, allOnes), fin(0, allOnes), fin(1, allOnes - 1), none},
        BinaryCase{"-0 * 5", Op::multiply, Extended::zero(true), num(5), Extended::zero(true), none},
        BinaryCase{"-2 * -3", Op::multiply, num(-2), num(-3), num(6), none},
        BinaryCase{"0 * inf", Op::multiply, Extended::zero(), inf, nan, invalid},
        BinaryCase{"max * 2 overflows", Op::multiply, maxFinite, num(-2), Extended::infinity(true), overflow},
        BinaryCase{"min normal * 0.5 keeps its bit", Op::multiply, minNormal, num(0.5), fin(extendedMinNormalExponent - 1, top), none},
        BinaryCase{"smallest * 0.5: tie to 0", Op::multiply, minPositive, num(0.5), Extended::zero(), none},
        BinaryCase{"smallest * 0.75 rounds up to smallest", Op::multiply, minPositive, num(-0.75), -minPositive, none},
        BinaryCase{"3 * half the smallest: tie to even 2 * smallest", Op::multiply, fin(extendedMinNormalExponent - 63 - 1, top), num(3), fin(extendedMinNormalExponent - 62, top), none},
        BinaryCase{"(1 + 2^-63) * min normal / 2: loses its last bit to the even", Op::multiply, fin(extendedMinNormalExponent, top | 1), num(0.5), fin(extendedMinNormalExponent - 1, top), none},
        // quotients
        BinaryCase{"1 / 3", Op::divide, num(1), num(3), fin(-2, 0xaaaaaaaaaaaaaaabULL), none},
        BinaryCase{"2 / 3", Op::divide, num(2), num(3), fin(-1, 0xaaaaaaaaaaaaaaabULL), none},
        BinaryCase{"-10 / 4", Op::divide, num(-10), num(4), num(-2.5), none},
        BinaryCase{"1 / (2 - 2^-63)", Op::divide, num(1), fin(0, allOnes), fin(-1, top | 1), none},
        BinaryCase{"1 / 0", Op::divide, num(1), Extended::zero(), inf, byZero},
        BinaryCase{"-1 / +0", Op::divide, num(-1), Extended::zero(), Extended::infinity(true), byZero},
        BinaryCase{"0 / 0", Op::divide, Extended::zero(), Extended::zero(), nan, byZero},
        BinaryCase{"inf / inf", Op::divide, inf, inf, nan, invalid},
        BinaryCase{"1 / inf", Op::divide, num(1), Extended::infinity(true), Extended::zero(true), none},
        BinaryCase{"max / 2^-2 overflows", Op::divide, maxFinite, num(0.25), inf, overflow},
        BinaryCase{"smallest / 3 rounds to 0", Op::divide, minPositive, num(3), Extended::zero(), none}));

TEST(Extended, ExactConstruction) {
    // The smallest float, 2^-149, has one significant bit at the bottom of its field, so it must
    // be shifted up until the top bit is set.
    EXPECT_TRUE(sameBits(Extended::fromFloat(std::numeric_limits<float>::denorm_min()), fin(-149, top)));
    // The largest subnormal float, 2^-126 - 2^-149: 23 one bits, moved up to the top of the
    // significand.
    EXPECT_TRUE(sameBits(Extended::fromFloat(0x1.fffffcp-127f), fin(-127, 0xfffffeULL << 40)));
    EXPECT_TRUE(sameBits(Extended::fromFloat(-0.0f), Extended::zero(true)));
    EXPECT_TRUE(sameBits(Extended::fromFloat(std::numeric_limits<float>::max()), fin(127, 0xffffffULL << 40)));
    EXPECT_TRUE(Extended::fromFloat(std::numeric_limits<float>::quiet_NaN()).isNaN());
    EXPECT_TRUE(sameBits(Extended::fromFloat(-std::numeric_limits<float>::infinity()), Extended::infinity(true)));
    EXPECT_TRUE(sameBits(Extended::fromDouble(std::numeric_limits<double>::denorm_min()), fin(-1074, top)));
    // The shift drops the leading hex digit and leaves 0xccccccccccccd000. These are the 53 bits
    // of the double nearest 0.1 with zeros below, not 0.1 rounded afresh to 64 bits.
    EXPECT_TRUE(sameBits(Extended::fromDouble(0.1), fin(-4, 0xcccccccccccccd00ULL << 4)));
    // The magnitude 2^63 does not fit in a signed 64-bit integer, so it can't be reached by
    // negating the argument as an int64_t.
    EXPECT_TRUE(sameBits(Extended::fromInt64(std::numeric_limits<std::int64_t>::min()), fin(63, top, true)));
    EXPECT_TRUE(sameBits(Extended::fromInt64(-1), fin(0, top, true)));
    EXPECT_TRUE(sameBits(Extended::fromInt64(0), Extended::zero(false)));
    // Uses all 64 bits of the significand, so nothing may be rounded on the way in.
    EXPECT_TRUE(sameBits(Extended::fromUint64(allOnes), fin(63, allOnes)));
    EXPECT_TRUE(sameBits(Extended::fromInt64(-32768), fin(15, top, true)));
    // fromParts normalises a significand without its top bit
    EXPECT_TRUE(sameBits(Extended::fromParts(false, 10, 1), fin(-53, top)));
    // Negation flips the sign of a zero, whereas 0 - 0 in the table above gives +0.
    EXPECT_TRUE(sameBits(-Extended::zero(), Extended::zero(true)));
}

TEST(Extended, WholeNumbers) {
    struct Case {
        double x, floor, even;
    };
    // Each row holds x, its floor and its nearest whole number with ties to even: -2.5 floors to
    // -3 but rounds to -2. 4503599627370495.5 is 2^52 - 0.5, the largest double with a fraction,
    // and its tie goes up to the even 2^52. 2^70 is whole already and lies beyond 64-bit integers,
    // so it must come back unchanged.
    const Case cases[] = {
        // clang-format off
        {2.5, 2, 2}, {3.5, 3, 4}, {-2.5, -3, -2}, {1.5, 1, 2}, {0.5, 0, 0}, {0.75, 0, 1}, {0.25, 0, 0},
        {-1.5, -2, -2}, {2.999, 2, 3}, {-2, -2, -2}, {-2.0001, -3, -2}, {0.49999, 0, 0},
        {4503599627370495.5, 4503599627370495, 4503599627370496}, {0x1p70, 0x1p70, 0x1p70},
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBits(floorToWhole(num(c.x)), num(c.floor))) << c.x;
        EXPECT_TRUE(sameBits(roundToWholeEven(num(c.x)), num(c.even))) << c.x;
    }
    // Signs of zero results: -0.5 rounds to -0, and -0.5 floors to -1.
    EXPECT_TRUE(sameBits(roundToWholeEven(num(-0.5)), Extended::zero(true)));
    // Below the halfway point the result is zero as well, and it keeps the sign of the operand.
    EXPECT_TRUE(sameBits(roundToWholeEven(num(-0.25)), Extended::zero(true)));
    EXPECT_TRUE(sameBits(floorToWhole(num(-0.25)), num(-1)));
    EXPECT_TRUE(sameBits(floorToWhole(num(0.25)), Extended::zero(false)));
    // The exponent is thousands below zero here, far more than the 64 positions a significand
    // could be shifted by.
    EXPECT_TRUE(sameBits(floorToWhole(minPositive), Extended::zero(false)));
    // (2^63 - 1) + 0.5, the largest exponent with a fraction: rounds up to 2^63 (odd -> even).
    EXPECT_TRUE(sameBits(roundToWholeEven(fin(62, allOnes)), fin(63, top)));
    // Floor moves a negative value away from zero: -(2^63 - 0.5) becomes -2^63, which carries out
    // of the 63 whole bits and raises the exponent.
    EXPECT_TRUE(sameBits(floorToWhole(fin(62, allOnes, true)), fin(63, top, true)));
    EXPECT_TRUE(sameBits(roundToWholeEven(fin(62, allOnes, true)), fin(63, top, true)));
}

TEST(Extended, ScaleByPowerOfTwo) {
    // The same object goes through the calls below. Both checks that no flag is set come before
    // the overflowing call, which sets one in it.
    ArithFlags flags;
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(1.5), 10, flags), num(1536)));
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(-1.5), -10, flags), num(-1.5 / 1024)));
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(1), extendedMaxExponent, flags), fin(extendedMaxExponent, top)));
    EXPECT_FALSE(flags.any());
    // into the range of fewer bits: the last bit of 1 + 2^-63 is a tie there
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(fin(0, top | 1), extendedMinNormalExponent - 1, flags), fin(extendedMinNormalExponent - 1, top)));
    // 2^-20000 lies far below the smallest value, 2^-16445, and becomes +0 without a flag.
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(1), -20000, flags), Extended::zero()));
    EXPECT_FALSE(flags.any());
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(1), extendedMaxExponent + 1, flags), inf));
    EXPECT_TRUE(flags.overflow);
    // A fresh object is needed because flags already holds an overflow, which would let the last
    // check pass whatever this call did.
    ArithFlags huge;
    EXPECT_TRUE(sameBits(scaleByPowerOfTwo(num(-1), std::numeric_limits<std::int32_t>::max(), huge), Extended::infinity(true)));
    EXPECT_TRUE(huge.overflow);
}

// Correctly rounded values of 2^x - 1, worked out with 80-digit decimal arithmetic.
TEST(Extended, Exp2Minus1IsCorrectlyRounded) {
    struct Case {
        std::int32_t xExponent;
        std::uint64_t xSignificand;
        std::int32_t exponent;
        std::uint64_t significand;
    };
    // Small arguments show why 2^x - 1 is computed as one function. For x = 2^-60 the result is
    // about 0.69 * 2^-60, while values just above 1 are 2^-63 apart, so forming 2^x first and then
    // subtracting 1 would leave only about three correct bits.
    const Case cases[] = {
        {-2, 0x8000000000000000ULL, -3, 0xc1bf828c6dc54b7aULL},  // x = 1/4
        {-20, 0x8000000000000000ULL, -21, 0xb1721bcfc99d9f89ULL},
        {-60, 0x8000000000000000ULL, -61, 0xb17217f7d1cf79b0ULL},
        {-2, 0xfffffffffffffffeULL, -2, 0xd413cccfe779920fULL},  // just below 1/2
        {-2, 0xaaaaaaaaaaaaaaabULL, -2, 0x85145f31ae515c45ULL},
        {-2, 0x8000000000000001ULL, -3, 0xc1bf828c6dc54b7cULL},
        {-100, 0xc90fdaa22168c235ULL, -100, 0x8b5d920c8505b73bULL},
        {-5, 0xffffffffffffffffULL, -5, 0xb5586cf9890f6298ULL},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBits(exp2Minus1(fin(c.xExponent, c.xSignificand)), fin(c.exponent, c.significand)))
            << std::hex << c.xSignificand << " " << std::dec << c.xExponent;
    }
    EXPECT_TRUE(exp2Minus1(Extended::zero()).isZero());
    // 0.5 and -0.25 are outside the accepted arguments and give NaN, while the row just below 1/2
    // in the table still gives a number.
    EXPECT_TRUE(exp2Minus1(num(0.5)).isNaN());
    EXPECT_TRUE(exp2Minus1(num(-0.25)).isNaN());
}

// log2(10) bit by bit, independently: for y = 1.25 in [1, 2), squaring y doubles its
// logarithm; each time the square reaches 2 the next bit of log2(1.25) is 1.
TEST(Extended, Log2Of10IsCorrectlyRounded) {
    using wide::U128;
    // Fixed point with 126 fraction bits: y in [1, 2) leaves the top bit free, so the square,
    // below 4, still fits in 128 bits.
    U128 y{std::uint64_t{5} << 60, 0};  // 1.25 * 2^126
    std::uint64_t bits = 3;             // log2(10) = 3 + log2(1.25): integer part, two bits
    int count = 2;                      // significant bits so far
    bool roundBit = false;
    // Runs 63 times: 62 bits to fill the 64-bit significand and one more to round by.
    while (count < 65) {
        // The part cut off by the product can be dropped. Each squaring doubles the relative error
        // carried so far, but 126 fraction bits leave ample room for 63 rounds.
        bool ignored = false;
        U128 sq = wide::mulHigh128(y, y, ignored);  // y^2 * 2^124
        sq = wide::shiftLeft(sq, 2);                // y^2 * 2^126, in [1, 4)
        // The top bit is set exactly when the square is 2 or more. From 1.25 the squares run
        // 1.5625 (bit 0), then 2.4414 (bit 1, halved to 1.2207), then 1.4901 (bit 0).
        const bool bit = (sq.hi >> 63) != 0;
        if (bit) {
            bool lost = false;
            // Halving takes 1 off the logarithm, the bit just found, and brings y back into [1, 2)
            // for the next squaring.
            sq = wide::shiftRightSticky(sq, 1, lost);
        }
        y = sq;
        if (count < 64) {
            bits = (bits << 1) | (bit ? 1 : 0);
        } else {
            // The 65th bit is kept apart, since shifting it into bits would push the leading bit
            // out.
            roundBit = bit;
        }
        ++count;
    }
    // log2(10) is irrational: the bits past the round bit are never all zero.
    if (roundBit) ++bits;
    EXPECT_EQ(log2Of10Significand, bits);
}

// Division through a reciprocal against plain long division, on divisors of every shape.
TEST(WideInt, DivisionByNormalisedDivisor) {
    // A fixed seed gives the same operands in each run, so a failure can be repeated. It must not
    // be zero, because the shifts and xors would then yield zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {  // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    };
    // Every divisor here has its top bit set, as div128ByNormalized requires; top and allOnes are
    // the two ends of that range.
    const std::uint64_t edges[] = {top, top + 1, allOnes, allOnes - 1, 0xc000000000000000ULL, 0x8000000100000000ULL,
                                   0xfffffffeffffffffULL, 0xb17217f7d1cf79abULL};
    for (int i = 0; i < 200000; ++i) {
        // The first eight rounds take the edge values. After that about half the divisors are
        // shifted right by up to 39 places before the top bit is set, which leaves a run of zeros
        // below it; the others keep random bits throughout.
        const std::uint64_t d = i < 8 ? edges[i] : (next() >> (next() % 2 == 0 ? 0 : next() % 40)) | top;
        // The high word is kept below d so that the quotient fits in 64 bits.
        const wide::U128 n{next() % d, next()};
        // The largest dividend allowed for d. It equals d * 2^64 - 1, so the quotient is 2^64 - 1
        // and the remainder d - 1.
        const wide::U128 nEdge{d - 1, allOnes};
        for (const wide::U128& x : {n, nEdge, wide::U128{0, 0}, wide::U128{0, d}}) {
            std::uint64_t wantRem = 0, gotRem = 0;
            const std::uint64_t want = wide::div128By64(x, d, wantRem);
            const std::uint64_t got = wide::div128ByNormalized(x, d, wide::reciprocal(d), gotRem);
            // ASSERT ends the test at the first mismatch, so a broken division does not print a
            // message for each of the 800000 divisions.
            ASSERT_EQ(got, want) << std::hex << x.hi << ":" << x.lo << " / " << d;
            ASSERT_EQ(gotRem, wantRem) << std::hex << x.hi << ":" << x.lo << " / " << d;
        }
    }
}

TEST(Extended, RaiseArithFailure) {
    struct Case {
        ArithFlags flags;
        RunError error;
    };
    // Each case sets a single flag, so nothing here fixes which error wins when several are set.
    const Case cases[] = {{byZero, RunError::divisionByZero}, {overflow, RunError::overflow}, {invalid, RunError::invalidOperation}};
    for (const Case& c : cases) {
        try {
            raiseArithFailure(c.flags, Site::depthQuotient);
            // Reached only if the call returned instead of throwing; without it a missing
            // exception would pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const RunFailure& f) {
            EXPECT_EQ(f.error, c.error);
            EXPECT_EQ(f.site, Site::depthQuotient);
        }
    }
    // With no flag set the call simply returns, so it can follow an operation without a check of
    // the flags first.
    EXPECT_NO_THROW(raiseArithFailure(ArithFlags{}, Site::depthQuotient));
}

}  // namespace
}  // namespace tamrix
