#include "numbers/power_of_ten.h"

#include <atomic>
#include <cstddef>

#include "numbers/wide_int.h"

namespace tamrix {

namespace {

struct PowerOfTen {
    Extended m;          // 1 <= m <= 2
    std::int32_t e = 0;  // 10^n is close to m * 2^e
};

// 10^n from log2(10), for n outside 0..18: m is 2^(r/2) squared, r the fraction of n * log2(10).
PowerOfTen computePowerOfTen(int n) {
    ArithFlags flags;
    const Extended log2Of10 = Extended::fromParts(false, 1, log2Of10Significand);
    const Extended t = multiply(Extended::fromInt64(n), log2Of10, flags);
    const Extended whole = floorToWhole(t);
    const Extended r = subtract(t, whole, flags);                    // exact, 0 <= r < 1
    const Extended w = exp2Minus1(scaleByPowerOfTwo(r, -1, flags));  // 2^(r/2) - 1
    const Extended v = add(w, Extended::fromInt64(1), flags);
    const Extended m = multiply(v, v, flags);
    return PowerOfTen{m, static_cast<std::int32_t>(wholeValue(whole))};
}

// A power is pure, and each of the other values the program can ask for is worked out
// the first time it is asked for: a run needs only a handful of them, and working out
// all of them would cost more than the rest of a conversion. An entry is written by the
// one thread that claims it and published by the release store of its state; a thread
// that finds an entry being written works the value out for itself.
constexpr int cachedPowerLimit = 400;
constexpr std::size_t cachedPowerCount = 2 * cachedPowerLimit + 1;
enum : std::uint8_t {
    powerMissing,
    powerBeingWritten,
    powerReady
};
constinit std::array<std::atomic<std::uint8_t>, cachedPowerCount> cachedPowerState{};
// With each power the inverse of its significand, for the divisions of parseNumber.
struct CachedPower {
    PowerOfTen power;
    wide::U128 inverse;
};
constinit std::array<CachedPower, cachedPowerCount> cachedPowers{};

CachedPower computeCachedPower(int n) {
    const PowerOfTen p = computePowerOfTen(n);
    return CachedPower{p, inverse128(p.m.significand())};
}

CachedPower cachedPower(int n) {
    const auto index = static_cast<std::size_t>(n + cachedPowerLimit);
    if (cachedPowerState[index].load(std::memory_order_acquire) == powerReady) return cachedPowers[index];
    const CachedPower p = computeCachedPower(n);
    std::uint8_t expected = powerMissing;
    if (cachedPowerState[index].compare_exchange_strong(expected, powerBeingWritten, std::memory_order_relaxed)) {
        cachedPowers[index] = p;
        cachedPowerState[index].store(powerReady, std::memory_order_release);
    }
    return p;
}

}  // namespace

PowerOfTenParts largePowerOfTenParts(int n) {
    const CachedPower c = n >= -cachedPowerLimit && n <= cachedPowerLimit ? cachedPower(n) : computeCachedPower(n);
    return PowerOfTenParts{c.power.m.significand(), c.power.m.exponent() + c.power.e, c.inverse};
}

}  // namespace tamrix
