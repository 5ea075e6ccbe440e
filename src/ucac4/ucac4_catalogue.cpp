#include "ucac4/ucac4_catalogue.h"

#include <memory>
#include <string>
#include <vector>

#include "numbers/numbers.h"
#include "ucac4/zone_reader.h"
#include "ucac4/zone_record.h"

namespace star290 {
namespace {

constexpr int zone_count = 900;

// The zone names, in sweep order: int_text of zone + 1000 with its first
// character replaced by "z" (zone 1 gives "z001").
std::vector<std::string> zone_names() {
  std::vector<std::string> names;
  for (int zone = 1; zone <= zone_count; ++zone) {
    names.push_back(int_text(zone + 1000));
    names.back()[0] = 'z';
  }
  return names;
}

std::unique_ptr<input_decoder> zone_reader_at(double epoch) {
  return std::make_unique<ucac4_reader>(ucac4_decoder{epoch});
}

}  // namespace

const catalogue& ucac4_catalogue() {
  static const catalogue ucac4{
      .name = "UCAC4",
      .inputs = zone_names(),
      .presence_file = "z001",
      .decoder_at = zone_reader_at,
      .labelled_stars_yield_to = "Tycho-2",
      .bytes_per_star = ucac4_record_size,
      // The measure of the others (tycho2_catalogue.cpp).
      .cost_per_byte = 1.0,
      // A zone is read through a small buffer: what it holds are its stars
      // filed for the passes, at most an 11-byte record and a little more
      // for each 78-byte record.
      .held_per_byte = 0.2,
  };
  return ucac4;
}

}  // namespace star290
