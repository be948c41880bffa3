// The value list: the numbers of lines 4, 11, 12 and 13 of info.txt, in one running list
// whose position counter is never reset.
#pragma once

#include <array>

#include "run_error.h"
#include "files/text.h"

namespace tamrix {

struct ValueList {
    std::array<float, 31> entries{};  // positions 0..30; numbers for later positions are dropped
    int nextPosition = 1;
};

// Scans columns 16 to 50 of `line` and stores a number at each blank or ")".
// Refused with 6 at `site` when a number is too large for a single.
void extractValues(ValueList& values, std::string_view line, Site site);
// The value at position 1..12, or 0 when nothing has been stored there yet.
float valueAt(const ValueList& values, int position);

}  // namespace tamrix
