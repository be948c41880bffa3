// The one rounding step of the numbers: the bits kept, the first bit dropped (the round
// bit) and whether any bit below it is set (sticky), rounded to nearest, ties to even;
// and the steps that bring a shifted value, a product or a quotient to those bits.
// (The rounding of a value to single precision, roundToSingle, is in number_text.cpp.)
//
//   kept 0b101, round 1, sticky 0    -> 0b110   (a tie: up to the even value)
//   kept 0b100, round 1, sticky 0    -> 0b100   (a tie: stays on the even value)
//   kept 0b100, round 1, sticky 1    -> 0b101
#pragma once

#include <cstdint>

#include "numbers/wide_int.h"

namespace tamrix {

struct RoundingBits {
    std::uint64_t kept = 0;
    bool roundBit = false;
    bool sticky = false;
};

// sig >> shift for shift >= 64, any bit shifted out past the round bit or already in
// `sticky` making the sticky bit.
constexpr RoundingBits dropBits(const wide::U128& sig, std::int64_t shift, bool sticky) {
    RoundingBits b;
    b.sticky = sticky;
    if (shift == 64) {
        b.kept = sig.hi;
        b.roundBit = (sig.lo >> 63) != 0;
        b.sticky = b.sticky || (sig.lo << 1) != 0;
    } else if (shift < 128) {
        const int s = static_cast<int>(shift) - 64;  // 1..63
        b.kept = sig.hi >> s;
        b.roundBit = ((sig.hi >> (s - 1)) & 1) != 0;
        b.sticky = b.sticky || sig.lo != 0 || (sig.hi & ((std::uint64_t{1} << (s - 1)) - 1)) != 0;
    } else if (shift == 128) {
        b.roundBit = (sig.hi >> 63) != 0;
        b.sticky = b.sticky || (sig.hi << 1) != 0 || sig.lo != 0;
    } else {
        b.sticky = b.sticky || !sig.isZero();
    }
    return b;
}

// n / d for d with its top bit set and n.hi < d (v = wide::reciprocal(d)): the remainder
// against half of d is the round bit, and whether anything lies beyond it.
constexpr RoundingBits quotientBits(const wide::U128& n, std::uint64_t d, std::uint64_t v) {
    std::uint64_t r = 0;
    const std::uint64_t q = wide::div128ByNormalized(n, d, v, r);
    return RoundingBits{q, r >= d - r, r != 0 && r != d - r};  // 2r >= d without overflow
}

// a * b for a and b with their top bits set, exact, moved up so that its top bit is set:
// `exponent` goes up by one when the product takes all 128 bits, else the product is moved
// up by one bit.
template <typename Exponent>
constexpr wide::U128 normalizedProduct(std::uint64_t a, std::uint64_t b, Exponent& exponent) {
    const wide::U128 product = wide::mul64(a, b);
    if ((product.hi >> 63) != 0) {
        ++exponent;
        return product;
    }
    return wide::shiftLeft(product, 1);
}

// a * b for a and b with their top bits set, to be rounded to 64 bits; `exponent` as
// normalizedProduct.
constexpr RoundingBits productBits(std::uint64_t a, std::uint64_t b, std::int32_t& exponent) {
    return dropBits(normalizedProduct(a, b, exponent), 64, false);
}

// floor(2^191 / d) for d with its top bit set (2^128 - 1 for d = 2^63): multiplied by it,
// a number is divided by d to within 2^-64 of the quotient's last place.
constexpr wide::U128 inverse128(std::uint64_t d) {
    if (d == std::uint64_t{1} << 63) return wide::U128{~std::uint64_t{0}, ~std::uint64_t{0}};
    std::uint64_t r = 0;
    const std::uint64_t hi = wide::div128By64(wide::U128{std::uint64_t{1} << 63, 0}, d, r);
    const std::uint64_t lo = wide::div128By64(wide::U128{r, 0}, d, r);
    return wide::U128{hi, lo};
}

// quotientBits(n, d, ...) for n = b * 2^63 when b >= d and b * 2^64 when b < d, from the
// product of b and inverse = inverse128(d): bits that round (roundNearestEven) to the same
// value, or false when the product lies too close to a halfway point to tell.
//
// The product falls short of the exact quotient by less than 2^-63 of its last place. So
// the quotient's fraction is above one half when the product's is, below it when the
// product's is below it by at least that much, and between the two, a window of about
// 2^-62 of the values, the division decides. (A quotient of b by a power of ten up to
// 10^18 is never within 2^-43 of a halfway point: its fraction is a multiple of 5^-18.)
constexpr bool quotientBitsByInverse(std::uint64_t b, std::uint64_t d, const wide::U128& inverse, RoundingBits& bits) {
    const wide::U128 low = wide::mul64(b, inverse.lo);
    const wide::U128 top = wide::addU128(wide::mul64(b, inverse.hi), wide::U128{0, low.hi});  // product >> 64
    // When b < d the quotient has one bit more before the point. Shifted without a branch:
    // b < d is as likely as not.
    const int below = b < d ? 1 : 0;
    const std::uint64_t whole = (top.hi << below) | ((top.lo >> 63) & static_cast<std::uint64_t>(below));
    const std::uint64_t fraction = (top.lo << below) | ((low.lo >> 63) & static_cast<std::uint64_t>(below));
    // Too close: the fraction's top 64 bits lie within 2^-63 below one half, or are one half.
    if (fraction - ((std::uint64_t{1} << 63) - 2) <= 2) return false;
    bits = RoundingBits{whole, (fraction >> 63) != 0, true};
    return true;
}

// kept, or kept + 1, to nearest, ties to even; wraps to 0 when kept + 1 is 2^64. Without a
// branch: the round bit is as likely set as not.
constexpr std::uint64_t roundNearestEven(const RoundingBits& b) {
    return b.kept + (static_cast<std::uint64_t>(b.roundBit) & (static_cast<std::uint64_t>(b.sticky) | (b.kept & 1)));
}

// The bits rounded, with the carry out of 64 bits taken up: when kept + 1 is 2^64, that is
// 2^63 * 2, so the result is 2^63 and `exponent` (of the kept bits' unit or of the value)
// goes one up. A full-width result keeps its top bit set.
template <typename Exponent>
constexpr std::uint64_t roundedSignificand(const RoundingBits& b, Exponent& exponent) {
    const std::uint64_t rounded = roundNearestEven(b);
    const bool carried = rounded < b.kept;
    exponent += carried ? 1 : 0;
    return carried ? std::uint64_t{1} << 63 : rounded;
}

}  // namespace tamrix
