#include "tycho2/tycho2_catalogue.h"

#include <memory>
#include <string>
#include <vector>

namespace star290 {
namespace {

constexpr std::size_t supplement_count = 2;
constexpr int main_file_count = 20;

// "suppl_1.dat", "suppl_2.dat", then "tyc2.dat." followed by k as two digits,
// k = 0 to 19.
std::vector<std::string> file_names() {
  std::vector<std::string> names{"suppl_1.dat", "suppl_2.dat"};
  for (int k = 0; k < main_file_count; ++k) {
    std::string name = "tyc2.dat.";
    name += static_cast<char>('0' + k / 10);
    name += static_cast<char>('0' + k % 10);
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<input_decoder> tycho_reader_at(double epoch) {
  return std::make_unique<tycho_reader>(tycho_decoder{epoch});
}

}  // namespace

const catalogue& tycho2_catalogue() {
  static const catalogue tycho2{
      .name = "Tycho-2",
      .inputs = file_names(),
      .presence_file = "tyc2.dat.00",
      .decoder_at = tycho_reader_at,
      .labelled_stars_yield_to = {},
      // A main file's line with its line end.
      .bytes_per_star = 208,
      // Wall time beside UCAC4's, each input decoded alone, in runs of both
      // catalogues at the real catalogue's size on one and two cores. With
      // more cores the zones are decoded on every core, the whole files a
      // few at a time (their memory).
      .cost_per_byte = 1.4,
      // The whole file is loaded as one text, beside the stars filed from
      // it.
      .held_per_byte = 1.2,
  };
  return tycho2;
}

tycho_file_kind tycho2_input_kind(std::size_t input) {
  return input < supplement_count ? tycho_file_kind::supplement : tycho_file_kind::main;
}

}  // namespace star290
