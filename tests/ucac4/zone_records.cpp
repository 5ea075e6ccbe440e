/*
 * Turns zone_record values into the bytes of a zone file: the fields are laid over a filler
 * pattern, and write_zone_file joins the records and saves them.
 */
#include "zone_records.h"

#include "numbers/little_endian.h"
#include "support/temp_dir.h"
#include "ucac4/zone_record.h"

namespace star290::testing {

zone_record record_of_mag10(std::int32_t mag10) {
  zone_record r;
  r.magm = static_cast<std::int16_t>(mag10 * 100);
  // With the default of 20000 a magm of 23500 would not be the smallest, and the record would
  // count as 200 instead of 235.
  r.maga = 32000;
  r.apasm_v = 32000;
  return r;
}

std::vector<std::uint8_t> encode_zone_record(const zone_record& r) {
  std::vector<std::uint8_t> b(ucac4_record_size);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x81 + 7 * i);
  // APASS B, g, r, i around V: magnitude 0.5, brighter than anything tested.
  for (std::size_t band : {0u, 2u, 3u, 4u}) store_int16_le(&b[ucac4_layout::apasm + 2 * band], 500);
  encode_ucac4_fields({r.ra, r.spd, r.magm, r.maga, r.pmrac, r.pmdc, r.apasm_v, r.icf}, b.data());
  return b;
}

void write_zone_file(const std::filesystem::path& path, const std::vector<zone_record>& records,
                     std::size_t trailing) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * 78 + trailing);
  for (const zone_record& r : records) {
    const auto b = encode_zone_record(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  bytes.insert(bytes.end(), trailing, std::uint8_t{0x5A});
  write_bytes(path, bytes);
}

}  // namespace star290::testing
