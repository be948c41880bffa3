// The guide the program writes about itself: tamrix.doc in the working directory.
#pragma once

#include "console/screen.h"
#include "files/text_file.h"

namespace tamrix {

// Says so on the screen, then appends one copy of the guide to tamrix.doc (file 3), each
// line ended by CR LF, and closes it. An existing file keeps its content; the copy follows
// its last byte. The run ends after it.
void writeDocumentation(Console& console, TextFiles& files);

}  // namespace tamrix
