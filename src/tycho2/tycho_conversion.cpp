/*
 * Turns the lines of one loaded Tycho-2 file into records appended to area files. The position in
 * the reader's line list drives the loop, and one appender is carried from star to star until the
 * list is used up.
 */
#include "tycho2/tycho_conversion.h"

#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "tycho2/tycho_reader.h"

namespace star290 {

std::string tycho_file_name(int tycho_file_index) {
  if (tycho_file_index == 0) return "suppl_1.dat";
  if (tycho_file_index == 1) return "suppl_2.dat";
  // Index 7 gives k = 5 and "tyc2.dat.05"; the last index, 21, gives "tyc2.dat.19".
  const int k = tycho_file_index - 2;
  std::string name = "tyc2.dat.";
  name += static_cast<char>('0' + k / 10);
  name += static_cast<char>('0' + k % 10);
  return name;
}

read_shortfall convert_tycho_file(tycho_reader& reader, int tycho_file_index,
                                  const magnitude_window& window, conversion_target& target) {
  const bool supplement = tycho_file_index < 2;
  appender_state appender;
  double star_ra = 0.0;
  double star_dec = 0.0;
  std::int32_t star_mag10 = 0;
  std::int32_t tyc1 = 0;
  std::int32_t tyc2 = 0;
  std::int32_t tyc3 = 0;
  const tycho_line_list& list = reader.list;
  // Nothing in this loop moves tycho_line_index: it relies on the two read functions to advance
  // it.
  while (static_cast<std::size_t>(list.tycho_line_index) < list.tycho_lines.size()) {
    const bool found = supplement ? read_tycho_supplement_star(reader, star_ra, star_dec,
                                                               star_mag10, tyc1, tyc2, tyc3, window)
                                  : read_tycho_main_star(reader, star_ra, star_dec, star_mag10,
                                                         tyc1, tyc2, tyc3, window);
    // Not found: the list ran out without a star in the window.
    if (!found || !magnitude_writable(star_mag10)) continue;
    const star_record record = make_record(target.record, tycho2_star_id(tyc1, tyc2, tyc3),
                                           normalize_angle(star_ra), star_dec, star_mag10);
    // The area is chosen from the right ascension as read, while the record holds the normalized
    // one; decode_tycho_stars does the same, so both file a star alike.
    append_record(appender, target.files, area_file_name(star_ra, star_dec), record.data(),
                  record.size);
    ++target.stars_done;
  }
  close_area_file(appender);
  return list.shortfall;
}

}  // namespace star290
