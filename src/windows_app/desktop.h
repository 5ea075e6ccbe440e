// What the Windows window asks of the desktop beyond its own controls: the
// message boxes, the folder chooser, Explorer, and the user's folders.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "window/window_view.h"

namespace star290::windows_app {

// Modal boxes over `owner`, which takes no input while one is up. A box's
// details follow its text after an empty line.
// Yes and No with the warning icon; true for Yes.
bool ask_yes_no(HWND owner, const window::box_text& box);
// OK, with the box's icon.
void tell(HWND owner, const window::box_text& box);
// OK and "Open folder"; true for "Open folder".
bool tell_completion(HWND owner, const window::box_text& box);

// The system's folder chooser over `owner`, opened at `start`: the folder
// chosen, or nothing when the user cancels.
std::optional<std::string> choose_folder(HWND owner, const std::string& caption,
                                         const std::string& start);

// Shows the folder in Explorer; false unless Explorer took it.
bool open_in_explorer(const std::string& folder);

// The user's profile folder ("C:\Users\name").
std::string home_folder();
// The program file's name without folder and extension ("star290-gui").
std::string program_title();

}  // namespace star290::windows_app
