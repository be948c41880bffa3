// The guide the program writes about itself: tamrix.doc in the working directory.
#pragma once

#include "console/screen.h"
#include "files/text_file.h"

namespace tamrix {

// Says so on the screen, then opens tamrix.doc (file 3) and writes one copy of the guide
// to it, each line ended by CR LF; the run's closing of the files appends it. An existing
// file keeps its content; the copy follows its last byte. The run ends after it.
void writeDocumentation(Console& console, TextFiles& files);

}  // namespace tamrix
