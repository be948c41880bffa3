/*
 * Cuts and joins byte strings, checking lengths and positions before copying and passing a refusal
 * to failRun with the caller's site.
 */
#include "files/text.h"

#include <cstddef>

namespace tamrix {

Text substring(std::string_view text, int start, int length, Site site) {
    if (length < 0 || start < 1) failRun(RunError::invalidOperation, site);
    const auto from = static_cast<std::size_t>(start - 1);
    // substr would throw for a start beyond the end.
    if (from >= text.size()) return {};
    // A length past the end is cut: "abcd" from 3 for 10 gives "cd".
    return Text(text.substr(from, static_cast<std::size_t>(length)));
}

Text leftPart(std::string_view text, int length, Site site) {
    if (length < 0) failRun(RunError::invalidOperation, site);
    return Text(text.substr(0, static_cast<std::size_t>(length)));
}

int textLength(std::string_view text) { return static_cast<int>(text.size()); }

Text join(std::string_view a, std::string_view b, Site site) {
    // A sum of exactly 32767 still passes.
    if (a.size() + b.size() > static_cast<std::size_t>(maxTextLength)) failRun(RunError::textTooLong, site);
    Text joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

}  // namespace tamrix
