#include "files/command_tail.h"

#include <cstddef>

namespace tamrix {

Text commandTail(std::span<const char* const> arguments) {
    Text tail;
    bool first = true;
    for (const char* argument : arguments) {
        if (!first) tail.push_back(' ');
        first = false;
        if (argument != nullptr) tail.append(argument);
    }
    // Only blanks are dropped: a leading TAB is part of the command word.
    const std::size_t start = tail.find_first_not_of(' ');
    if (start == Text::npos) return {};
    tail.erase(0, start);
    // A text holds at most maxTextLength characters; a longer command line cannot be a
    // command word anyway.
    if (tail.size() > static_cast<std::size_t>(maxTextLength)) tail.resize(static_cast<std::size_t>(maxTextLength));
    return tail;
}

}  // namespace tamrix
