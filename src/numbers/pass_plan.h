// The magnitude passes of a run: from -2.0 up to the faintest magnitude, in
// windows as wide as the sorting step (3.0 while below 1.0 for the finer
// steps), the last one clipped to the faintest magnitude.
#pragma once

#include <vector>

#include "numbers/magnitude_window.h"

namespace star290 {

// The windows of the passes in order. The arithmetic is the run's own:
// pass_low accumulates by repeated addition in double precision.
std::vector<magnitude_window> pass_plan(double sort_step, double max_magnitude);

}  // namespace star290
