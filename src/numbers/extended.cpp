#include "numbers/extended.h"

#include <bit>
#include <limits>

#include "numbers/rounding.h"
#include "numbers/wide_int.h"

namespace tamrix {

using wide::U128;

namespace {

constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

// Every operation ends here, rounded once. The exact result is
//   (-1)^negative * (sig + fraction) * 2^(exponent - 127)
// with sig normalised (bit 127 set) or zero, and 0 < fraction < 1 when `sticky` is set.
// It is rounded to 64 significant bits (fewer below the smallest normal exponent), to
// nearest, ties to even; a result past the largest exponent is an overflow.
Extended roundPack(bool negative, std::int64_t exponent, const U128& sig, bool sticky, ArithFlags& flags) {
    if (sig.isZero()) return Extended::zero(negative);
    std::int64_t shift = 64;
    if (exponent < extendedMinNormalExponent) {
        const std::int64_t extra = extendedMinNormalExponent - exponent;
        shift = extra > 65 ? 129 : 64 + extra;
    }
    // The result is kept * 2^unit.
    std::int64_t unit = exponent - 127 + shift;
    const std::uint64_t kept = roundedSignificand(dropBits(sig, shift, sticky), unit);
    if (kept == 0) return Extended::zero(negative);
    const int lz = std::countl_zero(kept);
    const std::int64_t resultExponent = unit + 63 - lz;
    if (resultExponent > extendedMaxExponent) {
        flags.overflow = true;
        return Extended::infinity(negative);
    }
    return Extended::fromParts(negative, static_cast<std::int32_t>(resultExponent), kept << lz);
}

// Sum or difference of the magnitudes of two finite non-zero values, |a| >= |b|;
// the result takes the sign `negative`.
Extended addMagnitudes(bool negative, const Extended& a, const Extended& b, bool subtractB, ArithFlags& flags) {
    const std::int64_t d = static_cast<std::int64_t>(a.exponent()) - b.exponent();
    // Both one bit down from the top, so that a sum cannot carry out of 128 bits.
    const U128 big{a.significand() >> 1, a.significand() << 63};
    bool lost = false;
    U128 small = wide::shiftRightSticky(U128{b.significand(), 0}, d + 1, lost);
    // Bits shifted out of the smaller operand lie far below the rounding position;
    // folding them into its lowest bit keeps the rounding of the result exact.
    if (lost) small.lo |= 1;
    const U128 r = subtractB ? wide::subU128(big, small) : wide::addU128(big, small);
    if (r.isZero()) return Extended::zero(false);  // x - x is +0 when rounding to nearest
    const int lz = wide::countLeadingZeros(r);
    return roundPack(negative, static_cast<std::int64_t>(a.exponent()) + 1 - lz, wide::shiftLeft(r, lz), false,
                     flags);
}

bool magnitudeLess(const Extended& a, const Extended& b) {
    return a.exponent() < b.exponent() || (a.exponent() == b.exponent() && a.significand() < b.significand());
}

}  // namespace

Extended Extended::fromUint64(std::uint64_t value) {
    if (value == 0) return zero(false);
    const int lz = std::countl_zero(value);
    return fromParts(false, 63 - lz, value << lz);
}

Extended Extended::fromInt64(std::int64_t value) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? (~static_cast<std::uint64_t>(value) + 1) : static_cast<std::uint64_t>(value);
    Extended r = fromUint64(magnitude);
    r.negative_ = negative;
    return r;
}

Extended Extended::fromFloat(float value) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float must be IEEE single");
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t field = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (field == 0xFF) return fraction != 0 ? nan() : infinity(negative);
    if (field == 0) {
        if (fraction == 0) return zero(negative);
        const int lz = std::countl_zero(static_cast<std::uint64_t>(fraction));
        return fromParts(negative, (63 - lz) - 149, static_cast<std::uint64_t>(fraction) << lz);
    }
    return fromParts(negative, static_cast<std::int32_t>(field) - 127, (std::uint64_t{fraction} | 0x800000u) << 40);
}

Extended Extended::fromDouble(double value) {
    static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559, "double must be IEEE double");
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7FF) return fraction != 0 ? nan() : infinity(negative);
    if (field == 0) {
        if (fraction == 0) return zero(negative);
        const int lz = std::countl_zero(fraction);
        return fromParts(negative, (63 - lz) - 1074, fraction << lz);
    }
    return fromParts(negative, field - 1023, (fraction | (std::uint64_t{1} << 52)) << 11);
}

Extended Extended::zero(bool negative) {
    Extended r;
    r.negative_ = negative;
    return r;
}

Extended Extended::infinity(bool negative) {
    Extended r;
    r.kind_ = Kind::infinity;
    r.negative_ = negative;
    return r;
}

Extended Extended::nan() {
    Extended r;
    r.kind_ = Kind::nan;
    return r;
}

Extended Extended::operator-() const {
    Extended r = *this;
    if (kind_ != Kind::nan) r.negative_ = !negative_;
    return r;
}

Extended add(const Extended& a, const Extended& b, ArithFlags& flags) {
    if (a.isNaN() || b.isNaN()) return Extended::nan();
    if (a.isInfinite() || b.isInfinite()) {
        if (a.isInfinite() && b.isInfinite() && a.negative() != b.negative()) {
            flags.invalid = true;
            return Extended::nan();
        }
        return a.isInfinite() ? a : b;
    }
    if (a.isZero()) return b.isZero() ? Extended::zero(a.negative() && b.negative()) : b;
    if (b.isZero()) return a;
    const bool subtractB = a.negative() != b.negative();
    if (magnitudeLess(a, b)) return addMagnitudes(b.negative(), b, a, subtractB, flags);
    return addMagnitudes(a.negative(), a, b, subtractB, flags);
}

Extended subtract(const Extended& a, const Extended& b, ArithFlags& flags) {
    return add(a, -b, flags);
}

Extended multiply(const Extended& a, const Extended& b, ArithFlags& flags) {
    if (a.isNaN() || b.isNaN()) return Extended::nan();
    const bool negative = a.negative() != b.negative();
    if (a.isInfinite() || b.isInfinite()) {
        if (a.isZero() || b.isZero()) {
            flags.invalid = true;
            return Extended::nan();
        }
        return Extended::infinity(negative);
    }
    if (a.isZero() || b.isZero()) return Extended::zero(negative);
    std::int64_t exponent = static_cast<std::int64_t>(a.exponent()) + b.exponent();
    const U128 product = normalizedProduct(a.significand(), b.significand(), exponent);
    return roundPack(negative, exponent, product, false, flags);
}

Extended divide(const Extended& a, const Extended& b, ArithFlags& flags) {
    if (a.isNaN() || b.isNaN()) return Extended::nan();
    const bool negative = a.negative() != b.negative();
    if (a.isInfinite()) {
        if (b.isInfinite()) {
            flags.invalid = true;
            return Extended::nan();
        }
        return Extended::infinity(negative);  // also inf / 0: exact, no division by zero
    }
    if (b.isZero()) {
        flags.divideByZero = true;
        return a.isZero() ? Extended::nan() : Extended::infinity(negative);
    }
    if (a.isZero() || b.isInfinite()) return Extended::zero(negative);
    const std::uint64_t sa = a.significand();
    const std::uint64_t sb = b.significand();
    std::int64_t exponent = static_cast<std::int64_t>(a.exponent()) - b.exponent();
    // Scale the dividend so that the first quotient word has its top bit set.
    U128 n;
    if (sa >= sb) {
        n = U128{sa >> 1, sa << 63};
    } else {
        n = U128{sa, 0};
        --exponent;
    }
    const RoundingBits q = quotientBits(n, sb, wide::reciprocal(sb));
    return roundPack(negative, exponent, U128{q.kept, q.roundBit ? topBit : 0}, q.sticky, flags);
}

Extended scaleByPowerOfTwo(const Extended& a, std::int32_t n, ArithFlags& flags) {
    if (!a.isFinite() || a.isZero()) return a;
    return roundPack(a.negative(), static_cast<std::int64_t>(a.exponent()) + n, U128{a.significand(), 0}, false,
                     flags);
}

Extended floorToWhole(const Extended& a) {
    if (a.kind() != Extended::Kind::finite || a.exponent() >= 63) return a;
    if (a.exponent() < 0) return a.negative() ? Extended::fromInt64(-1) : Extended::zero(false);
    const int fractionBits = 63 - a.exponent();  // 1..63
    std::uint64_t whole = a.significand() >> fractionBits;
    const bool hasFraction = (a.significand() & ((std::uint64_t{1} << fractionBits) - 1)) != 0;
    if (a.negative() && hasFraction) ++whole;  // below 2^63, cannot wrap
    Extended r = Extended::fromUint64(whole);
    return a.negative() ? -r : r;
}

Extended roundToWholeEven(const Extended& a) {
    if (a.kind() != Extended::Kind::finite || a.exponent() >= 63) return a;
    std::uint64_t whole = 0;
    if (a.exponent() == -1) {
        whole = a.significand() == topBit ? 0 : 1;  // exactly one half goes to the even 0
    } else if (a.exponent() >= 0) {
        const int fractionBits = 63 - a.exponent();  // 1..63
        whole = a.significand() >> fractionBits;
        const std::uint64_t fraction = a.significand() & ((std::uint64_t{1} << fractionBits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    }
    Extended r = Extended::fromUint64(whole);
    return a.negative() ? -r : r;  // keeps the sign of a zero result
}

std::int64_t wholeValue(const Extended& x) {
    if (x.kind() != Extended::Kind::finite || x.exponent() < 0 || x.exponent() > 62) return 0;
    const auto magnitude = static_cast<std::int64_t>(x.significand() >> (63 - x.exponent()));
    return x.negative() ? -magnitude : magnitude;
}

Extended exp2Minus1(const Extended& x) {
    if (x.isZero()) return x;
    if (x.kind() != Extended::Kind::finite || x.negative() || x.exponent() > -2) return Extended::nan();

    // ln 2 * 2^128, truncated.
    constexpr U128 ln2{0xb17217f7d1cf79abULL, 0xc9e3b39803f2f6afULL};
    // 2^x - 1 = u * f(u) with u = x ln 2 and f(u) = (e^u - 1) / u = 1 + u/2! + u^2/3! + ...
    // P = significand(x) * ln2 has 192 bits; u = P * 2^(exponent(x) - 191).
    const U128 low = wide::mul64(x.significand(), ln2.lo);
    const U128 high = wide::mul64(x.significand(), ln2.hi);
    U128 top = wide::addU128(high, U128{0, low.hi});  // P >> 64
    const std::uint64_t bottom = low.lo;
    const std::int64_t e = x.exponent();

    // u in fixed point, u * 2^128 (u < 0.35), for the series.
    bool ignored = false;
    const U128 uFixed = wide::shiftRightSticky(top, (63 - e) - 64, ignored);

    // f by Horner's rule in fixed point, f * 2^126; terms up to u^29/30! (below 2^-150).
    const U128 one{std::uint64_t{1} << 62, 0};
    U128 acc = one;
    for (std::uint64_t k = 30; k >= 2; --k) {
        U128 t = wide::mulHigh128(acc, uFixed, ignored);
        std::uint64_t rem = 0;
        const std::uint64_t qHi = t.hi / k;
        const std::uint64_t qLo = wide::div128By64(U128{t.hi % k, t.lo}, k, rem);
        acc = wide::addU128(U128{qHi, qLo}, one);
    }

    // u with full relative precision: P normalised to bit 191, its top 128 bits.
    int lzP = 0;
    bool uSticky = false;
    if ((top.hi >> 63) == 0) {
        lzP = 1;
        top = wide::shiftLeft(top, 1);
        top.lo |= bottom >> 63;
        uSticky = (bottom << 1) != 0;
    } else {
        uSticky = bottom != 0;
    }
    bool sticky = uSticky;
    U128 q = wide::mulHigh128(top, acc, sticky);  // u * f * 2^(253 + lzP - e - 128)
    const int lzQ = wide::countLeadingZeros(q);
    // Bring the product's top bit to bit 127, at most two places up (top has bit 127 set,
    // acc = f * 2^126 with f >= 1). The bits shifted in are zeros; what the truncated
    // product dropped lies far below the round bit and is in `sticky`.
    if (lzQ > 0) {
        q = wide::shiftLeft(q, lzQ);
    }
    ArithFlags flags;
    return roundPack(false, e + 2 - lzQ - lzP, q, sticky, flags);
}

void raiseArithFailure(const ArithFlags& flags, Site site) {
    if (flags.divideByZero) failRun(RunError::divisionByZero, site);
    if (flags.overflow) failRun(RunError::overflow, site);
    if (flags.invalid) failRun(RunError::invalidOperation, site);
}

}  // namespace tamrix
