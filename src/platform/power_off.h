// Switching the computer off at the end of a run.
#pragma once

#include <string>

namespace star290 {

// Asks the system for a forced power-off without interaction:
// "Shutdown Initiated" when the request was accepted, "Shutdown failed with "
// and the error number when it was refused, and an empty text when this user
// has no right to power off without interaction (no request is then made).
// On Linux this asks systemd-logind over the system D-Bus; on Windows it
// enables the shutdown privilege and calls ExitWindowsEx.
std::string power_off();

}  // namespace star290
