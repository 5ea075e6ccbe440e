#include "zone_records.h"

#include "support/temp_dir.h"

namespace star290::testing {

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace

zone_record record_of_mag10(std::int32_t mag10) {
  zone_record r;
  r.magm = static_cast<std::int16_t>(mag10 * 100);
  r.maga = 32000;
  r.apasm_v = 32000;
  return r;
}

std::vector<std::uint8_t> encode_zone_record(const zone_record& r) {
  std::vector<std::uint8_t> b(78);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x81 + 7 * i);
  // APASS B, g, r, i around V: magnitude 0.5, brighter than anything tested.
  for (std::size_t at : {46u, 50u, 52u, 54u}) put16(b, at, 500);
  put32(b, 0, r.ra);
  put32(b, 4, r.spd);
  put16(b, 8, r.magm);
  put16(b, 10, r.maga);
  put16(b, 24, r.pmrac);
  put16(b, 26, r.pmdc);
  put16(b, 48, r.apasm_v);
  put32(b, 62, r.icf);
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
