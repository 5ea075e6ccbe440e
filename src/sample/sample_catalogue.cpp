/*
 * Draws stars from one seeded random stream and writes them as binary UCAC4 zone files and
 * fixed-column Tycho-2 text files. write_sample_catalogue opens the Tycho-2 files first and holds
 * them open while it goes through the zones in order, because a labelled star goes to both
 * catalogues as soon as it is drawn. The Tycho-2-only stars and one fixed line follow. The helpers
 * that need chance share the same random_source by reference, so adding, removing or reordering a
 * single draw changes the stars after it. Output passes through buffered_writer, which must be
 * closed for its last bytes to reach the file.
 */
#include "sample/sample_catalogue.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io/binary_file.h"
#include "io/folder.h"
#include "numbers/little_endian.h"
#include "tycho2/tycho2_catalogue.h"
#include "ucac4/ucac4_catalogue.h"
#include "ucac4/zone_record.h"

namespace star290::sample {
namespace {

// splitmix64: small, fast and the same on every machine.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The top 53 bits, as many as a double holds exactly, times 2^-53: the result runs from 0 up to
  // but not including 1.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Gives 0 to n - 1. n must be positive: 0 would divide by zero, and a negative n would turn into
  // a huge unsigned number.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Magnitudes from 7 to 17, rising steeply towards the faint end as in the
// real catalogues (about 2.2 times more stars per magnitude).
double sample_magnitude(random_source& random) {
  constexpr double k = 0.8;
  const double low = std::exp(-k * 10.0);
  // Inverts a cut-off exponential distribution: a draw of 0 leaves log(low) / k = -10 and so
  // magnitude 7, a draw near 1 leaves almost 0 and so 17. Adding low keeps the logarithm away from
  // zero.
  return 17.0 + std::log(random.uniform() * (1.0 - low) + low) / k;
}

struct sample_star {
  double ra_deg = 0, dec_deg = 0, mag = 0;
  double pm_ra = 0, pm_dec = 0;  // mas/yr, ra times cos(dec)
};

std::array<std::uint8_t, ucac4_record_size> ucac4_record(const sample_star& star, bool labelled,
                                                         random_source& random) {
  std::array<std::uint8_t, ucac4_record_size> r{};
  const auto mmag = static_cast<std::int64_t>(std::lround(star.mag * 1000.0));
  ucac4_fields f;
  f.ra = static_cast<std::int32_t>(std::llround(star.ra_deg * 3600000.0));
  f.spd = static_cast<std::int32_t>(std::llround((star.dec_deg + 90.0) * 3600000.0));
  // Thousandths of a magnitude in 16 bits, so the shifted magnitude must stay below about 32.5;
  // maga adds up to 229 on top.
  f.magm = static_cast<std::int16_t>(mmag);
  f.maga = static_cast<std::int16_t>(mmag + 30 + random.below(200));
  const auto sigmag = static_cast<std::uint64_t>(20 + random.below(40));
  f.pmrac = static_cast<std::int16_t>(std::lround(star.pm_ra * 10.0));
  f.pmdc = static_cast<std::int16_t>(std::lround(star.pm_dec * 10.0));
  // One star in three on average gets all five band values; the rest hold 20000 in each. At mmag
  // 12000, B comes out from 12080 to 12179 and i from 11920 to 12019.
  const bool apass = random.below(3) == 0;
  std::array<std::int16_t, 5> apasm{};  // APASS B, V, g, r, i
  for (int band = 0; band < 5; ++band)
    apasm[static_cast<std::size_t>(band)] =
        static_cast<std::int16_t>(apass ? mmag + 40 * (2 - band) + random.below(100) : 20000);
  f.apasm_v = apasm[1];
  // The parts occupy separate decimal digits, so they add without carrying: a labelled star can
  // hold 301000020.
  f.icf = (labelled ? 300000000 : 0) + random.below(2) * 1000000 + random.below(3) * 10;
  encode_ucac4_fields(f, r.data());
  store_le(&r[ucac4_layout::sigmag], sigmag, 1);
  for (std::size_t band = 0; band < apasm.size(); ++band)
    store_int16_le(&r[ucac4_layout::apasm + 2 * band], apasm[band]);
  return r;
}

// A fixed-column text line: fields right-aligned at 1-based columns.
void put_field(std::string& line, int column, int width, const std::string& text) {
  // text must not be longer than width: the difference below is unsigned and would wrap to an
  // enormous count of spaces. Column 111 with width 6 replaces indexes 110 to 115.
  const auto at = static_cast<std::size_t>(column - 1);
  line.replace(at, static_cast<std::size_t>(width),
               std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text);
}

std::string fixed(double value, int width, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

std::string number(int value, int width, bool zero_padded) {
  char text[32];
  std::snprintf(text, sizeof text, zero_padded ? "%0*d" : "%*d", width, value);
  return text;
}

struct tycho2_line_options {
  bool x_flag = false;
  bool blank_bt = false;
  bool blank_vt = false;
};

std::string main_line(int tyc1, int tyc2, int tyc3, const sample_star& star,
                      const tycho2_line_options& options) {
  std::string line(206, ' ');
  for (int column : {13,  15,  28,  41,  49,  57,  61,  65,  70,  75,  83,  91,  94,  98,  102, 106,
                     110, 117, 123, 130, 136, 140, 142, 152, 165, 178, 183, 188, 194, 200, 202})
    line[static_cast<std::size_t>(column - 1)] = '|';
  put_field(line, 1, 4, number(tyc1, 4, true));
  put_field(line, 6, 5, number(tyc2, 5, true));
  put_field(line, 12, 1, number(tyc3, 1, false));
  if (options.x_flag) {
    line[13] = 'X';
  } else {
    put_field(line, 16, 12, fixed(star.ra_deg, 12, 8));
    put_field(line, 29, 12, fixed(star.dec_deg, 12, 8));
    put_field(line, 42, 7, fixed(star.pm_ra, 7, 1));
    put_field(line, 50, 7, fixed(star.pm_dec, 7, 1));
  }
  if (!options.blank_bt) put_field(line, 111, 6, fixed(star.mag + 0.6, 6, 3));
  if (!options.blank_vt) put_field(line, 124, 6, fixed(star.mag, 6, 3));
  put_field(line, 137, 3, "999");
  put_field(line, 153, 12, fixed(star.ra_deg + 0.0000041, 12, 8));
  put_field(line, 166, 12, fixed(star.dec_deg - 0.0000023, 12, 8));
  return line;
}

std::string supplement_line(int tyc1, int tyc2, int tyc3, const sample_star& star) {
  std::string line(122, ' ');
  for (int column : {13, 15, 28, 41, 49, 57, 63, 69, 75, 81, 83, 90, 96, 103, 109, 111, 114})
    line[static_cast<std::size_t>(column - 1)] = '|';
  put_field(line, 1, 4, number(tyc1, 4, true));
  put_field(line, 6, 5, number(tyc2, 5, true));
  put_field(line, 12, 1, number(tyc3, 1, false));
  line[13] = 'T';
  put_field(line, 16, 12, fixed(star.ra_deg, 12, 8));
  put_field(line, 29, 12, fixed(star.dec_deg, 12, 8));
  put_field(line, 42, 7, fixed(star.pm_ra, 7, 1));
  put_field(line, 50, 7, fixed(star.pm_dec, 7, 1));
  put_field(line, 84, 6, fixed(star.mag + 0.5, 6, 3));
  put_field(line, 97, 6, fixed(star.mag, 6, 3));
  return line;
}

// A file written through a buffer, so a catalogue of any size streams out.
class buffered_writer {
 public:
  explicit buffered_writer(const std::string& path) : file_(binary_file::create(path)) {}
  void add(const std::string& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= (1u << 20)) flush();
  }
  void add(const std::uint8_t* data, std::size_t size) {
    buffer_.append(reinterpret_cast<const char*>(data), size);
    if (buffer_.size() >= (1u << 20)) flush();
  }
  // Has to be called after the last add: up to 1 MiB may still wait in buffer_, and only flush
  // hands it to the file.
  void close() {
    flush();
    file_.close();
  }

 private:
  void flush() {
    file_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  binary_file file_;
  std::string buffer_;
};

// Magnitudes as the real catalogue has them: counts rising steeply to a peak
// near 16, then falling off to 17.5.
double realistic_magnitude(random_source& random) {
  // About 15 draws in 100 fall in the tail, where the square root makes the counts sink in a
  // straight line to zero at 17.5; an inner draw of 0.75 gives 16.75. The rest spread from 6 to
  // 16.
  if (random.uniform() < 0.15) return 16.0 + 1.5 * (1.0 - std::sqrt(1.0 - random.uniform()));
  constexpr double k = 0.9;
  const double low = std::exp(-k * 10.0);
  return 16.0 + std::log(random.uniform() * (1.0 - low) + low) / k;
}

// Stars per UCAC4 zone: more near the equator, where zones cover more sky,
// and at least one, as in the real catalogue (an empty zone file cannot be read).
int zone_star_count(int zone, int average, random_source& random) {
  const double dec = -90.0 + (zone - 0.5) * 0.2;
  // The factor pi / 2 undoes the mean of the cosine over the zones, 2 / pi, so the weights average
  // 1. With average 20, a zone at the equator gets 32 or 33 stars and zone 1 gets 1 or 2.
  const double weight = std::cos(dec * 3.14159265358979323846 / 180.0) * 1.5708;
  return 1 + static_cast<int>(average * weight) + random.below(2);
}

}  // namespace

sample_counts write_sample_catalogue(const utf8_path& dir, const sample_options& options) {
  random_source random(options.seed);
  const std::string ucac4 = join_path(dir.text(), "ucac4");
  const std::string tycho2 = join_path(dir.text(), "tycho2");
  make_folders(ucac4);
  make_folders(tycho2);
  sample_counts counts;

  // The two supplements, then the 20 main files.
  std::vector<buffered_writer> tycho2_files;
  for (const std::string& name : tycho2_catalogue().inputs)
    tycho2_files.emplace_back(join_path(tycho2, name));
  int tyc2_serial = 1;
  auto add_main_line = [&](const std::string& line) {
    // Main lines rotate through the 20 files by the running total. Supplement lines raise the same
    // total, so they make the rotation skip a file.
    tycho2_files[static_cast<std::size_t>(2 + counts.tycho2_lines % 20)].add(line + "\r\n");
    ++counts.tycho2_lines;
  };

  const std::vector<std::string>& zone_names = ucac4_catalogue().inputs;
  for (std::size_t place = 0; place < zone_names.size(); ++place) {
    const int zone = static_cast<int>(place) + 1;
    buffered_writer records(join_path(ucac4, zone_names[place]));
    const int stars = zone_star_count(zone, options.stars_per_zone, random);
    for (int i = 0; i < stars; ++i) {
      sample_star star;
      star.ra_deg = random.uniform() * 360.0;
      star.dec_deg = -90.0 + (zone - 1 + random.uniform()) * 0.2;
      star.mag =
          options.realistic_magnitudes ? realistic_magnitude(random) : sample_magnitude(random);
      star.pm_ra = (random.uniform() - 0.5) * 120.0;
      star.pm_dec = (random.uniform() - 0.5) * 120.0;
      // Bright stars are mostly Tycho-2 stars too.
      const bool labelled = star.mag < 11.5 && random.below(4) != 0;
      // Shifted only after the label is decided, so magnitude_shift leaves the share of labelled
      // stars unchanged, and before encoding, so both catalogues start from the same magnitude.
      star.mag += options.magnitude_shift;
      const auto record = ucac4_record(star, labelled, random);
      records.add(record.data(), record.size());
      ++counts.ucac4_records;
      if (labelled) {
        ++counts.ucac4_labelled;
        add_main_line(main_line(1 + zone % 9500, 1 + tyc2_serial++ % 32000, 1, star, {}));
      }
    }
    records.close();
  }

  // Tycho-2 stars that UCAC4 does not repeat, with the rarer line shapes.
  for (int i = 0; i < options.tycho2_only_stars; ++i) {
    sample_star star;
    star.ra_deg = random.uniform() * 360.0;
    // The arcsine spreads stars evenly over the sphere instead of crowding them at the poles: a
    // draw of 0.75 gives declination 30.
    star.dec_deg = std::asin(2.0 * random.uniform() - 1.0) * 180.0 / 3.14159265358979323846;
    star.mag = 5.0 + 7.0 * random.uniform() + options.magnitude_shift;
    star.pm_ra = (random.uniform() - 0.5) * 80.0;
    star.pm_dec = (random.uniform() - 0.5) * 80.0;
    const int tyc1 = 1 + random.below(9537);
    const int tyc3 = 1 + (i % 17 == 0 ? 1 : 0) + (i % 23 == 0 ? 2 : 0);
    const int tyc2 = 1 + tyc2_serial++ % 32000;
    if (i % 10 == 0) {
      tycho2_files[static_cast<std::size_t>(i / 10 % 2)].add(
          supplement_line(tyc1, tyc2, tyc3, star) + "\r\n");
      ++counts.tycho2_lines;
      continue;
    }
    tycho2_line_options shape;
    // The periods share no factor, so shapes also combine: 143 has the X flag and a blank BT, 209
    // has both magnitudes blank.
    shape.x_flag = i % 13 == 0;
    shape.blank_bt = i % 11 == 0;
    shape.blank_vt = i % 19 == 0;
    add_main_line(main_line(tyc1, tyc2, tyc3, star, shape));
  }
  // The line whose values are replaced by fixed ones, whatever it holds.
  sample_star polaris{37.95, 89.26, 2.0, 44.0, -11.0};
  tycho2_files[2].add(main_line(4628, 237, 1, polaris, {}) + "\r\n");
  ++counts.tycho2_lines;

  for (auto& file : tycho2_files) file.close();
  return counts;
}

}  // namespace star290::sample
