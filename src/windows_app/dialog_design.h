// The designed places of a dialog's controls, read from its template in the
// program's resources, where main_form.rc writes them in 96-dpi pixels
// rather than dialog units.
#pragma once

#include <windows.h>

#include <vector>

namespace star290::windows_app {

struct designed_control {
  int id = 0;
  RECT place{};  // left, top, right, bottom
};

struct dialog_design {
  SIZE client{};  // the client area's width and height
  std::vector<designed_control> controls;
};

// The design of the dialog template `dialog_id` (an extended template, as
// DIALOGEX writes it); empty when the program holds no such template.
dialog_design read_dialog_design(HINSTANCE instance, int dialog_id);

// Places every control of `dialog` at its design, scaled from 96 dots per
// inch to `dpi`, and gives the dialog the designed client area.
void place_controls(HWND dialog, const dialog_design& design, int dpi);

// A length in 96-dpi pixels at `dpi`.
int scaled(int pixels, int dpi);

}  // namespace star290::windows_app
