/*
 * Joins and measures byte strings: join copies both parts into a new Text, and a length counts
 * bytes, not characters.
 */
#include "textio/text.h"

namespace tamrix {
// First cut: to be written.
Text substring(std::string_view, int, int, Site) { return {}; }
Text leftPart(std::string_view, int, Site) { return {}; }
Text charFromCode(int, Site) { return {}; }
int textLength(std::string_view text) { return static_cast<int>(text.size()); }
Text join(std::string_view a, std::string_view b, Site) { return Text(a) + Text(b); }
}  // namespace tamrix
