#include "ucac4/zone_conversion.h"

#include "stardb/partition.h"

namespace star290 {

read_problem convert_ucac4_zone(ucac4_reader& reader, const std::string& zone_path,
                                std::int32_t ucac4_zone, const magnitude_window& window,
                                const std::function<bool()>& tycho2_selected,
                                conversion_target& target, std::int32_t& uc4_stars) {
  // A read error that ended an earlier run may have left a zone file open;
  // every zone starts from a closed reader so that no descriptor leaks.
  reader.stream.close();
  reader.ucac4_state = 0;
  reader.ucac4_index = 0;
  reader.problem.reset();

  appender_state appender;
  double star_ra = 0.0;
  double star_dec = 0.0;
  std::int32_t star_mag10 = 0;
  std::int32_t star_number = 0;
  for (;;) {
    if (!read_ucac4_star(reader, zone_path, star_ra, star_dec, star_mag10, star_number, window,
                         tycho2_selected))
      break;
    if (!magnitude_writable(star_mag10)) continue;

    const star_record record = make_record(target.record, ucac4_star_id(ucac4_zone, star_number),
                                           normalize_angle(star_ra), star_dec, star_mag10);
    // The area is chosen from the right ascension as delivered, not normalized.
    append_record(appender, target.files, area_file_name(star_ra, star_dec), record.data(),
                  record.size);
    ++target.stars_done;
    ++uc4_stars;
  }
  close_area_file(appender);
  return reader.problem;
}

}  // namespace star290
