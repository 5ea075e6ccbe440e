// The folders a window's folder boxes deal in, for any toolkit: a box's text
// as the folder it names, where the folder chooser opens for it, and the
// folder a drop from the file manager names.
#pragma once

#include <string>
#include <string_view>

#include "window/window_view.h"

namespace star290::window {

// The folder a box's text names, as an absolute path: a leading "~" is the
// home folder, a relative text is taken from the working folder, an empty
// one is the working folder, and a separator at the end is dropped.
std::string absolute_folder(std::string_view typed, std::string_view home);

// The folder chooser's caption for one of the three folder boxes.
std::string chooser_caption(text_box box);

// Where the folder chooser opens for a box's text: its folder, or the
// nearest folder above it that exists.
std::string chooser_start(std::string_view typed, std::string_view home);

// The folder a dropped path names: itself when it is a folder, otherwise
// the folder holding it (a dropped zone file gives its zones' folder).
std::string dropped_folder(std::string_view path);

}  // namespace star290::window
