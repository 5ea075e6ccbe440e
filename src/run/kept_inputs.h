// The pass cache's index: which inputs it keeps, and where their stars lie.
//
// An input is kept once it has been read through in a pass, with the file's
// identity at that moment. Asked for again, it counts as kept only while
// its folder text still names the same file and the file is unchanged
// (path, size, modification time, identity); otherwise it is forgotten and
// read afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "run/block_store.h"
#include "run/catalogue_list.h"

namespace star290 {

// Where the stars of a kept input lie, for every pass after the one that
// read it.
struct kept_input {
  file_identity id;
  std::uint64_t serial = 0;                        // tells this copy from one kept before or after
  int first_pass = 0;                              // the first pass kept
  std::vector<std::vector<cache_segment>> slices;  // passes first_pass.. in order
};

class kept_inputs {
 public:
  // The kept copy of `input` when the file at `path` is the one kept; null
  // (and the copy forgotten) when it is not.
  const kept_input* find(input_id input, const std::string& path);
  // The kept copy of `input`, its file unchecked; null when there is none.
  const kept_input* held(input_id input) const;
  void keep(input_id input, std::unique_ptr<kept_input> kept);

 private:
  std::unique_ptr<kept_input>& place(input_id input);

  std::vector<std::vector<std::unique_ptr<kept_input>>> kept_;  // by catalogue, by input
  file_identity now_;  // an input as it is now, kept to reuse its path's storage
};

}  // namespace star290
