// Writes a large synthetic catalogue for the benchmark: by default 10 million
// UCAC4 records over all 900 zones, with magnitudes distributed like the
// real catalogue, and 2.5 million Tycho-2 lines in 22 files.
//
//   star290_bench_generate DIR [SCALE] [dealt]
//
// SCALE multiplies the UCAC4 count (0.1 gives 1 million; "full" gives the
// real catalogue's 113.8 million); the Tycho-2 count shrinks with scales
// below 1 and stays at 2.5 million above.
//
// "dealt" makes a second kind with the same UCAC4 count: the whole records
// of a catalogue a tenth of the size (at most scale 1) dealt in turn into the
// 900 zones, over and over, so that every zone holds stars of the whole sky
// and every star comes several times; 265 thousand Tycho-2 lines. Each pass
// of a run then draws a little from every zone, where the first kind's
// passes draw much from few zones.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sample/sample_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

namespace fs = std::filesystem;

namespace {

constexpr double ucac4_records = 10.0e6;
constexpr double tycho2_lines = 2.5e6;
constexpr double dealt_tycho2_lines = 265e3;
// Bright UCAC4 stars that are Tycho-2 stars too, about 1.1 % of all.
constexpr double labelled_share = 0.011;
constexpr std::size_t record_size = 78;

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file = std::unique_ptr<std::FILE, file_closer>;

file open_or_exit(const fs::path& path, const char* mode) {
  file f(std::fopen(path.c_str(), mode));
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return f;
}

star290::sample::sample_counts generate(const std::string& dir, double scale, double tycho2) {
  star290::sample::sample_options options;
  options.realistic_magnitudes = true;
  const auto zones = static_cast<double>(star290::ucac4_catalogue().inputs.size());
  options.stars_per_zone = static_cast<int>(ucac4_records * scale / zones - 1.5);
  options.tycho2_only_stars =
      std::max(0, static_cast<int>(tycho2 - labelled_share * ucac4_records * scale));
  return star290::sample::write_sample_catalogue(dir, options);
}

// Deals `wanted` records of the catalogue in `base` into as many zone files
// of `dir`, in the base's zone order, starting over at its first zone.
std::int64_t deal(const fs::path& base, const fs::path& dir, std::int64_t wanted) {
  std::vector<fs::path> zones;
  for (const auto& entry : fs::directory_iterator(base / "ucac4")) zones.push_back(entry.path());
  std::sort(zones.begin(), zones.end());
  fs::create_directories(dir / "ucac4");
  std::vector<file> out;
  std::vector<std::unique_ptr<char[]>> buffers;
  for (const auto& zone : zones) {
    out.push_back(open_or_exit(dir / "ucac4" / zone.filename(), "wb"));
    buffers.emplace_back(new char[1 << 16]);
    std::setvbuf(out.back().get(), buffers.back().get(), _IOFBF, 1 << 16);
  }
  std::vector<char> records(record_size * 65536);
  std::int64_t dealt = 0;
  while (dealt < wanted) {
    for (const auto& zone : zones) {
      const file in = open_or_exit(zone, "rb");
      std::size_t got;
      while (dealt < wanted &&
             (got = std::fread(records.data(), record_size, 65536, in.get())) > 0) {
        for (std::size_t i = 0; i < got && dealt < wanted; ++i, ++dealt) {
          std::FILE* to = out[static_cast<std::size_t>(dealt % std::int64_t(out.size()))].get();
          if (std::fwrite(&records[i * record_size], record_size, 1, to) != 1) {
            std::perror("deal");
            std::exit(1);
          }
        }
      }
      if (dealt >= wanted) break;
    }
  }
  for (auto& f : out) {
    if (std::fclose(f.release()) != 0) {
      std::perror("deal");
      std::exit(1);
    }
  }
  return dealt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [SCALE|full] [dealt]\n", argv[0]);
    return 2;
  }
  const std::string scale_text = argc > 2 ? argv[2] : "1";
  const double scale = scale_text == "full" ? 11.38 : std::atof(scale_text.c_str());
  const bool dealt = argc > 3 && std::string(argv[3]) == "dealt";
  if (!(scale > 0.0) || (argc > 3 && !dealt)) {
    std::fprintf(stderr, "usage: %s DIR [SCALE|full] [dealt]\n", argv[0]);
    return 2;
  }
  if (!dealt) {
    const auto counts = generate(argv[1], scale, tycho2_lines * std::min(scale, 1.0));
    std::printf("%lld UCAC4 records (%lld with the Tycho-2 label), %lld Tycho-2 lines\n",
                static_cast<long long>(counts.ucac4_records),
                static_cast<long long>(counts.ucac4_labelled),
                static_cast<long long>(counts.tycho2_lines));
    return 0;
  }
  const fs::path dir = argv[1];
  const fs::path base = dir / "base";
  const auto counts = generate(base.string(), std::min(scale / 10.0, 1.0), dealt_tycho2_lines);
  const auto wanted = static_cast<std::int64_t>(ucac4_records * scale);
  const std::int64_t records = deal(base, dir, wanted);
  fs::rename(base / "tycho2", dir / "tycho2");
  fs::remove_all(base);
  std::printf(
      "%lld UCAC4 records dealt from %lld (%lld with the Tycho-2 label), %lld Tycho-2 lines\n",
      static_cast<long long>(records), static_cast<long long>(counts.ucac4_records),
      static_cast<long long>(counts.ucac4_labelled), static_cast<long long>(counts.tycho2_lines));
  return 0;
}
