#include "info/viewer_info.h"

namespace tamrix {
// First cut: to be written.
void readViewerInfo(Console&, TextFiles&, ViewerReading&) {}
OutputNames deriveOutputNames(std::string_view) { return {}; }
}  // namespace tamrix
