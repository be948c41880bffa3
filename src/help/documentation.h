#pragma once

#include "textio/screen.h"
#include "textio/text_file.h"

namespace tamrix {

// Appends the 44-line guide to tamrix.doc. Ends the run.
void writeDocumentation(Console& console, TextFiles& files);

}  // namespace tamrix
