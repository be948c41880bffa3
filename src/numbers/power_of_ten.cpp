#include "numbers/power_of_ten.h"

#include <cstddef>

#include "numbers/wide_int.h"

namespace tamrix {

namespace {

// 10^n for n = -powerOfTenTableLimit..powerOfTenTableLimit, in order.
constexpr PowerOfTenParts powerOfTenTable[] = {
#include "numbers/power_of_ten.inc"
};
static_assert(std::size(powerOfTenTable) == 2 * powerOfTenTableLimit + 1, "one entry for each power of the table");

}  // namespace

// m is 2^(r/2) squared, r the fraction of n * log2(10), and 10^n close to m * 2^whole.
PowerOfTenParts computedPowerOfTenParts(int n) {
    ArithFlags flags;
    const Extended log2Of10 = Extended::fromParts(false, 1, log2Of10Significand);
    const Extended t = multiply(Extended::fromInt64(n), log2Of10, flags);
    const Extended whole = floorToWhole(t);
    const Extended r = subtract(t, whole, flags);                    // exact, 0 <= r < 1
    const Extended w = exp2Minus1(scaleByPowerOfTwo(r, -1, flags));  // 2^(r/2) - 1, 1 <= m <= 2
    const Extended v = add(w, Extended::fromInt64(1), flags);
    const Extended m = multiply(v, v, flags);
    const auto e = static_cast<std::int32_t>(m.exponent() + wholeValue(whole));
    return PowerOfTenParts{m.significand(), e, inverse128(m.significand())};
}

PowerOfTenParts largePowerOfTenParts(int n) {
    if (n < -powerOfTenTableLimit || n > powerOfTenTableLimit) return computedPowerOfTenParts(n);
    return powerOfTenTable[static_cast<std::size_t>(n + powerOfTenTableLimit)];
}

}  // namespace tamrix
