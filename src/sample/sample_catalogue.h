// A small deterministic synthetic catalogue in both input formats, so that
// anyone can try a conversion without downloading 9 GB.
#pragma once

#include <cstdint>
#include <string>

#include "io/path_text.h"

namespace star290::sample {

struct sample_counts {
  std::int64_t ucac4_records = 0;
  std::int64_t ucac4_labelled = 0;  // with the Tycho-2 label
  std::int64_t tycho2_lines = 0;
};

struct sample_options {
  int stars_per_zone = 20;            // on average; more near the equator
  int tycho2_only_stars = 400;        // Tycho-2 stars not repeated in UCAC4
  bool realistic_magnitudes = false;  // 6 to 17.5, peaking near 16, as the real catalogue
  // Added to every magnitude: -9 puts the stars between -2 and 8, where a
  // run to magnitude 2.0 has stars in most of its few passes.
  double magnitude_shift = 0.0;
  std::uint64_t seed = 290;
};

// Writes dir/ucac4/z001..z900 and dir/tycho2/{suppl_1.dat, suppl_2.dat,
// tyc2.dat.00..19}. UCAC4 magnitudes run from 7 to 17, rising towards the
// faint end; every UCAC4 star with the Tycho-2 label is also a Tycho-2 line.
// The Tycho-2 files include X-flag lines, blank BT or VT, and the line with
// the fixed values (TYC 4628-237-1). Throws io_error when a file cannot be
// written.
sample_counts write_sample_catalogue(const utf8_path& dir, const sample_options& options = {});

}  // namespace star290::sample
