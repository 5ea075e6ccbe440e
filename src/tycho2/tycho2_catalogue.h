// The Tycho-2 catalogue as a run sees it.
#pragma once

#include <cstddef>

#include "catalogue/catalogue.h"
#include "tycho2/tycho_reader.h"

namespace star290 {

// Tycho-2: the 22 files in sweep order, the supplements "suppl_1.dat" and
// "suppl_2.dat", then the main files "tyc2.dat.00" to "tyc2.dat.19", read
// by tycho_reader; the run asks about "tyc2.dat.00" when it is missing. Its
// stars carry no label.
const catalogue& tycho2_catalogue();

// The kind of the file at place `input` of the sweep order.
tycho_file_kind tycho2_input_kind(std::size_t input);

}  // namespace star290
