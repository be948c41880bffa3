// The one rounding step of the numbers: the bits kept, the first bit dropped (the round
// bit) and whether any bit below it is set (sticky), rounded to nearest, ties to even.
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

// kept, or kept + 1, to nearest, ties to even; wraps to 0 when kept + 1 is 2^64. Without a
// branch: the round bit is as likely set as not.
constexpr std::uint64_t roundNearestEven(const RoundingBits& b) {
    return b.kept + (static_cast<std::uint64_t>(b.roundBit) & (static_cast<std::uint64_t>(b.sticky) | (b.kept & 1)));
}

}  // namespace tamrix
