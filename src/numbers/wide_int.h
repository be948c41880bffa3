// Unsigned integers of 128 bits and more, for the arithmetic of Extended.
//
// Products and quotients use the compiler's 128-bit integer where it has one and a
// portable version of the same operation otherwise; the choice is made by a feature
// test, never by the platform, and both give identical results. Defining
// TAMRIX_PORTABLE_WIDE_INT forces the portable version (the tests build it that way too).
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(TAMRIX_PORTABLE_WIDE_INT)
#define TAMRIX_WIDE_INT_NATIVE 1
#else
#define TAMRIX_WIDE_INT_NATIVE 0
#endif

namespace tamrix::wide {

#if TAMRIX_WIDE_INT_NATIVE
__extension__ typedef unsigned __int128 NativeU128;
#endif

struct U128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    constexpr bool isZero() const { return (hi | lo) == 0; }
    friend constexpr bool operator==(const U128&, const U128&) = default;
};

constexpr U128 addU128(const U128& a, const U128& b) {
    U128 r{a.hi + b.hi, a.lo + b.lo};
    r.hi += (r.lo < a.lo) ? 1 : 0;
    return r;
}

constexpr U128 subU128(const U128& a, const U128& b) {
    U128 r{a.hi - b.hi, a.lo - b.lo};
    r.hi -= (a.lo < b.lo) ? 1 : 0;
    return r;
}

// a << n for 0 <= n < 128.
constexpr U128 shiftLeft(const U128& a, int n) {
    if (n == 0) return a;
    if (n >= 64) return U128{a.lo << (n - 64), 0};
    return U128{(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

// a >> n for any n >= 0; bits shifted out are or-ed into `sticky`.
constexpr U128 shiftRightSticky(const U128& a, std::int64_t n, bool& sticky) {
    if (n == 0) return a;
    if (n >= 128) {
        sticky = sticky || !a.isZero();
        return U128{};
    }
    const int s = static_cast<int>(n);
    if (s >= 64) {
        const int t = s - 64;
        const std::uint64_t lostMask = (t == 0) ? 0 : ((std::uint64_t{1} << t) - 1);
        sticky = sticky || a.lo != 0 || (a.hi & lostMask) != 0;
        return U128{0, t == 0 ? a.hi : a.hi >> t};
    }
    sticky = sticky || (a.lo & ((std::uint64_t{1} << s) - 1)) != 0;
    return U128{a.hi >> s, (a.lo >> s) | (a.hi << (64 - s))};
}

constexpr int countLeadingZeros(const U128& a) {
    return a.hi != 0 ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo);
}

// The full product of two 64-bit numbers.
constexpr U128 mul64(std::uint64_t a, std::uint64_t b) {
#if TAMRIX_WIDE_INT_NATIVE
    const NativeU128 p = static_cast<NativeU128>(a) * b;
    return U128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
    const std::uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return U128{hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
#endif
}

// n / d and n % d for n.hi < d, so that the quotient fits 64 bits.
constexpr std::uint64_t div128By64(const U128& n, std::uint64_t d, std::uint64_t& remainder) {
#if TAMRIX_WIDE_INT_NATIVE
    const NativeU128 num = (static_cast<NativeU128>(n.hi) << 64) | n.lo;
    const auto q = static_cast<std::uint64_t>(num / d);
    remainder = n.lo - q * d;  // exact modulo 2^64, and below d: saves a second division
    return q;
#else
    // Restoring division, one quotient bit per step; r < d holds at every step.
    std::uint64_t r = n.hi;
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | ((n.lo >> i) & 1);
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    remainder = r;
    return q;
#endif
}

// floor((2^128 - 1) / d) - 2^64 for d with its top bit set: a reciprocal that turns a
// division by d into two multiplications (Moeller and Granlund, "Improved division by
// invariant integers"): a table of 9-bit estimates, then Newton steps.
struct ReciprocalTable {
    std::uint16_t v[256];
};
inline constexpr ReciprocalTable reciprocalTable = [] {
    ReciprocalTable t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        t.v[i] = static_cast<std::uint16_t>(((1u << 19) - 3 * (1u << 8)) / (256 + i));
    }
    return t;
}();

constexpr std::uint64_t reciprocal(std::uint64_t d) {
    const ReciprocalTable& table = reciprocalTable;
    const std::uint64_t d0 = d & 1;
    const std::uint64_t d9 = d >> 55;
    const std::uint64_t d40 = (d >> 24) + 1;
    const std::uint64_t d63 = (d >> 1) + d0;
    const std::uint64_t v0 = table.v[d9 - 256];
    const std::uint64_t v1 = (v0 << 11) - ((v0 * v0 * d40) >> 40) - 1;
    const std::uint64_t v2 = (v1 << 13) + ((v1 * ((std::uint64_t{1} << 60) - v1 * d40)) >> 47);
    const std::uint64_t e = ((v2 >> 1) & (0 - d0)) - v2 * d63;
    const std::uint64_t v3 = (v2 << 31) + (mul64(v2, e).hi >> 1);
    const U128 p = addU128(mul64(v3, d), U128{0, d});
    return v3 - p.hi - d;
}

// n / d and n % d for d with its top bit set and n.hi < d, with v = reciprocal(d).
constexpr std::uint64_t div128ByNormalized(const U128& n, std::uint64_t d, std::uint64_t v,
                                           std::uint64_t& remainder) {
    U128 q = addU128(mul64(v, n.hi), n);
    q.hi += 1;
    std::uint64_t r = n.lo - q.hi * d;
    // The first correction is needed about as often as not: done without a branch.
    const std::uint64_t down = 0 - static_cast<std::uint64_t>(r > q.lo);
    q.hi += down;
    r += down & d;
    if (r >= d) {
        q.hi += 1;
        r -= d;
    }
    remainder = r;
    return q.hi;
}

// The top 128 bits of the 256-bit product a * b (truncated); `sticky` tells whether
// the bits dropped were not all zero.
constexpr U128 mulHigh128(const U128& a, const U128& b, bool& sticky) {
    const U128 p00 = mul64(a.lo, b.lo);
    const U128 p01 = mul64(a.lo, b.hi);
    const U128 p10 = mul64(a.hi, b.lo);
    const U128 p11 = mul64(a.hi, b.hi);
    // word 1 = p00.hi + p01.lo + p10.lo, carries into word 2
    U128 w1{0, p00.hi};
    w1 = addU128(w1, U128{0, p01.lo});
    w1 = addU128(w1, U128{0, p10.lo});
    U128 upper = p11;
    upper = addU128(upper, U128{0, p01.hi});
    upper = addU128(upper, U128{0, p10.hi});
    upper = addU128(upper, U128{0, w1.hi});
    sticky = sticky || p00.lo != 0 || w1.lo != 0;
    return upper;
}

}  // namespace tamrix::wide
