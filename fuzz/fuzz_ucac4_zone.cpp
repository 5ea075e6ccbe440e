// UCAC4 input of arbitrary bytes: every 78-byte record decoded at an
// arbitrary epoch, and the bytes read as a whole zone file by the zone
// reader: as a plain file (in memory), or as the gzip or bzip2 form of a
// zone file that is missing.
//
// Input: 8 bytes epoch (any double), 1 byte of choices, then the zone file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "io/io_error.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "ucac4/zone_reader.h"

namespace star290::fuzz {
namespace {

// Writes the bytes as <folder>/z001.<extension>; returns the plain path.
std::string write_compressed_zone(std::string_view bytes, const char* extension) {
  const std::string plain = scratch_folder() + "/z001";
  for (const char* other : {".gz", ".bz2"}) std::remove((plain + other).c_str());
  std::FILE* out = std::fopen((plain + extension).c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0)
    std::abort();
  return plain;
}

// Every record as the converter would write it; returns how many can be
// written.
std::int64_t check_records(std::string_view zone, const ucac4_decoder& decoder) {
  std::int64_t writable = 0;
  for (std::size_t at = 0; at + ucac4_record_size <= zone.size(); at += ucac4_record_size) {
    const auto* record = reinterpret_cast<const std::uint8_t*>(zone.data() + at);
    const ucac4_star star = decoder.decode(decode_ucac4_fields(record));
    // Three signed 16-bit millimagnitudes, rounded to tenths.
    FUZZ_CHECK(star.mag10 >= -328 && star.mag10 <= 328);
    const std::string area = area_file_name(star.ra, star.dec);
    FUZZ_CHECK(std::find(area_names.begin(), area_names.end(), area) != area_names.end());
    const star_record bytes = make_record(record_type::standard_record, ucac4_star_id(900, 1),
                                          normalize_angle(star.ra), star.dec, star.mag10);
    FUZZ_CHECK(bytes.size == 11);
    if (magnitude_writable(star.mag10)) ++writable;
  }
  return writable;
}

// Checks the stars of a zone (zone 1) as the reader hands them over.
class zone_stars final : public star_sink {
 public:
  explicit zone_stars(bool compressed) : compressed_(compressed) {}
  bool take(const decoded_star& star) override {
    FUZZ_CHECK(magnitude_writable(star.mag10));
    FUZZ_CHECK((star.tag & ~label_bit) < area_names.size());
    const std::int32_t number =
        decode_record(record_type::standard_record, star.record.data()).id - ucac4_star_id(1, 0);
    FUZZ_CHECK(number > last_number_);
    last_number_ = number;
    // A few kilobytes of bzip2 can stand for gigabytes of records: enough
    // of them is enough.
    ++stars;
    return !compressed_ || stars < 100000;
  }
  std::int64_t stars = 0;

 private:
  bool compressed_;
  std::int32_t last_number_ = 0;
};

// Reads the zone file to its end; returns the stars delivered. Only
// compressed data may turn out damaged (reported like a file that cannot
// be opened).
std::int64_t sweep(const std::string& path, const ucac4_decoder& decoder, bool compressed) {
  ucac4_reader reader(decoder);
  zone_stars stars(compressed);
  const read_problem problem = reader.decode(0, path, record_type::standard_record, stars);
  FUZZ_CHECK(compressed || !problem);
  return stars.stars;
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290;
  using namespace star290::fuzz;
  input_reader input(data, size);
  const ucac4_decoder decoder(input.next_double());
  const std::uint8_t choice = input.next_byte();
  const std::string_view zone = input.rest();
  const std::int64_t writable = check_records(zone, decoder);

  const int form = (choice >> 5) & 3;  // 0, 1: plain; 2: gzip; 3: bzip2

  if (form >= 2) {
    const std::string path = write_compressed_zone(zone, form == 2 ? ".gz" : ".bz2");
    try {
      sweep(path, decoder, true);
    } catch (const io_error& error) {
      // Data that decompresses to less than one record.
      FUZZ_CHECK(std::string_view(error.what()) == "Stream read error");
    }
    return 0;
  }

  const memory_file file(zone);
  const std::int64_t records = static_cast<std::int64_t>(zone.size() / ucac4_record_size);
  try {
    FUZZ_CHECK(sweep(file.path(), decoder, false) == writable);
  } catch (const io_error& error) {
    // Only a file shorter than one record fails, on its first read.
    FUZZ_CHECK(records == 0);
    FUZZ_CHECK(std::string_view(error.what()) == "Stream read error");
  }
  return 0;
}
