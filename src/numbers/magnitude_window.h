// The magnitude window of one pass: a star belongs to the pass when
//   Round(pass_low * 10) < mag10 <= Round((pass_low + pass_width) * 10),
// the bounds formed in extended precision and rounded with ties to even.
#pragma once

#include <cstdint>

#include "numbers/extended_precision.h"

namespace star290 {

struct magnitude_window {
  double pass_low = 0.0;
  double pass_width = 0.0;

  std::int64_t low_bound() const {
    return nearest_int64(static_cast<long double>(pass_low) * 10.0L);
  }
  std::int64_t high_bound() const {
    return nearest_int64((static_cast<long double>(pass_low) + pass_width) * 10.0L);
  }
  bool contains(std::int32_t mag10) const { return mag10 > low_bound() && mag10 <= high_bound(); }
};

// Whether a star of this mag10 can be written: -2.0 <= mag10 / 10 <= 23.4,
// the quotient in extended precision; for integers that is -20 <= mag10 <=
// 234 (234 / 10 rounds to the very extended value nearest to 23.4).
inline bool magnitude_writable(std::int32_t mag10) { return mag10 >= -20 && mag10 <= 234; }

}  // namespace star290
