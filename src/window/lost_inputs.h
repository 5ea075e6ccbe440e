// The one box that tells the user, before the completion message, what the
// run could not take from its inputs: the run's own account (run/input_losses.h)
// in the words the terminal prints too, one line for each catalogue, kind and
// folder, with what the database lacks as its headline.
#pragma once

#include <vector>

#include "run/input_losses.h"
#include "window/window_view.h"

namespace star290::window {

// The box, with the warning icon; the losses as the run's end handed them.
box_text lost_inputs_box(const std::vector<input_loss>& losses);

}  // namespace star290::window
