/*
 * Builds the warning box from the run's losses: lack_summary gives the headline, and the lines of
 * loss_report are joined with breaks only between them.
 */
#include "window/lost_inputs.h"

namespace star290::window {

box_text lost_inputs_box(const std::vector<input_loss>& losses) {
  box_text box;
  box.caption = "Incomplete database";
  box.icon = message_icon::warning;
  box.text = "The database lacks " + lack_summary(losses) + ".";
  for (const std::string& line : loss_report(losses, "\u2013")) {
    if (!box.details.empty()) box.details += "\n";
    box.details += line + ".";
  }
  return box;
}

}  // namespace star290::window
