// The stop, pause and continue keys, tested once at the end of every input
// file, after the converter has closed its area file.
#pragma once

#include <functional>

#include "run/host.h"
#include "run/sweep_form.h"

namespace star290 {

// F4 held: throws program_ended{stop_key}. F7 held: pauses, in the form of
// the caller's sweep, until F8 is found held at the end of a cycle. Then
// shows "Running" (and, in the zones form, processes pending events).
// before_holding, when given, runs first when the run is about to stop or
// pause (to put buffered records on disk).
void poll_control_keys(host& h, sweep_form form, const std::function<void()>& before_holding = {});

}  // namespace star290
