// Whether F4, F7 or F8 is held down at the moment of asking, on Windows:
// the system's key state, so the keys act whatever window has the focus,
// another program's included.
#pragma once

#include "platform/control_key.h"

namespace star290::platform {

bool key_held_now(control_key key);

}  // namespace star290::platform
