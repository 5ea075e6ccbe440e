// Converting one UCAC4 zone file within one magnitude pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "numbers/magnitude_window.h"
#include "stardb/appender.h"
#include "stardb/area_format.h"
#include "stardb/decoded_star.h"
#include "stardb/partition.h"
#include "ucac4/zone_reader.h"

namespace star290 {

// Draws every star of the zone in the window from the reader, appends its
// record to its area file, and counts it in stars_done and uc4_stars. Ends
// with no zone file and no area file open; the problem when the zone could
// not be opened or was found damaged (the caller beeps). The key poll is the
// caller's.
read_problem convert_ucac4_zone(ucac4_reader& reader, const std::string& zone_path,
                                std::int32_t ucac4_zone, const magnitude_window& window,
                                const std::function<bool()>& tycho2_selected,
                                conversion_target& target, std::int32_t& uc4_stars);

// Decodes every record of a zone file in turn, from the reader's first call
// for the zone: `each` (bool(const decoded_star&)) gets every writable star
// in file order and returns false to stop early. The reader is reset first;
// afterwards its problem tells whether the file could not be opened or
// turned out damaged. A template, so that the call per star is inlined.
template <typename Each>
void decode_zone_stars(ucac4_reader& reader, const std::string& path, std::int32_t zone,
                       record_type type, Each&& each) {
  // A read error that ended an earlier run may have left a zone file open.
  reader.stream.close();
  reader.ucac4_state = 0;
  reader.ucac4_index = 0;
  reader.problem.reset();
  bool labelled = false;
  // The label is noted, not applied: it acts when the star is delivered.
  const std::function<bool()> note_label = [&labelled] {
    labelled = true;
    return false;
  };
  // Holds every magnitude a record can give: each call hands back the next record.
  constexpr magnitude_window every_magnitude{-1.0e6, 2.0e6};
  double ra = 0.0;
  double dec = 0.0;
  std::int32_t mag10 = 0;
  std::int32_t number = 0;
  for (;;) {
    labelled = false;
    if (!read_ucac4_star(reader, path, ra, dec, mag10, number, every_magnitude, note_label)) return;
    if (!magnitude_writable(mag10)) continue;
    const auto tag = static_cast<std::uint16_t>(area_index(ra, dec) | (labelled ? label_bit : 0));
    if (!each(decoded_star{
            mag10, tag,
            make_record(type, ucac4_star_id(zone, number), normalize_angle(ra), dec, mag10)})) {
      reader.stream.close();
      reader.ucac4_state = 0;
      return;
    }
  }
}

}  // namespace star290
