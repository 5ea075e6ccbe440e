/*
 * Packs a slice in two passes over its stars: the first finds each field's smallest and largest
 * value, the second appends every star's differences from the smallest. Both take a star apart
 * through fields_of, whose field order decode_slice relies on. Fields run on across byte
 * boundaries; only the slice's end is padded.
 */
#include "run/cache_codec.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace star290 {

namespace {

using fields = std::array<std::int64_t, cache_coding::field_count>;

fields fields_of(record_type type, const cached_star& star) {
  const std::uint8_t* r = star.record.data();
  std::int64_t id = 0;
  if (type == record_type::standard_record) {
    id = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(r[0]) | static_cast<std::uint32_t>(r[1]) << 8 |
        static_cast<std::uint32_t>(r[2]) << 16 | static_cast<std::uint32_t>(r[3]) << 24);
    r += 4;
  }
  const std::int64_t ra = r[0] | r[1] << 8 | r[2] << 16;
  const std::int64_t dec_bits = r[3] | r[4] << 8 | r[5] << 16;
  // Sign-extends the 24-bit declination, so that values on both sides of zero stay close: 0xFFFFFF
  // becomes -1, one below 0.
  const std::int64_t dec = dec_bits >= 0x800000 ? dec_bits - 0x1000000 : dec_bits;
  return {(star.tag & label_bit) != 0 ? 1 : 0, star.tag & ~label_bit, id, ra, dec, r[6]};
}

}  // namespace

void encode_slice(record_type type, std::span<const cached_star> stars,
                  std::vector<std::uint8_t>& out) {
  using namespace cache_coding;
  fields low, high;
  low.fill(std::numeric_limits<std::int64_t>::max());
  high.fill(std::numeric_limits<std::int64_t>::min());
  for (const cached_star& star : stars) {
    const fields v = fields_of(type, star);
    for (std::size_t f = 0; f < v.size(); ++f) {
      low[f] = std::min(low[f], v[f]);
      high[f] = std::max(high[f], v[f]);
    }
  }
  put_varint(out, stars.size());
  // Without this, high minus low would overflow for an empty slice.
  if (stars.empty()) low.fill(0), high.fill(0);
  std::array<int, field_count> bits{};
  for (std::size_t f = 0; f < bits.size(); ++f) {
    // A field with one value throughout takes 0 bits; a spread of 5 takes 3.
    bits[f] = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(high[f] - low[f])));
    put_varint(out, zigzag(low[f]));
    out.push_back(static_cast<std::uint8_t>(bits[f]));
  }
  std::uint64_t held = 0;  // bits not yet written, lowest first
  int held_bits = 0;
  for (const cached_star& star : stars) {
    const fields v = fields_of(type, star);
    for (std::size_t f = 0; f < v.size(); ++f) {
      // At most 7 bits wait here and no field needs over 32, so 64 hold both.
      held |= static_cast<std::uint64_t>(v[f] - low[f]) << held_bits;
      held_bits += bits[f];
      for (; held_bits >= 8; held_bits -= 8, held >>= 8)
        out.push_back(static_cast<std::uint8_t>(held));
    }
  }
  if (held_bits > 0) out.push_back(static_cast<std::uint8_t>(held));
}

}  // namespace star290
