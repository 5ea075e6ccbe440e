// The 78-byte little-endian record of a UCAC4 zone file: where its fields
// lie, and the fields the conversion uses decoded from it and encoded into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numbers/little_endian.h"

namespace star290 {

inline constexpr std::size_t ucac4_record_size = 78;

// Byte offsets of the fields within a record.
namespace ucac4_layout {
inline constexpr std::size_t ra = 0;       // int32, mas
inline constexpr std::size_t spd = 4;      // int32, south pole distance, mas
inline constexpr std::size_t magm = 8;     // int16, model magnitude, mmag
inline constexpr std::size_t maga = 10;    // int16, aperture magnitude, mmag
inline constexpr std::size_t sigmag = 12;  // uint8, magnitude error, 0.01 mag
inline constexpr std::size_t pmrac = 24;   // int16, 0.1 mas/yr, times cos(dec)
inline constexpr std::size_t pmdc = 26;    // int16, 0.1 mas/yr
inline constexpr std::size_t apasm = 46;   // 5 x int16, APASS B, V, g, r, i, mmag
inline constexpr std::size_t apasm_v = apasm + 2;
inline constexpr std::size_t icf = 62;  // int32, catalogue flags; 1e8 digit: Tycho-2
}  // namespace ucac4_layout

// The fields of one record that the conversion uses.
struct ucac4_fields {
  std::int32_t ra = 0;       // mas, J2000.0
  std::int32_t spd = 0;      // south pole distance, mas
  std::int16_t magm = 0;     // mmag
  std::int16_t maga = 0;     // mmag
  std::int16_t pmrac = 0;    // 0.1 mas/yr, times cos(dec)
  std::int16_t pmdc = 0;     // 0.1 mas/yr
  std::int16_t apasm_v = 0;  // mmag
  std::int32_t icf = 0;
};

// Inline: it runs for every record of every zone.
inline ucac4_fields decode_ucac4_fields(const std::uint8_t* record) {
  ucac4_fields f;
  f.ra = load_int32_le(record + ucac4_layout::ra);
  f.spd = load_int32_le(record + ucac4_layout::spd);
  f.magm = load_int16_le(record + ucac4_layout::magm);
  f.maga = load_int16_le(record + ucac4_layout::maga);
  f.pmrac = load_int16_le(record + ucac4_layout::pmrac);
  f.pmdc = load_int16_le(record + ucac4_layout::pmdc);
  f.apasm_v = load_int16_le(record + ucac4_layout::apasm_v);
  f.icf = load_int32_le(record + ucac4_layout::icf);
  return f;
}

// Writes these fields into a record of ucac4_record_size bytes; the other
// bytes stay as they are.
void encode_ucac4_fields(const ucac4_fields& fields, std::uint8_t* record);

}  // namespace star290
