// The words a window adds to the design's texts, and the small decisions
// behind them: the abbreviation that follows the Tycho-2 box, folders as a
// user writes them, why nothing was found in a folder, a refused epoch, the
// completion's details and the error box. Every window shows these alike.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "run/host.h"

namespace star290::window {

// The abbreviation after either catalogue box is toggled: "tyc" with the
// Tycho-2 box ticked, else "uc4".
std::string abbreviation_for(bool tycho2_checked);

// A folder as the user typed it, with a leading "~" (alone, or before a
// separator) standing for `home`: "~/stars" in /home/u is "/home/u/stars".
// "~name" and a "~" later in the text are names like any other.
std::string expand_home(std::string_view typed, std::string_view home);

// The folder a file is looked for in, as an absolute path: the folder text
// joined with the name as a run joins them, less the name.
std::string searched_folder(const std::string& folder_text, std::string_view file);

// The second line of a question, under the design's text: which folder was
// searched and why nothing was found there (no such folder, a file, empty,
// other files only), or how many area files are in the way and where.
std::string question_details(const question& asked);

// Why the epoch's text was refused, for the status bar and epoch1's tooltip.
std::string epoch_refusal(std::string_view epoch_text);

// Why the computer stays on after a completed run with "Power down after
// completion" ticked; empty when it was switched off. requested: the run
// asked the system (more than 100 stars written); answer: what it said.
std::string power_off_note(bool requested, std::string_view answer, std::int32_t stars_done);

// Beneath the completion message: where the database is, and the power-off
// note when there is one.
std::string completion_details(const std::string& output_folder, const std::string& note);

// When "Open folder" found no program to open it with.
std::string folder_not_opened(const std::string& output_folder);

// The error box's text for an error that ended a run: the error's own text
// with the box's full stop ("File access denied."); a file error adds, after
// an empty line, the file or folder it failed on, why and what to do, each a
// sentence of its own line:
//   File access denied.
//
//   /home/u/stars/result.txt
//   No permission to write in /home/u/stars.
//   Choose an Output folder you may write to.
std::string error_box_message(const std::exception& error);

}  // namespace star290::window
