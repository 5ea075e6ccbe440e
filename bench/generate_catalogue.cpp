// Writes a large synthetic catalogue for the benchmark: by default 10 million
// UCAC4 records over all 900 zones, with magnitudes distributed like the
// real catalogue, and 2.5 million Tycho-2 lines in 22 files.
//
//   star290_bench_generate DIR [SCALE]
//
// SCALE multiplies the UCAC4 count (0.1 gives 1 million; "full" gives the
// real catalogue's 113.8 million); the Tycho-2 count shrinks with scales
// below 1 and stays at 2.5 million above.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample/sample_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [SCALE|full]\n", argv[0]);
    return 2;
  }
  const std::string scale_text = argc > 2 ? argv[2] : "1";
  const double scale = scale_text == "full" ? 11.38 : std::atof(scale_text.c_str());
  if (!(scale > 0.0)) {
    std::fprintf(stderr, "bad scale %s\n", scale_text.c_str());
    return 2;
  }
  constexpr double ucac4_records = 10.0e6;
  constexpr double tycho2_lines = 2.5e6;
  // Bright UCAC4 stars that are Tycho-2 stars too, about 1.1 % of all.
  constexpr double labelled_share = 0.011;

  star290::sample::sample_options options;
  options.realistic_magnitudes = true;
  const auto zones = static_cast<double>(star290::ucac4_catalogue().inputs.size());
  options.stars_per_zone = static_cast<int>(ucac4_records * scale / zones - 1.5);
  const double tycho2 = tycho2_lines * (scale < 1.0 ? scale : 1.0);
  options.tycho2_only_stars = static_cast<int>(tycho2 - labelled_share * ucac4_records * scale);
  if (options.tycho2_only_stars < 0) options.tycho2_only_stars = 0;
  const auto counts = star290::sample::write_sample_catalogue(argv[1], options);
  std::printf("%lld UCAC4 records (%lld with the Tycho-2 label), %lld Tycho-2 lines\n",
              static_cast<long long>(counts.ucac4_records),
              static_cast<long long>(counts.ucac4_labelled),
              static_cast<long long>(counts.tycho2_lines));
  return 0;
}
