// Google Benchmark figures for the two innermost loops: decoding one UCAC4
// record and parsing one Tycho-2 line; splitting a Tycho-2 text into lines;
// the cosine they call; and a whole zone file read into finished stars,
// record, area and all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "numbers/extended_cosine.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_reader.h"
#include "ucac4/zone_record.h"

namespace {

// A real record and a real line (TYC 1-8-1).
constexpr std::array<std::uint8_t, 78> record = {
    0x2b, 0x6c, 0x3d, 0x00, 0x94, 0x33, 0x3a, 0x00, 0x5e, 0x33, 0x9a, 0x33, 0x21, 0x19, 0x03, 0x01,
    0x02, 0x03, 0x01, 0x02, 0x00, 0x00, 0x05, 0x00, 0x9c, 0xff, 0xee, 0xff, 0x0a, 0x0b, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x4e,
    0x20, 0x4e, 0x20, 0x4e, 0x20, 0x4e, 0x20, 0x4e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

const std::string line =
    "0001 00008 1| |  2.31750494|  2.23184345|  -16.3|   -9.0| 68| 73| 1.7| 1.8|1958.89|1951.94| "
    "4|1.0|1.0|0.9|1.0|12.146|0.158|12.146|0.223|999| |         |  2.31754222|  2.23186444|1.67|"
    "1.54| 88.0|100.8| |-0.2";

void decode_ucac4_record(benchmark::State& state) {
  const star290::ucac4_decoder decoder(2017.0);
  for (auto _ : state) {
    const auto fields = star290::decode_ucac4_fields(record.data());
    benchmark::DoNotOptimize(decoder.decode(fields));
  }
}
BENCHMARK(decode_ucac4_record);

void parse_tycho2_line(benchmark::State& state) {
  const star290::tycho_decoder decoder(2017.0);
  star290::tycho_star star;
  for (auto _ : state) {
    decoder.parse_line(line, star290::tycho_file_kind::main, star);
    benchmark::DoNotOptimize(star);
  }
}
BENCHMARK(parse_tycho2_line);

// A text of a thousand such lines with CR LF ends split into lines, a line
// an item. Each round splits a fresh copy, as a load hands over the bytes it
// read.
void split_tycho2_text(benchmark::State& state) {
  constexpr int line_count = 1000;
  std::string text;
  for (int i = 0; i < line_count; ++i) text += line + "\r\n";
  star290::tycho_lines lines;
  for (auto _ : state) {
    star290::split_tycho_text(text, lines);
    benchmark::DoNotOptimize(lines.size());
  }
  state.SetItemsProcessed(state.iterations() * line_count);
}
BENCHMARK(split_tycho2_text);

// Declinations of stars spread evenly over the sky.
std::vector<double> sky_declinations() {
  std::mt19937_64 random(290);
  std::uniform_real_distribution<double> sine(-1.0, 1.0);
  std::vector<double> decs(4096);
  for (double& d : decs) d = std::asin(sine(random));
  return decs;
}

void cosine_c_library(benchmark::State& state) {
  const std::vector<double> decs = sky_declinations();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::cos(static_cast<long double>(decs[i++ % decs.size()])));
  }
}
BENCHMARK(cosine_c_library);

void cosine_extended(benchmark::State& state) {
  const std::vector<double> decs = sky_declinations();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(star290::extended_cos(decs[i++ % decs.size()]));
  }
}
BENCHMARK(cosine_extended);

// A zone file of stars spread evenly over the sky, as the records of a dealt
// catalogue come, or sorted by declination, as a real zone's lie in a narrow
// band one after another. Proper motions up to 60 mas/yr, magnitudes from 7
// to 19, one star in a hundred with the Tycho-2 label. Written once into the
// temporary folder, and read from the page cache.
class zone_file {
 public:
  static constexpr int records = 65536;

  explicit zone_file(bool sorted_by_declination) {
    path_ = (std::filesystem::temp_directory_path() /
             ("star290_micro_bench_" + std::to_string(::getpid()) +
              (sorted_by_declination ? "_band" : "_sky")))
                .string();
    std::mt19937_64 random(sorted_by_declination ? 78 : 290);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<star290::ucac4_fields> stars(records);
    for (star290::ucac4_fields& f : stars) {
      const double dec = std::asin(2.0 * unit(random) - 1.0);
      f.ra = static_cast<std::int32_t>(unit(random) * 1295999999.0);
      f.spd = static_cast<std::int32_t>((dec + M_PI / 2) * 648000000.0 / M_PI);
      f.magm = static_cast<std::int16_t>(7000 + 12000 * unit(random));
      f.maga = static_cast<std::int16_t>(f.magm + 100);
      f.apasm_v = 20000;
      f.pmrac = static_cast<std::int16_t>(1200 * unit(random) - 600);
      f.pmdc = static_cast<std::int16_t>(1200 * unit(random) - 600);
      f.icf = unit(random) < 0.01 ? 300000000 : 0;
    }
    if (sorted_by_declination) {
      std::sort(stars.begin(), stars.end(),
                [](const auto& a, const auto& b) { return a.spd < b.spd; });
    }
    std::vector<std::uint8_t> bytes(stars.size() * star290::ucac4_record_size);
    for (std::size_t i = 0; i < stars.size(); ++i) {
      star290::encode_ucac4_fields(stars[i], bytes.data() + i * star290::ucac4_record_size);
    }
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~zone_file() { std::filesystem::remove(path_); }
  zone_file(const zone_file&) = delete;
  zone_file& operator=(const zone_file&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Takes every star, or those of one window, and keeps nothing.
struct discarding_sink final : star290::star_sink {
  discarding_sink() = default;
  explicit discarding_sink(const star290::magnitude_window& window) : star_sink(window) {}
  bool take(const star290::decoded_star& star) override {
    benchmark::DoNotOptimize(star);
    return true;
  }
};

// The reader over a whole zone file, per record: `sorted` picks the file,
// `window` a sink that wants only the stars of 15.0 < mag <= 15.5, as a
// pass of a sorted run does, or every star; the stars carried to `epoch`.
void read_zone(benchmark::State& state, bool sorted, bool window, double epoch) {
  const zone_file zone(sorted);
  star290::ucac4_reader reader{star290::ucac4_decoder{epoch}};
  discarding_sink every;
  discarding_sink pass(star290::magnitude_window{15.0, 0.5});
  star290::star_sink& sink = window ? static_cast<star290::star_sink&>(pass) : every;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        reader.decode(0, zone.path(), star290::record_type::standard_record, sink));
  }
  state.counters["per_record"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * zone_file::records,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(read_zone, sky, false, false, 2017.0);
BENCHMARK_CAPTURE(read_zone, band, true, false, 2017.0);
BENCHMARK_CAPTURE(read_zone, sky_one_pass, false, true, 2017.0);
BENCHMARK_CAPTURE(read_zone, sky_at_j2000, false, false, 2000.0);

}  // namespace

BENCHMARK_MAIN();
