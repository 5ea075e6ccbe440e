// What the window needs from the desktop beyond its own controls: dialogs,
// the held-down state of the control keys, the pause's sleep, the beep, the
// power-off request and ending the program. The product uses
// real_window_services(); the tests hand in scripted ones.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "run/host.h"
#include "window/window_view.h"

class QWidget;

namespace star290::app {

struct window_services {
  // A modal Yes/No question with the warning icon over `owner`; true for Yes.
  std::function<bool(QWidget& owner, const window::box_text& box)> ask_yes_no;
  // A modal message box owned by `owner` with an OK button.
  std::function<void(QWidget& owner, const window::box_text& box)> show_message;
  // The completion message owned by `owner`, with a choice to open the
  // output folder; true when the user chooses to open it.
  std::function<bool(QWidget& owner, const window::box_text& box)> show_completion;
  // Shows `folder` in the desktop's file manager; false unless a program
  // took it.
  std::function<bool(const QString& folder)> open_folder;
  // The desktop's folder chooser over `owner`, opened at `start`: the chosen
  // folder, or an empty text when the user cancels.
  std::function<QString(QWidget& owner, const QString& caption, const QString& start)>
      choose_folder;
  // Whether the key is held down now, whatever window has the focus.
  std::function<bool(control_key key)> key_held;
  std::function<void(int milliseconds)> sleep_ms;
  std::function<void()> beep;
  // "Shutdown Initiated", "Shutdown failed with <code>" or an empty text.
  std::function<std::string()> power_off;
  // Ends the program at once with `exit_code`: the window closes and the
  // event loop ends.
  std::function<void(QWidget& window, int exit_code)> end_program;
};

// The desktop's own: QMessageBox dialogs, QFileDialog's folder chooser,
// the desktop's opener program (xdg-open) for a folder, the platform key state (which needs
// the QApplication to exist), QApplication::beep, the system power-off, and
// QCoreApplication::exit.
window_services real_window_services();

}  // namespace star290::app
