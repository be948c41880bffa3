#pragma once

#include "textio/screen.h"

namespace tamrix {

// The usage screen: the four command words. Ends the run.
void showUsage(Console& console);

}  // namespace tamrix
