// One Tycho-2 line of either kind, parsed at an arbitrary epoch and, when it
// yields a star, carried through everything the converter does with it: the
// area name, the normalized right ascension and the record bytes.
//
// Input: 1 byte kind, 8 bytes epoch (any double, infinities and NaN
// included, since the epoch is typed by the user), then the line.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "tycho2/tycho_reader.h"

namespace star290::fuzz {
namespace {

bool known_area(const std::string& name) {
  return std::find(area_names.begin(), area_names.end(), name) != area_names.end();
}

// What the converter does with a star of the window.
void check_star(const tycho_star& star, std::int32_t mag10, record_type type) {
  FUZZ_CHECK(known_area(area_file_name(star.ra, star.dec)));
  const double ra = normalize_angle(star.ra);
  FUZZ_CHECK(ra >= 0.0 && static_cast<long double>(ra) <= two_pi_l);
  const std::int32_t id = tycho2_star_id(star.tyc1, star.tyc2, star.tyc3);
  const star_record record = make_record(type, id, ra, star.dec, mag10);
  FUZZ_CHECK(record.size == record_size(type));
  const decoded_record back = decode_record(type, record.data());
  FUZZ_CHECK(back.mag10 == mag10);
  FUZZ_CHECK(back.ra_field <= 16777215u);
  if (type == record_type::standard_record) FUZZ_CHECK(back.id == id);
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290;
  using namespace star290::fuzz;
  input_reader input(data, size);
  const std::uint8_t choice = input.next_byte();
  const auto kind = (choice & 1) != 0 ? tycho_file_kind::main : tycho_file_kind::supplement;
  const auto type = (choice & 2) != 0 ? record_type::standard_record : record_type::short_record;
  const tycho_decoder decoder(input.next_double());
  const std::string_view line = input.rest();

  tycho_star star;
  const bool usable = decoder.parse_line(line, kind, star);
  if (!usable) return 0;
  if (star.mag10 && magnitude_writable(*star.mag10)) check_star(star, *star.mag10, type);

  return 0;
}
