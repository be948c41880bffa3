#include "textio/number_text.h"

namespace tamrix {
// First cut: to be written.
PowerOfTen powerOfTen(int) { return {}; }
std::string formatNumber(const Extended&, Site) { return " 0 "; }
Extended parseNumber(std::string_view) { return {}; }
float roundToSingle(const Extended&, Site) { return 0; }
std::int16_t roundToInt16(const Extended&, Site) { return 0; }
}  // namespace tamrix
