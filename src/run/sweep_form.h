// The two forms in which the window shows a sweep over a catalogue's inputs.
#pragma once

namespace star290 {

enum class sweep_form {
  // Tycho-2's: after each input the progress text, naming the input after
  // "   File: ", then pending events; an input that cannot be read is also
  // named in the caption; a pause blinks "PAUSED" and "paused".
  files,
  // UCAC4's: before each input the status bar cleared, the progress text
  // naming the input after "    Zone: ", and pending events; its stars are
  // counted in UC4_stars too; a pause blinks "Paused" in red and black and
  // processes pending events after every key test.
  zones,
};

}  // namespace star290
