// The command tail: the program's arguments as one text, the way the user typed them.
//   tamrix "1 "    -> "1 "
//   tamrix 1 2     -> "1 2"
//   tamrix "  -h"  -> "-h"
#pragma once

#include <span>

#include "files/text.h"

namespace tamrix {

// The arguments after the program name joined by single blanks, leading blanks removed.
Text commandTail(std::span<const char* const> arguments);

}  // namespace tamrix
