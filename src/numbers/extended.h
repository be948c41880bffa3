// Extended: binary floating point with a 64-bit significand (explicit leading bit), done in
// integers so that every machine and compiler gives the same bits. Every operation rounds
// once to 64 significant bits, to nearest, ties to even. Failures are reported as flags,
// never thrown: the step that stores a result decides what a flag means.
//
//   add(1, 2^-64)                 -> 1            (a tie: stays on the even significand)
//   add(1 + 2^-63, 2^-64)         -> 1 + 2^-62    (a tie: up to the even significand)
//   divide(1, 3)                  -> 0xaaaaaaaaaaaaaaab * 2^-65
//   divide(1, 0)                  -> +infinity, flags.divideByZero
//   divide(0, 0)                  -> NaN, flags.divideByZero
//   multiply(largest, 2)          -> +infinity, flags.overflow
//   subtract(x, x)                -> +0
//   roundToWholeEven(2.5)         -> 2,   roundToWholeEven(-0.5) -> -0
//   floorToWhole(-0.25)           -> -1
#pragma once

#include <bit>
#include <cstdint>

#include "run_error.h"

namespace tamrix {

struct ArithFlags {
    bool overflow = false;
    bool divideByZero = false;  // x / 0, and 0 / 0
    bool invalid = false;       // any other invalid operation (infinity - infinity, ...)
    bool any() const { return overflow || divideByZero || invalid; }
};

class Extended {
public:
    enum class Kind : std::uint8_t {
        zero,
        finite,
        infinity,
        nan
    };

    constexpr Extended() = default;  // +0

    static Extended fromInt64(std::int64_t value);
    static Extended fromUint64(std::uint64_t value);
    static Extended fromFloat(float value);    // exact, subnormals included
    static Extended fromDouble(double value);  // exact
    static Extended zero(bool negative = false);
    static Extended infinity(bool negative = false);
    static Extended nan();
    // negative * significand * 2^(exponent - 63), significand with its top bit set (or 0).
    static Extended fromParts(bool negative, std::int32_t exponent, std::uint64_t significand) {
        Extended r;
        r.negative_ = negative;
        if (significand != 0) {
            const int lz = std::countl_zero(significand);
            r.kind_ = Kind::finite;
            r.exponent_ = exponent - lz;
            r.significand_ = significand << lz;
        }
        return r;
    }

    Kind kind() const { return kind_; }
    bool isZero() const { return kind_ == Kind::zero; }
    bool isFinite() const { return kind_ == Kind::zero || kind_ == Kind::finite; }
    bool isNaN() const { return kind_ == Kind::nan; }
    bool isInfinite() const { return kind_ == Kind::infinity; }
    bool negative() const { return negative_; }
    // For a finite non-zero value: value = significand * 2^(exponent - 63), 2^63 <= significand.
    std::int32_t exponent() const { return exponent_; }
    std::uint64_t significand() const { return significand_; }

    Extended operator-() const;

private:
    Kind kind_ = Kind::zero;
    bool negative_ = false;
    std::int32_t exponent_ = 0;
    std::uint64_t significand_ = 0;
};

// The largest exponent() of a finite value, as in a 15-bit exponent format.
inline constexpr std::int32_t extendedMaxExponent = 16383;
// The smallest exponent() at full 64-bit precision. Below it results keep fewer bits,
// down to multiples of 2^(extendedMinNormalExponent - 63), the gradual underflow of
// the 15-bit exponent format; such values are still held with their top bit set.
inline constexpr std::int32_t extendedMinNormalExponent = -16382;

Extended add(const Extended& a, const Extended& b, ArithFlags& flags);
Extended subtract(const Extended& a, const Extended& b, ArithFlags& flags);
Extended multiply(const Extended& a, const Extended& b, ArithFlags& flags);
Extended divide(const Extended& a, const Extended& b, ArithFlags& flags);
Extended scaleByPowerOfTwo(const Extended& a, std::int32_t n, ArithFlags& flags);  // exact unless out of range

Extended floorToWhole(const Extended& a);      // toward minus infinity
Extended roundToWholeEven(const Extended& a);  // to nearest, ties to even
// The whole part of a finite value below 2^63 in magnitude (toward zero); 0 for any other.
std::int64_t wholeValue(const Extended& x);
// 2^x - 1 for 0 <= x < 0.5, to the full 64 bits: evaluated with about 124 correct
// bits and rounded once, so correctly rounded unless the exact value lies within
// 2^-124 (relative) of a halfway point. NaN outside that range.
Extended exp2Minus1(const Extended& x);

// Ends the run for the first flag set, at `site`: division by zero (0 / 0 included) 11,
// overflow 6, any other invalid operation 5. Does nothing when no flag is set.
void raiseArithFailure(const ArithFlags& flags, Site site);

}  // namespace tamrix
