// A developer's driver for the window, for benchmarks and screenshots
// without a person: it sets controls as a user would (typing into an edit
// box, clicking a box or button), presses Start, and answers each box that
// comes once it has been on screen for a while, with its first button (Yes,
// OK). It prints each box, and for the completion box how long after Start
// and after the run log's last line it came. The program quits when the run
// has ended.
#pragma once

#include <QStringList>

namespace star290::app {

class TMain_form;

struct drive_plan {
  QStringList settings;    // "UCAC4_catalogue=/data/u4b", "Box_tycho2=on", "RadioButton1=on"
  int box_hold_ms = 0;     // how long each box stays up before it is answered
  int start_delay_ms = 0;  // how long after the window is on screen Start is pressed
};

// Sets the controls, then presses Start once the window is shown (printing
// "star290-gui: window <X window id in hex> shown" then, so that a watcher
// can follow its caption) and the plan's delay has passed. A setting
// naming no control, or a value a control cannot take, ends the program with
// exit code 2 and a line on stderr.
void drive(TMain_form& window, const drive_plan& plan);

}  // namespace star290::app
