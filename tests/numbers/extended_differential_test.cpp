// Extended against the hardware 80-bit format, bit for bit, where the platform has it
// (x86-64 with GCC or Clang). Only this test uses long double: it is the oracle.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "numbers/extended.h"
#include "numbers/number_text.h"

namespace tamrix {
namespace {

// 64 significand digits with this exponent range identify the 80-bit format. A long double that is
// a plain double has 53 digits, a quadruple one 113; with either, the tests are skipped.
constexpr bool haveHardwareFormat =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;
// The leading bit of a significand. Both formats store it explicitly, so it is set in every normal
// number.
constexpr std::uint64_t top = std::uint64_t{1} << 63;

// Operand pairs of the random run; the long variant (label slow) sets more.
#ifndef TAMRIX_DIFFERENTIAL_PAIRS
#define TAMRIX_DIFFERENTIAL_PAIRS 500000
#endif
constexpr int randomPairs = TAMRIX_DIFFERENTIAL_PAIRS;

// The hardware format: 64-bit significand with explicit leading bit, then sign and a
// 15-bit exponent biased by 16383; exponent field 0 holds the denormals.
long double toHardware(const Extended& x) {
    std::uint64_t sig = 0;
    std::uint16_t signExp = x.negative() ? 0x8000 : 0;
    switch (x.kind()) {
        case Extended::Kind::zero: break;
        // clang-format off
        case Extended::Kind::infinity: sig = top; signExp |= 0x7FFF; break;
        // The second bit makes this a quiet NaN. A signalling one would raise the invalid flag in
        // whatever arithmetic it enters and upset the comparison of the flags.
        case Extended::Kind::nan: sig = top | (top >> 1); signExp = 0x7FFF; break;
        // clang-format on
        case Extended::Kind::finite:
            // The exponent belongs to the leading bit: the number 1 has exponent 0 and significand
            // top, and its field becomes 16383.
            if (x.exponent() >= extendedMinNormalExponent) {
                sig = x.significand();
                signExp |= static_cast<std::uint16_t>(x.exponent() + 16383);
            } else {
                // Extended keeps the leading bit set and lets the exponent sink below the normal
                // range; the hardware holds the exponent and moves the significand right instead.
                // With an exponent 63 below the limit, top becomes 1, the smallest denormal. The
                // shift has to stay under 64, and bits pushed out would change the operand.
                sig = x.significand() >> (extendedMinNormalExponent - x.exponent());
            }
            break;
    }
    // The format uses 10 bytes and long double takes up more, so the padding is cleared. The
    // copies rely on little-endian order: significand in bytes 0 to 7, sign and exponent in 8 and
    // 9.
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &sig, 8);
    std::memcpy(bytes + 8, &signExp, 2);
    long double r;
    std::memcpy(&r, bytes, sizeof r);
    return r;
}

Extended fromHardware(long double v) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    std::uint64_t sig;
    std::uint16_t signExp;
    std::memcpy(&sig, bytes, 8);
    std::memcpy(&signExp, bytes + 8, 2);
    const bool negative = (signExp & 0x8000) != 0;
    const int biased = signExp & 0x7FFF;
    // The shift drops the explicit leading bit, which infinity has set as well; anything left over
    // means a NaN.
    if (biased == 0x7FFF) return (sig << 1) != 0 ? Extended::nan() : Extended::infinity(negative);
    if (biased == 0) {
        // A denormal comes without its leading bit. sameBits can only match it if fromParts brings
        // it to the form described in toHardware: significand 1 has to become top with an exponent
        // 63 lower.
        return sig == 0 ? Extended::zero(negative) : Extended::fromParts(negative, extendedMinNormalExponent, sig);
    }
    return Extended::fromParts(negative, biased - 16383, sig);
}

std::string show(const Extended& x) {
    std::ostringstream os;
    switch (x.kind()) {
        case Extended::Kind::zero: os << (x.negative() ? "-0" : "+0"); break;
        case Extended::Kind::infinity: os << (x.negative() ? "-inf" : "+inf"); break;
        case Extended::Kind::nan: os << "nan"; break;
        case Extended::Kind::finite:
            // The printed exponent is that of the leading bit, so the value is the significand
            // times 2^(exponent - 63); 1 appears as +0x8000000000000000p0.
            os << (x.negative() ? "-" : "+") << "0x" << std::hex << x.significand() << std::dec << "p" << x.exponent();
    }
    return os.str();
}

bool sameBits(const Extended& a, const Extended& b) {
    if (a.kind() != b.kind()) return false;
    // NaNs match whatever their sign. Zeros and infinities go on to the sign check, so +0 and -0
    // count as different, which == on numbers would miss.
    if (a.isNaN()) return true;
    if (a.negative() != b.negative()) return false;
    if (a.kind() != Extended::Kind::finite) return true;
    return a.exponent() == b.exponent() && a.significand() == b.significand();
}

// clang-format off
enum class Op { add, subtract, multiply, divide };
// clang-format on
const char* opName(Op op) {
    switch (op) {
        case Op::add: return "+";
        case Op::subtract: return "-";
        case Op::multiply: return "*";
        case Op::divide: return "/";
    }
    return "?";
}

// One operation on the hardware; the operands pass through volatile so that nothing is
// folded at compile time and the flags come from this operation.
struct HardwareResult {
    Extended value;
    ArithFlags flags;
};

HardwareResult onHardware(Op op, const Extended& a, const Extended& b) {
    volatile long double x = toHardware(a);
    volatile long double y = toHardware(b);
    // Cleared after the operands are loaded and read before the result is converted back, so the
    // flags belong to the one operation in between.
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double r = 0;
    switch (op) {
        case Op::add: r = x + y; break;
        case Op::subtract: r = x - y; break;
        case Op::multiply: r = x * y; break;
        case Op::divide: r = x / y; break;
    }
    // Inexact and underflow are left out, as ArithFlags is compared on these three conditions
    // only.
    const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    HardwareResult h{fromHardware(r), {}};
    h.flags.overflow = (raised & FE_OVERFLOW) != 0;
    h.flags.divideByZero = (raised & FE_DIVBYZERO) != 0;
    h.flags.invalid = (raised & FE_INVALID) != 0;
    // 0 / 0 is reported as a division by zero here, as an invalid operation by the hardware.
    if (op == Op::divide && a.isZero() && b.isZero()) {
        h.flags.invalid = false;
        h.flags.divideByZero = true;
    }
    return h;
}

Extended inSoftware(Op op, const Extended& a, const Extended& b, ArithFlags& flags) {
    switch (op) {
        case Op::add: return add(a, b, flags);
        case Op::subtract: return subtract(a, b, flags);
        case Op::multiply: return multiply(a, b, flags);
        case Op::divide: return divide(a, b, flags);
    }
    return Extended::nan();
}

class Differential : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs; it therefore
        // asks again before restoring a mode that was not saved.
        if (!haveHardwareFormat) GTEST_SKIP() << "no hardware 80-bit format on this platform";
        savedRounding_ = std::fegetround();
        // The expected ties go to even, so the hardware must round the same way. The mode belongs
        // to the thread and would outlast the test, hence the saved copy.
        std::fesetround(FE_TONEAREST);
    }
    void TearDown() override {
        if (haveHardwareFormat) std::fesetround(savedRounding_);
    }

    // Returns false on a mismatch (reported for the first few only).
    bool check(Op op, const Extended& a, const Extended& b) {
        ArithFlags flags;
        const Extended mine = inSoftware(op, a, b, flags);
        const HardwareResult hw = onHardware(op, a, b);
        const bool ok = sameBits(mine, hw.value) && flags.overflow == hw.flags.overflow &&
                        flags.divideByZero == hw.flags.divideByZero && flags.invalid == hw.flags.invalid;
        // The counter moves only on a mismatch. After 20 reports the text stops, but the return
        // value still tells the caller.
        if (!ok && ++reported_ <= 20) {
            ADD_FAILURE() << show(a) << " " << opName(op) << " " << show(b) << ": got " << show(mine) << " flags "
                          << flags.overflow << flags.divideByZero << flags.invalid << ", hardware " << show(hw.value)
                          << " flags " << hw.flags.overflow << hw.flags.divideByZero << hw.flags.invalid;
        }
        return ok;
    }

    bool checkAll(const Extended& a, const Extended& b) {
        bool ok = true;
        // check stands to the left of && so that it runs for all four operations even after one
        // has failed.
        for (Op op : {Op::add, Op::subtract, Op::multiply, Op::divide}) ok = check(op, a, b) && ok;
        return ok;
    }

    // GoogleTest builds a new fixture object for each test, so the limit on reports applies per
    // test.
    int reported_ = 0;

private:
    int savedRounding_ = FE_TONEAREST;
};

// The arguments are in another order than in fromParts: exponent first, sign last and positive by
// default.
Extended fin(std::int32_t exponent, std::uint64_t significand, bool negative = false) {
    return Extended::fromParts(negative, exponent, significand);
}

TEST_F(Differential, HandPickedHardCases) {
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    const std::int32_t maxE = extendedMaxExponent;
    const std::int32_t minE = extendedMinNormalExponent;
    struct Pair {
        Extended a, b;
    };
    // The last place of 1 is 2^-63, so adding 2^-64 is an exact tie. With significand top, which
    // is even, the sum stays 1; with top | 1 it goes up to top + 2; with all ones it carries
    // through every bit and becomes 2, with significand top and exponent 1.
    const Pair pairs[] = {
        {fin(0, top), fin(-64, top)},      // exact tie, even
        {fin(0, top | 1), fin(-64, top)},  // exact tie, odd
        {fin(0, ones), fin(-64, top)},     // carry out of the significand
        {fin(0, ones), fin(-63, top)},
        {fin(0, ones), fin(0, ones)},
        {fin(0, top | 1), fin(0, top)},  // cancellation
        {fin(0, top), fin(-1, ones)},
        {fin(0, top), fin(-65, top)},
        {fin(0, top), fin(-65, top | 1)},
        {fin(0, top), fin(-200, top)},
        {fin(5, 0x8000000000000001ULL), fin(5, 0x8000000000000000ULL, true)},
        {fin(0, top | (1ull << 31)), fin(0, top | (1ull << 31))},  // product with an exact tie
        {fin(0, ones), fin(0, ones, true)},
        {fin(1, 0xc000000000000000ULL), fin(-1, 0xaaaaaaaaaaaaaaabULL)},
        {fin(maxE, ones), fin(maxE, ones)},  // overflow
        {fin(maxE, ones), fin(maxE - 64, top)},
        {fin(maxE, ones), fin(maxE - 65, top)},
        {fin(maxE, ones), fin(0, top | 1)},
        {fin(maxE, ones), fin(-1, ones)},
        {fin(minE, top), fin(-1, top)},  // into the denormals
        {fin(minE, top | 1), fin(-1, top)},
        {fin(minE - 63, top), fin(-1, top)},  // half the smallest: tie to zero
        {fin(minE - 63, top), fin(-1, 0xc000000000000000ULL)},
        {fin(minE - 63, top), fin(1, 0xc000000000000000ULL)},
        {fin(minE - 10, 0xfff0000000000000ULL), fin(minE - 10, 0x8010000000000000ULL)},
        {fin(minE, top), fin(minE, ones)},
        {fin(-8000, top | 12345), fin(-8400, ones)},  // product far below the denormals
        {fin(-8000, top | 12345), fin(8400, ones)},
        {fin(126, 0xffffff0000000000ULL), fin(103, top)},  // near the largest single
        {fin(-150, top), fin(-149, top)},
        {Extended::zero(), Extended::zero()},
        {Extended::zero(true), Extended::zero()},
        {Extended::zero(true), Extended::zero(true)},
        {fin(0, top), Extended::zero()},
        {fin(0, top, true), Extended::zero(true)},
        {Extended::infinity(), Extended::infinity()},
        {Extended::infinity(), Extended::infinity(true)},
        {Extended::infinity(), Extended::zero()},
        {Extended::infinity(true), fin(3, top)},
        {fin(3, top), Extended::infinity()},
        {Extended::nan(), fin(0, top)},
        {Extended::zero(), fin(7, 0xdeadbeefdeadbeefULL)},
    };
    for (const Pair& p : pairs) {
        checkAll(p.a, p.b);
        // Subtraction and division depend on the order of the operands, so each pair is also run
        // the other way round.
        checkAll(p.b, p.a);
    }
}

// Operands as a careful adversary picks them: exponents near each other (ties,
// cancellation), near the ends of the range (overflow, denormals), and significands
// made of long runs of ones and zeros (carries).
class OperandSource {
public:
    // A fixed seed repeats the same operands in a given build, so a reported mismatch can be
    // reproduced.
    explicit OperandSource(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    std::uint64_t significand() {
        switch (below(4)) {
            case 0: return bits() | top;
            case 1: {  // runs of ones and zeros
                std::uint64_t s = (below(2) == 0) ? ~std::uint64_t{0} : top;
                // Flips one to four runs of neighbouring bits, starting from all ones or from the
                // leading bit alone.
                for (int n = below(4); n >= 0; --n) {
                    const int from = below(64);
                    const int len = 1 + below(64 - from);
                    // len is at most 64 - from, so the run stays inside the word. A length of 64
                    // is handled apart because shifting a 64-bit value by 64 is undefined.
                    const std::uint64_t mask = (len == 64) ? ~std::uint64_t{0} : (((std::uint64_t{1} << len) - 1) << from);
                    s ^= mask;
                }
                // A run may have flipped the leading bit, which has to be set again.
                return s | top;
            }
            case 2: return top | (bits() >> (1 + below(63)));                 // just above a power of two
            // At most 2^63 - 1 is taken away, so the leading bit survives without being set again.
            default: return ~std::uint64_t{0} - (bits() >> (1 + below(63)));  // just below one
        }
    }

    std::int32_t exponent() {
        // Six draws in ten give exponents from -70 to 70, where two operands often overlap within
        // 64 bits and rounding, ties and cancellation occur.
        switch (below(10)) {
            // clang-format off
            case 0: case 1: case 2: case 3: case 4: case 5: return -70 + below(141);
            // clang-format on
            case 6: return extendedMaxExponent - below(80);
            // Runs from 10 above the smallest normal exponent to 79 below it, past the last
            // denormal; representable brings the excess back.
            case 7: return extendedMinNormalExponent + 10 - below(90);
            // Two exponents near -8300 or near 8299 add up to about -16600 or 16598, so a product
            // of two ordinary numbers can leave the range at either end.
            case 8: return -8300 + below(16600);
            default: return -16 + below(33);
        }
    }

    Extended operand() {
        // Zero and infinity come up once in 200 draws each, and NaN is not drawn; the hand-picked
        // pairs cover it.
        const int pick = below(200);
        if (pick == 0) return Extended::zero(below(2) == 0);
        if (pick == 1) return Extended::infinity(below(2) == 0);
        return valueAt(exponent());
    }

    Extended near(const Extended& a) {
        if (!a.isFinite() || a.isZero() || below(2) == 0) return operand();
        // Two thirds of the draws stay within 2 of the other exponent, for cancellation. The rest
        // go up to 66 away, just beyond the 64 bits of a significand, where the smaller operand
        // only influences rounding.
        const std::int32_t e = a.exponent() + (below(3) == 0 ? -66 + below(133) : -2 + below(5));
        if (below(3) == 0) {
            // the same significand, or one a few units away
            const std::uint64_t s = a.significand() + static_cast<std::uint64_t>(below(9)) - 4;
            // The offset of -4 to 4 can wrap around or clear the leading bit; s | top makes the
            // significand valid again, though it may then be far from the original.
            return representable(below(2) == 0, e, s | top);
        }
        return valueAt(e);
    }

private:
    Extended valueAt(std::int32_t e) { return representable(below(2) == 0, e, significand()); }

    // Below the smallest normal exponent only the top bits of a significand can be held.
    static Extended representable(bool negative, std::int32_t e, std::uint64_t s) {
        if (e > extendedMaxExponent) e = extendedMaxExponent;
        if (e < extendedMinNormalExponent) {
            const int drop = extendedMinNormalExponent - e;
            // With 64 or more bits to drop nothing would be left and the shift below would be
            // undefined, so the smallest denormal stands in.
            if (drop >= 64) return Extended::fromParts(negative, extendedMinNormalExponent - 63, top);
            // Clears the bits toHardware would shift out. Otherwise the two sides would compute
            // with different operands and disagree without any error in the arithmetic.
            s &= ~std::uint64_t{0} << drop;
        }
        return Extended::fromParts(negative, e, s);
    }

    std::mt19937_64 rng_;
};

TEST_F(Differential, SeededRandomOperands) {
    // The number of pairs is part of the seed, so a longer run draws other operands instead of
    // repeating the short run first.
    OperandSource source(20261222 + randomPairs);
    long mismatches = 0;
    for (int i = 0; i < randomPairs; ++i) {
        const Extended a = source.operand();
        const Extended b = source.near(a);
        if (!checkAll(a, b)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Differential, RoundingAndConversions) {
    OperandSource source(4241);
    long mismatches = 0;
    auto report = [&](const std::string& what) {
        if (++mismatches <= 20) ADD_FAILURE() << what;
    };
    for (int i = 0; i < randomPairs / 3; ++i) {
        // to a single, around and inside the single range
        Extended x = source.operand();
        if (x.isFinite() && !x.isZero() && source.below(2) == 0) {
            // Exponents from -160 to 139 reach past both ends of the single range, whose largest
            // exponent is 127 and whose smallest denormal is 2^-149.
            x = Extended::fromParts(x.negative(), -160 + source.below(300), x.significand());
        }
        if (x.isFinite()) {
            volatile long double hx = toHardware(x);
            volatile float hf = static_cast<float>(hx);
            // x is finite here, so an infinite result can only mean overflow. roundToSingle has to
            // throw in exactly those cases, and both branches below check it.
            const bool hardwareOverflow = std::isinf(hf);
            try {
                const float f = roundToSingle(x, Site::extractLine);
                std::uint32_t a, b;
                // memcpy does not accept a pointer to a volatile object, hence the plain copy.
                // Comparing bits also tells -0 from 0.
                const float hfCopy = hf;
                std::memcpy(&a, &f, 4);
                std::memcpy(&b, &hfCopy, 4);
                if (hardwareOverflow || a != b) report("roundToSingle " + show(x));
            } catch (const RunFailure&) {
                if (!hardwareOverflow) report("roundToSingle refused " + show(x));
            }
            const Extended whole = roundToWholeEven(x);
            const Extended floored = floorToWhole(x);
            // nearbyint follows the current rounding mode, so this comparison relies on the mode
            // set in SetUp to send ties to even.
            if (!sameBits(whole, fromHardware(std::nearbyint(static_cast<long double>(hx))))) report("roundToWholeEven " + show(x));
            if (!sameBits(floored, fromHardware(std::floor(static_cast<long double>(hx))))) report("floorToWhole " + show(x));
        }
        // exact conversions from the stored formats
        const std::uint32_t fbits = static_cast<std::uint32_t>(source.bits());
        float f;
        std::memcpy(&f, &fbits, 4);
        if (!sameBits(Extended::fromFloat(f), fromHardware(static_cast<long double>(f)))) report("fromFloat " + std::to_string(fbits));
        const std::uint64_t dbits = source.bits();
        double d;
        std::memcpy(&d, &dbits, 8);
        if (!sameBits(Extended::fromDouble(d), fromHardware(static_cast<long double>(d)))) report("fromDouble " + std::to_string(dbits));
        // The random shift of 0 to 63 gives integers of very different lengths, where unshifted
        // bits would nearly all be close to full width.
        const auto n = static_cast<std::int64_t>(source.bits() >> source.below(64));
        const std::int64_t sn = source.below(2) == 0 ? n : -n;
        if (!sameBits(Extended::fromInt64(sn), fromHardware(static_cast<long double>(sn)))) report("fromInt64 " + std::to_string(sn));
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tamrix
