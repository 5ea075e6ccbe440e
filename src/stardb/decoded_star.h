// One writable star of an input file as the readers decode it for the run:
// its magnitude, its area and the record to append.
#pragma once

#include <cstdint>

#include "stardb/area_format.h"

namespace star290 {

inline constexpr std::uint16_t label_bit = 0x8000;

// One writable star of an input file, in file order.
struct decoded_star {
  std::int32_t mag10 = 0;
  std::uint16_t tag = 0;  // area index, and label_bit for the Tycho-2 label
  star_record record;
};

}  // namespace star290
