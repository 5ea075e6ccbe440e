// Where the stars of the pass at hand that one input gives are counted, and
// whether one carrying the label is left out.
#pragma once

#include <cstdint>
#include <functional>

#include "catalogue/decoded_star.h"

namespace star290 {

struct star_delivery {
  std::int32_t& stars_done;
  std::int32_t* uc4_stars = nullptr;  // counted there too; null: not
  // Asked for every star that carries the label and would be written: true
  // leaves it out (the catalogue's merge rule). Null: labels play no part.
  const std::function<bool()>* labelled_left_out = nullptr;

  // Whether the star of `tag` is written. The label is looked at as each
  // star is written, so a change of the check box acts on every record after
  // it, whether the star was read just now or kept from an earlier pass.
  bool admits(std::uint16_t tag) const {
    return (tag & label_bit) == 0 || labelled_left_out == nullptr || !(*labelled_left_out)();
  }
  // A star has been written, or `stars` have.
  void count(std::int32_t stars = 1) {
    stars_done += stars;
    if (uc4_stars != nullptr) *uc4_stars += stars;
  }
};

}  // namespace star290
