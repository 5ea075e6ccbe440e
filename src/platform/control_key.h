// The three keys that steer a run, held down rather than pressed: F4 stops
// the program, F7 pauses the run, F8 continues it. A header of its own, so
// that the run (which asks whether one is held) and the key state (which
// answers) both name them without depending on each other.
#pragma once

namespace star290 {

enum class control_key { f4, f7, f8 };

}  // namespace star290
