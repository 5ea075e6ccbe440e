// Little-endian coding of the binary formats: UCAC4 records, area records
// and the pass cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace star290 {

// The `bytes` (at most 8) bytes at p as an unsigned number, lowest byte first.
inline std::uint64_t load_le(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// Stores the low `bytes` bytes of value at p, lowest byte first.
inline void store_le(std::uint8_t* p, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::int16_t load_int16_le(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(load_le(p, 2)));
}

inline std::int32_t load_int32_le(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(load_le(p, 4)));
}

inline void store_int16_le(std::uint8_t* p, std::int16_t value) {
  store_le(p, static_cast<std::uint16_t>(value), 2);
}

inline void store_int32_le(std::uint8_t* p, std::int32_t value) {
  store_le(p, static_cast<std::uint32_t>(value), 4);
}

}  // namespace star290
