// The UCAC4 catalogue as a run sees it.
#pragma once

#include "catalogue/catalogue.h"

namespace star290 {

// UCAC4: the 900 declination zone files "z001" to "z900", south to north,
// read by ucac4_reader; the run asks about "z001" when it is missing. Its
// stars that carry the Tycho-2 label yield to Tycho-2 while Tycho-2 is
// selected, so that the two catalogues merge without duplicates.
const catalogue& ucac4_catalogue();

}  // namespace star290
