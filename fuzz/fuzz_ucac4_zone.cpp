// UCAC4 input of arbitrary bytes: every 78-byte record decoded at an
// arbitrary epoch, and the bytes read as a whole zone file and swept by the
// zone reader to its end: as a plain file (in memory), or as the gzip or
// bzip2 form of a zone file that is missing.
//
// Input: 8 bytes epoch (any double), 1 byte of choices, then the zone file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Every record as the converter would write it.
void check_records(std::string_view zone, const ucac4_decoder& decoder) {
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
  }
}

// Reads the zone file to its end; returns the stars delivered. Only
// compressed data may turn out damaged (reported like a file that cannot
// be opened).
std::int64_t sweep(const std::string& path, const ucac4_decoder& decoder,
                   const magnitude_window& window, bool tycho2, bool compressed) {
  ucac4_reader reader(decoder);
  const std::function<bool()> tycho2_selected = [tycho2] { return tycho2; };
  double ra = 0.0, dec = 0.0;
  std::int32_t mag10 = 0, number = 0, last_number = 0;
  std::int64_t stars = 0;
  for (;;) {
    read_ucac4_star(reader, path, ra, dec, mag10, number, window, tycho2_selected);
    if (reader.ucac4_state == 0) break;
    // A few kilobytes of bzip2 can stand for gigabytes of records: enough
    // of them is enough.
    if (compressed && stars == 100000) return stars;
    FUZZ_CHECK(window.contains(mag10));
    FUZZ_CHECK(number > last_number);
    last_number = number;
    ++stars;
  }
  FUZZ_CHECK(!reader.stream.is_open());
  FUZZ_CHECK(compressed || !reader.problem);
  return stars;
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
  check_records(zone, decoder);

  const magnitude_window all{-40.0, 80.0};
  const magnitude_window narrow{static_cast<double>(choice % 32) - 5.0, 0.1};
  const bool tycho2 = (choice & 0x80) != 0;
  const int form = (choice >> 5) & 3;  // 0, 1: plain; 2: gzip; 3: bzip2

  if (form >= 2) {
    const std::string path = write_compressed_zone(zone, form == 2 ? ".gz" : ".bz2");
    try {
      sweep(path, decoder, all, false, true);
    } catch (const io_error& error) {
      // Data that decompresses to less than one record.
      FUZZ_CHECK(std::string_view(error.what()) == "Stream read error");
    }
    return 0;
  }

  const memory_file file(zone);
  const std::int64_t records = static_cast<std::int64_t>(zone.size() / ucac4_record_size);
  try {
    const std::int64_t delivered = sweep(file.path(), decoder, all, false, false);
    FUZZ_CHECK(delivered == records);
    FUZZ_CHECK(sweep(file.path(), decoder, narrow, tycho2, false) <= records);
  } catch (const io_error& error) {
    // Only a file shorter than one record fails, on its first read.
    FUZZ_CHECK(records == 0);
    FUZZ_CHECK(std::string_view(error.what()) == "Stream read error");
  }
  return 0;
}
