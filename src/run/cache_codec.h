// The pass cache's compact form of a slice: the stars one input file keeps
// for one later pass, in the order they came.
//
// A slice holds its star count, then for each field of a star (the label,
// the area, the identifier, right ascension, declination and the magnitude
// byte) the smallest value in the slice and the bits its differences from
// that value need, then every star in that many bits a field. Stars of one
// input file and one magnitude window lie close together: a UCAC4 zone's
// stars in a strip of declination and a few areas, their identifiers among
// the zone's, the magnitude often a single value. A standard record of 11
// bytes then takes about 8, a short one of 7 about 6.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/decoded_star.h"
#include "stardb/area_format.h"

namespace star290 {

// A star as it waits to be encoded: the tag (area index and label_bit) and
// the record.
struct cached_star {
  std::uint16_t tag = 0;
  std::array<std::uint8_t, 11> record{};
  bool operator==(const cached_star&) const = default;
};

// Appends the encoded slice of `stars` (records of `type`) to `out`.
void encode_slice(record_type type, std::span<const cached_star> stars,
                  std::vector<std::uint8_t>& out);

namespace cache_coding {

inline constexpr int field_count = 6;  // label, area, identifier, ra, dec, magnitude

inline void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

inline std::uint64_t get_varint(const std::uint8_t*& p) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *p++;
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
  }
}

inline std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

inline std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

}  // namespace cache_coding

// Calls each(tag, record) for every star of the encoded slice at `data`, in
// the order they were encoded; returns the number of stars.
template <class Each>
std::int64_t decode_slice(record_type type, const std::uint8_t* data, Each&& each) {
  using namespace cache_coding;
  const std::uint8_t* p = data;
  const auto count = static_cast<std::int64_t>(get_varint(p));
  std::array<std::int64_t, field_count> low{};
  std::array<int, field_count> bits{};
  for (int f = 0; f < field_count; ++f) {
    low[static_cast<std::size_t>(f)] = unzigzag(get_varint(p));
    bits[static_cast<std::size_t>(f)] = *p++;
  }
  const bool standard = type == record_type::standard_record;
  const std::size_t position_at = standard ? 4 : 0;
  std::uint64_t held = 0;  // bits read ahead, lowest first
  int held_bits = 0;
  const auto next = [&](std::size_t f) {
    const int width = bits[f];
    while (held_bits < width) {
      held |= static_cast<std::uint64_t>(*p++) << held_bits;
      held_bits += 8;
    }
    const std::uint64_t value = held & ((std::uint64_t{1} << width) - 1);
    held >>= width;
    held_bits -= width;
    return low[f] + static_cast<std::int64_t>(value);
  };
  std::array<std::uint8_t, 11> record{};
  std::uint8_t* r = record.data();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t label = next(0);
    const auto tag = static_cast<std::uint16_t>(next(1) | (label != 0 ? label_bit : 0));
    const std::int64_t id = next(2);
    const std::int64_t ra = next(3);
    const std::int64_t dec = next(4);
    if (standard) {
      r[0] = static_cast<std::uint8_t>(id);
      r[1] = static_cast<std::uint8_t>(id >> 8);
      r[2] = static_cast<std::uint8_t>(id >> 16);
      r[3] = static_cast<std::uint8_t>(id >> 24);
    }
    r[position_at + 0] = static_cast<std::uint8_t>(ra);
    r[position_at + 1] = static_cast<std::uint8_t>(ra >> 8);
    r[position_at + 2] = static_cast<std::uint8_t>(ra >> 16);
    r[position_at + 3] = static_cast<std::uint8_t>(dec);
    r[position_at + 4] = static_cast<std::uint8_t>(dec >> 8);
    r[position_at + 5] = static_cast<std::uint8_t>(dec >> 16);
    r[position_at + 6] = static_cast<std::uint8_t>(next(5));
    each(tag, static_cast<const std::uint8_t*>(r));
  }
  return count;
}

}  // namespace star290
