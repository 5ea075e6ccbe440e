// The magnitude passes of a run: from -2.0 up to the faintest magnitude, in
// windows as wide as the sorting step (3.0 while below 1.0 for the finer
// steps), the last one clipped to the faintest magnitude.
#pragma once

#include <string_view>
#include <vector>

#include "numbers/magnitude_window.h"

namespace star290 {

enum class sort_choice { tenth, one, three, none };  // the four radio buttons

// The sorting step of a choice in magnitudes: 0.1, 1.0, 3.0, and 25.0 for
// none (one pass beyond every magnitude).
double sort_step(sort_choice choice);

// The choice a text names: "0.1", "1" or "3"; any other text is none.
sort_choice sort_choice_of(std::string_view text);

// The windows of the passes in order. The arithmetic is the run's own:
// pass_low accumulates by repeated addition in double precision.
std::vector<magnitude_window> pass_plan(double sort_step, double max_magnitude);

}  // namespace star290
