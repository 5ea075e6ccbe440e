// A sink that keeps the stars a catalogue's decoder hands over, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "catalogue/catalogue.h"

namespace star290::testing {

struct handed_stars final : star_sink {
  handed_stars() = default;
  // Wants the stars of the window alone.
  explicit handed_stars(const magnitude_window& window) : star_sink(window) {}

  std::vector<decoded_star> stars;
  // After this many stars the decoder is told that no more are wanted.
  std::size_t wanted = std::numeric_limits<std::size_t>::max();

  bool take(const decoded_star& star) override {
    stars.push_back(star);
    return stars.size() < wanted;
  }
};

// The identifier at the start of a standard record.
inline std::int32_t record_id(const decoded_star& star) {
  const auto& b = star.record.bytes;
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace star290::testing
