// Filing the stars of an input read afresh: which pass each star belongs to,
// gathering the later passes' stars, and spilling them to the blocks.
//
// A star of the pass at hand is written at once; one that later passes'
// windows hold is gathered under each of them. Neighbouring windows may
// share a bound, so a star can belong to two passes, or to none. Memory stays
// bounded whatever an input's size: once gather_limit stars are gathered
// they go to the blocks, a slice for every pass, and the input's kept copy
// notes where each slice lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "numbers/magnitude_window.h"
#include "run/block_store.h"
#include "run/kept_inputs.h"
#include "run/star_delivery.h"
#include "stardb/area_writer.h"

namespace star290 {

// Appends a star of the pass at hand through the writer, unless `to` leaves
// it out, and counts it.
inline void deliver(area_writer& writer, star_delivery& to, std::uint16_t tag,
                    const std::uint8_t* record) {
  if (!to.admits(tag)) return;
  writer.append(static_cast<std::uint16_t>(tag & ~label_bit), record);
  to.count();
}

class star_filing final : public star_sink {
 public:
  // plan: the windows of the run's passes, in order.
  star_filing(const std::vector<magnitude_window>& plan, std::size_t gather_limit,
              block_store& store, area_writer& writer);
  star_filing(const star_filing&) = delete;
  star_filing& operator=(const star_filing&) = delete;

  // Begins an input read afresh in pass `pass` (0-based), its stars of that
  // pass delivered through `to`. What an input abandoned part way (a
  // damaged one) gathered is dropped.
  void begin(int pass, star_delivery& to);
  // Files one star, in file order; always takes more.
  bool take(const decoded_star& star) override;
  // Files the stars of a whole input decoded ahead.
  void take_all(const std::vector<decoded_star>& stars);
  // Puts what is gathered into the blocks and hands over where the input's
  // stars lie; its identity is the caller's to set.
  std::unique_ptr<kept_input> finish();

  // Stars kept for the later passes so far.
  std::int64_t kept_records() const { return kept_records_; }

 private:
  void file(const decoded_star& star);
  void spill();

  std::vector<std::int64_t> low_;  // window bounds of every pass
  std::vector<std::int64_t> high_;
  std::size_t gather_limit_;
  block_store& store_;
  area_writer& writer_;
  int pass_ = 0;
  star_delivery* to_ = nullptr;
  std::unique_ptr<kept_input> kept_;
  std::size_t gathered_count_ = 0;
  // Stars of later passes waiting for the blocks, by pass.
  std::vector<std::vector<cached_star>> gathered_;
  std::int64_t kept_records_ = 0;
};

}  // namespace star290
