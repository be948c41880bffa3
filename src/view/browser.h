// Opening the page in the user's browser.
#pragma once

#include <string>

namespace tamrix::view {

// Asks the desktop to open the address (xdg-open on Linux, the shell's open on Windows),
// started without a command interpreter, the address one argument. Does not wait for the
// browser; a failure to start it, now or when the opener exits with a failure, is said on
// standard error.
void openBrowser(const std::string& address);

}  // namespace tamrix::view
