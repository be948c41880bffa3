/*
 * Gives the Extended operations fixed results that involve no arithmetic. The makers return a
 * default-constructed value whatever they are given, the arithmetic and rounding functions hand
 * back their first operand, and compare calls any two values equivalent. ArithFlags comes in by
 * reference but is left as it was, so a caller that gathers flags over several calls sees no
 * change.
 */
#include "textio/extended.h"

namespace tamrix {
// First cut: to be written.
Extended Extended::fromInt64(std::int64_t) { return {}; }
Extended Extended::fromUint64(std::uint64_t) { return {}; }
Extended Extended::fromFloat(float) { return {}; }
Extended Extended::fromDouble(double) { return {}; }
Extended Extended::zero(bool) { return {}; }
Extended Extended::infinity(bool) { return {}; }
Extended Extended::nan() { return {}; }
Extended Extended::fromParts(bool, std::int32_t, std::uint64_t) { return {}; }
Extended Extended::operator-() const { return *this; }
Extended add(const Extended& a, const Extended&, ArithFlags&) { return a; }
Extended subtract(const Extended& a, const Extended&, ArithFlags&) { return a; }
Extended multiply(const Extended& a, const Extended&, ArithFlags&) { return a; }
Extended divide(const Extended& a, const Extended&, ArithFlags&) { return a; }
Extended scaleByPowerOfTwo(const Extended& a, std::int32_t, ArithFlags&) { return a; }
std::partial_ordering compare(const Extended&, const Extended&) { return std::partial_ordering::equivalent; }
Extended floorToWhole(const Extended& a) { return a; }
Extended roundToWholeEven(const Extended& a) { return a; }
Extended exp2Minus1(const Extended& x) { return x; }
}  // namespace tamrix
