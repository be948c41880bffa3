// The usage screen: what the user sees for -h, -H, no command word or one the program
// does not know.
#pragma once

#include "console/screen.h"

namespace tamrix {

// Clears the screen and lists the four command words in yellow, rows 5 and 7 to 10; leaves
// the colour at bright white. Reads and writes no file. The run ends after it.
void showUsage(Console& console);

}  // namespace tamrix
