/*
 * Builds the table of catalogues once, pairing each description with small functions that look
 * into the settings afresh at every call.
 */
#include "run/catalogue_list.h"

#include "tycho2/tycho2_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290 {

std::span<const run_catalogue> standard_catalogues() {
  // Static, since the returned span only points into the list.
  static const run_catalogue list[] = {
      {tycho2_catalogue(), catalogue_id::tycho2, [](const run_settings& s) { return s.tycho2; },
       [](const run_settings& s) -> const std::string& { return s.tycho2_folder; },
       sweep_form::files},
      {ucac4_catalogue(), catalogue_id::ucac4, [](const run_settings& s) { return s.ucac4; },
       [](const run_settings& s) -> const std::string& { return s.ucac4_folder; },
       sweep_form::zones},
  };
  return list;
}

}  // namespace star290
