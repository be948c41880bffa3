// Writes power_of_ten.inc, the table of 10^-400..10^400 that powerOfTenParts reads: the
// exact powers for 0..18, the steps from log2(10) for the others. Run from the source root:
//   cmake --build --preset release --target power_of_ten_generator
//   build/release/src/numbers/power_of_ten_generator > src/numbers/power_of_ten.inc
#include <cinttypes>
#include <cstdio>

#include "numbers/power_of_ten.h"

int main() {
    using namespace tamrix;
    std::printf("// Written by power_of_ten_generator.cpp: {significand, e, inverse128(significand)} for\n");
    std::printf("// 10^n, n = %d..%d, each close to significand * 2^(e - 63).\n", -powerOfTenTableLimit, powerOfTenTableLimit);
    for (int n = -powerOfTenTableLimit; n <= powerOfTenTableLimit; ++n) {
        const PowerOfTenParts p = n >= 0 && n <= 18 ? exactPowerOfTenParts[static_cast<std::size_t>(n)] : computedPowerOfTenParts(n);
        std::printf("{0x%016" PRIx64 "u, %" PRId32 ", {0x%016" PRIx64 "u, 0x%016" PRIx64 "u}},  // 10^%d\n", p.significand, p.e,
                    p.inverse.hi, p.inverse.lo, n);
    }
    return 0;
}
