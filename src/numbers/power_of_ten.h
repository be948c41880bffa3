// The powers of ten of the number text, as Extended significands with a power of two:
// exact for 10^0..10^18, and from log2(10) for the others, the same steps whichever
// thread asks first.
//
//   powerOfTen(3)    -> m = 1.953125, e = 9       (10^3 = 1.953125 * 2^9, exact)
//   powerOfTen(-1)   -> m = 1.6 (rounded), e = -4
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "numbers/extended.h"
#include "numbers/rounding.h"
#include "numbers/wide_int.h"

namespace tamrix {

struct PowerOfTen {
    Extended m;          // 1 <= m < 2
    std::int32_t e = 0;  // 10^n is close to m * 2^e
};
PowerOfTen powerOfTen(int n);
// log2(10) rounded to 64 significant bits, the constant of powerOfTen.
Extended log2Of10();

// 10^0..10^18, the powers a 64-bit integer holds.
inline constexpr std::array<std::uint64_t, 19> exactPowersOfTen = [] {
    std::array<std::uint64_t, 19> p{};
    std::uint64_t v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}();

// powerOfTen(n) as bare parts: 10^n is close to significand * 2^(e - 63).
struct PowerOfTenParts {
    std::uint64_t significand = 0;  // top bit set
    std::int32_t e = 0;
    wide::U128 inverse;  // inverse128(significand)
};

// The exact powers, ready at compile time: 10^n = m * 2^e with m the power's bits moved up
// to the top of the significand.
inline constexpr std::array<PowerOfTenParts, 19> exactPowerOfTenParts = [] {
    std::array<PowerOfTenParts, 19> t{};
    for (std::size_t n = 0; n < t.size(); ++n) {
        const int lz = std::countl_zero(exactPowersOfTen[n]);
        t[n].significand = exactPowersOfTen[n] << lz;
        t[n].e = 63 - lz;
        t[n].inverse = inverse128(t[n].significand);
    }
    return t;
}();

PowerOfTenParts largePowerOfTenParts(int n);  // n outside 0..18

inline PowerOfTenParts powerOfTenParts(int n) {
    if (n >= 0 && n <= 18) return exactPowerOfTenParts[static_cast<std::size_t>(n)];
    return largePowerOfTenParts(n);
}

}  // namespace tamrix
