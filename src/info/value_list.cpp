#include "info/value_list.h"

#include <cstddef>
#include <limits>

#include "numbers/number_text.h"

namespace tamrix {

namespace {

constexpr int windowStart = 16;   // column 16 of the line is window position 1
constexpr int windowLength = 35;  // columns 16 to 50
constexpr int lastPosition = static_cast<int>(ValueList{}.entries.size()) - 1;

bool isTerminator(char c) { return c == ' ' || c == ')'; }

}  // namespace

void extractValues(ValueList& values, std::string_view line, Site site) {
    const Text window = substring(line, windowStart, windowLength, site);
    const int length = textLength(window);
    int tokenStart = 1;
    for (int position = 1; position <= length; ++position) {
        if (!isTerminator(window[static_cast<std::size_t>(position - 1)])) continue;
        // The length asked for is the current position, not the distance from tokenStart:
        // the text runs on past this terminator. On the viewer's layout (one blank between
        // numbers) the number read still ends here; other layouts repeat or shift values.
        const Text text = substring(window, tokenStart, position, site);
        const float value = roundToSingle(parseNumber(text), site);
        // Positions past the end of the list are never read; their numbers are dropped.
        if (values.nextPosition >= 1 && values.nextPosition <= lastPosition) {
            values.entries[static_cast<std::size_t>(values.nextPosition)] = value;
        }
        tokenStart = position;
        if (values.nextPosition < std::numeric_limits<int>::max()) ++values.nextPosition;
    }
}

float valueAt(const ValueList& values, int position) {
    if (position < 0 || position > lastPosition) return 0;
    return values.entries[static_cast<std::size_t>(position)];
}

}  // namespace tamrix
