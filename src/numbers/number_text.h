// The number text of the program: how numbers are written to the console and to files,
// and how they are read from text.
//
//   formatNumber(640)                    -> " 640 "
//   formatNumber(-0.5)                   -> "-.5 "
//   formatNumber(single nearest 0.1)     -> " .1000000014901161 "
//   formatNumber(0.0625)                 -> " 6.25E-002 "
//   parseNumber("1.5 2.5")               -> 1.5
//   parseNumber("&HFFFF")                -> -1
//   parseNumber("1.5E")                  -> 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <limits>
#include <string>
#include <string_view>

#include "numbers/extended.h"
#include "run_error.h"

namespace tamrix {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "stored reals must be IEEE single precision");

// The number text of x; refused with 6 at `site` when x is not a finite number.
std::string formatNumber(const Extended& x, Site site);
// The same text written to `out`, which holds at least formatNumberCapacity bytes;
// returns its length.
inline constexpr std::size_t formatNumberCapacity = 32;
std::size_t formatNumberTo(const Extended& x, Site site, char* out);
// Never fails; text that holds no number gives 0.
Extended parseNumber(std::string_view text);
// Refused with 6 at `site` when |x| rounds to 2^128 or more.
float roundToSingle(const Extended& x, Site site);
// To the nearest whole number, halves to the even one; nothing when that lies outside
// -32768..32767 (the refusal with 6 is the caller's to report).
//   roundToInt16(2.5) -> 2   roundToInt16(-32768.5) -> -32768   roundToInt16(32767.5) -> none
std::optional<std::int16_t> roundToInt16(const Extended& x);

}  // namespace tamrix
