// Google Benchmark figures for the two innermost loops: decoding one UCAC4
// record and parsing one Tycho-2 line; splitting a Tycho-2 text into lines;
// and the cosine they call.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numbers/extended_cosine.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_reader.h"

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

}  // namespace

BENCHMARK_MAIN();
