#include "info/value_list.h"

namespace tamrix {
// First cut: to be written.
void extractValues(ValueList&, std::string_view, Site) {}
float valueAt(const ValueList& values, int position) { return values.entries[position]; }
}  // namespace tamrix
