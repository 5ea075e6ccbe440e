// The reference strategy's conversion of one input in one pass: the input is
// read and decoded again, and each star in the pass's window is appended to
// its area file at once, one area file open at a time.
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/catalogue.h"
#include "numbers/magnitude_window.h"
#include "run/star_delivery.h"
#include "stardb/appender.h"

namespace star290 {

// Decodes input `input` from `path` and appends every star the window holds
// and `to` admits, in file order, counting each in `to`. Ends with no area
// file open; the problem when the input could not be read (the stars before
// damage found part way are written). The key poll is the caller's.
read_problem reread_input(input_decoder& decoder, std::size_t input, const std::string& path,
                          const magnitude_window& window, const area_file_set& files,
                          record_type type, star_delivery& to);

}  // namespace star290
