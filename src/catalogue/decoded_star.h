// One writable star of an input file as a catalogue's decoder hands it to the
// run: its magnitude, its area, whether it carries the label another
// catalogue's stars are marked with, and the record to append.
#pragma once

#include <cstdint>

#include "stardb/area_format.h"

namespace star290 {

// Set in a tag for a star that carries the label (UCAC4's Tycho-2 label).
inline constexpr std::uint16_t label_bit = 0x8000;

struct decoded_star {
  std::int32_t mag10 = 0;
  std::uint16_t tag = 0;  // area index, and label_bit for the label
  star_record record;
};

}  // namespace star290
