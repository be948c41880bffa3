// The powers of ten of the number text, as 64-bit significands with a power of two:
// exact for 10^0..10^18, and from log2(10) for the others. Those a run can meet,
// 10^-400..10^400, are a constant table (power_of_ten.inc, written by
// power_of_ten_generator.cpp from the same steps); any other is worked out when asked for.
//
//   powerOfTenParts(3)    -> significand 0xFA00000000000000, e = 9   (10^3 = 1.953125 * 2^9, exact)
//   powerOfTenParts(-1)   -> significand 0xCCCCCCCCCCCCCCCE, e = -4  (1.6, by way of log2(10):
//                            one unit above the nearest)
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "numbers/extended.h"
#include "numbers/rounding.h"
#include "numbers/wide_int.h"

namespace tamrix {

// log2(10) rounded to 64 significant bits: log2Of10Significand * 2^-62. The powers outside
// 0..18 are worked out from it.
inline constexpr std::uint64_t log2Of10Significand = 0xd49a784bcd1b8afeULL;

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

// 10^n as bare parts: 10^n is close to significand * 2^(e - 63).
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

// The powers in the table: 10^-tableLimit..10^tableLimit.
inline constexpr int powerOfTenTableLimit = 400;

PowerOfTenParts largePowerOfTenParts(int n);  // n outside 0..18
// 10^n worked out from log2(10), whatever n: the steps the table was written by.
PowerOfTenParts computedPowerOfTenParts(int n);

inline PowerOfTenParts powerOfTenParts(int n) {
    if (n >= 0 && n <= 18) return exactPowerOfTenParts[static_cast<std::size_t>(n)];
    return largePowerOfTenParts(n);
}

}  // namespace tamrix
