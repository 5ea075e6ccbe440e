#include "run/catalogue_list.h"

#include "tycho2/tycho2_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290 {

std::span<const run_catalogue> standard_catalogues() {
  static const run_catalogue list[] = {
      {tycho2_catalogue(), [](host& h) { return h.tycho2_selected(); },
       [](host& h) { return h.tycho2_folder(); }, sweep_form::files},
      {ucac4_catalogue(), [](host& h) { return h.ucac4_selected(); },
       [](host& h) { return h.ucac4_folder(); }, sweep_form::zones},
  };
  return list;
}

}  // namespace star290
