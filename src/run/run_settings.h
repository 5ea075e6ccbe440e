// The settings of a run: every control of the window that a run reads, as
// one value. The front end hands it in when the run starts; the run asks its
// host to refresh parts of it at the moments a run reads those controls again,
// so that a change made in the window while the run processes pending events
// takes effect where it would in the window.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/pass_plan.h"

namespace star290 {

// Each field starts as the window's control does when the program starts,
// but for the folders, whose starting texts belong to the platform.
struct run_settings {
  bool tycho2 = false;                  // Box_tycho2: the Tycho-2 files are an input
  bool ucac4 = true;                    // box_UCAC4: the UCAC4 zones are an input
  std::string tycho2_folder;            // Tycho2_catalogue: the folder of the 22 Tycho-2 files
  std::string ucac4_folder;             // UCAC4_catalogue: the folder of the 900 zone files
  std::int32_t spinner_position = 180;  // UpDown1, 20 to 234: the faintest magnitude x 10
  std::string magnitude_text = "180";   // magedit as typed, for the header
  std::string epoch_text = "2017";      // epoch1 as typed
  sort_choice sorting = sort_choice::none;
  bool short_records = true;         // short_record1: 7-byte records, else 11-byte
  std::string abbreviation = "tyc";  // the start of the area file names
  bool power_down = false;           // powerdown_enabled
};

// When a run reads controls again after its start; a refresh at a moment
// brings the fields named here up to date (a host may refresh more).
enum class settings_moment {
  sweep,            // a sweep of one catalogue's inputs begins: tycho2 and ucac4
  input_file,       // an input file is taken: tycho2_folder and ucac4_folder
  labelled_record,  // a UCAC4 record carries the Tycho-2 label: tycho2
  completion,       // the passes are done: power_down
};

}  // namespace star290
