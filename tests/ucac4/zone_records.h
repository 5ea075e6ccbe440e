// Building UCAC4 zone files for the tests, field by field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace star290::testing {

// The fields the reader uses; every other byte of a record gets filler.
struct zone_record {
  std::int32_t ra = 0;           // mas
  std::int32_t spd = 324000000;  // mas; the equator by default
  std::int16_t magm = 12000;     // mmag
  std::int16_t maga = 20000;
  std::int16_t pmrac = 0;  // 0.1 mas/yr
  std::int16_t pmdc = 0;
  std::int16_t apasm_v = 20000;
  std::int32_t icf = 0;
};

// A record whose smallest magnitude is mag10 / 10 (magm = mag10 * 100).
zone_record record_of_mag10(std::int32_t mag10);

// The 78 bytes of a record, little-endian. The other bytes, the four
// neighbouring APASS magnitudes included, hold values that would give a
// wrong position or a brighter magnitude if the reader took them instead.
std::vector<std::uint8_t> encode_zone_record(const zone_record& r);

// Writes the records one after another, then `trailing` extra bytes.
void write_zone_file(const std::filesystem::path& path, const std::vector<zone_record>& records,
                     std::size_t trailing = 0);

}  // namespace star290::testing
