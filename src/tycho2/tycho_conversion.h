// Converting one loaded Tycho-2 file within one magnitude pass, and the
// names of the 22 files in sweep order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "numbers/magnitude_window.h"
#include "stardb/appender.h"
#include "stardb/area_format.h"
#include "stardb/decoded_star.h"
#include "stardb/partition.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"

namespace star290 {

inline constexpr int tycho_file_count = 22;

// tycho_file_index 0 "suppl_1.dat", 1 "suppl_2.dat", 2 + k "tyc2.dat.kk".
std::string tycho_file_name(int tycho_file_index);

// Parses every line of the reader's list with the reader of the file's kind
// (0 and 1 supplements, 2..21 main files), appends each star in the window
// to its area file and counts it in stars_done. Ends with no area file open;
// returns the lines that could not be used. The key poll is the caller's.
read_shortfall convert_tycho_file(tycho_reader& reader, int tycho_file_index,
                                  const magnitude_window& window, conversion_target& target);

// Parses every line of the file loaded into the reader (tycho_file_index 0
// and 1 are supplements): `each` (bool(const decoded_star&)) gets every
// writable star in file order and returns false to stop early. Returns the
// lines that could not be used. A template, so that the call per star is
// inlined.
template <typename Each>
read_shortfall decode_tycho_stars(const tycho_reader& reader, int tycho_file_index,
                                  record_type type, Each&& each) {
  const tycho_file_kind kind =
      tycho_file_index < 2 ? tycho_file_kind::supplement : tycho_file_kind::main;
  read_shortfall shortfall;
  tycho_star parsed;
  std::int64_t line_number = 0;
  for (const std::string& line : reader.list.tycho_lines) {
    ++line_number;
    if (!reader.decoder.parse_line(line, kind, parsed)) {
      count_unusable_line(shortfall, line_number);
      continue;
    }
    if (!parsed.mag10) continue;
    const std::int32_t mag10 = *parsed.mag10;
    if (!magnitude_writable(mag10)) continue;
    if (!each(decoded_star{mag10, area_index(parsed.ra, parsed.dec),
                           make_record(type, tycho2_star_id(parsed.tyc1, parsed.tyc2, parsed.tyc3),
                                       normalize_angle(parsed.ra), parsed.dec, mag10)}))
      break;
  }
  return shortfall;
}

}  // namespace star290
