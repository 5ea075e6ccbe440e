// What the main window does when the user acts, for any toolkit: the
// abbreviation that follows the catalogue boxes, the Start button that runs
// one conversion on the window's thread, and closing while a run goes on.
#pragma once

#include <string>

#include "window/window_host.h"

namespace star290::window {

class window_logic {
 public:
  // The view must outlive the logic.
  explicit window_logic(window_view& view);

  // Either catalogue box was toggled by the user.
  void catalogue_box_toggled();

  // Start conversion: one whole run, unless one is going already (the run
  // processes the window's events, a second press among them). Shows every
  // end in the window: the completion, a question's No or the stop key (the
  // program ends), or an error that ended the run (the error box).
  void start_pressed();
  bool running() const { return running_; }

  // The user asks to close the window: true when it may close now. During
  // a run it closes once the run has ended at the end of its current input.
  bool close_requested();

  // The output folder as the run writes to it: the box's text with "~"
  // expanded, absolute; the working folder when the box is empty.
  std::string output_folder() const;

 private:
  window_view& view_;
  window_host host_;
  bool running_ = false;
};

}  // namespace star290::window
