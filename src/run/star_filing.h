// Filing the stars of an input read afresh: which pass each star belongs to,
// the stars of the pass at hand grouped by area (area_runs.h), and the later
// passes' stars encoded as the slices the pass cache keeps (cache_codec.h).
//
// A star belongs to every pass whose window holds it: neighbouring windows
// may share a bound, so a star can belong to two passes, or to none. Memory
// stays bounded whatever an input's size: once gather_limit stars wait, they
// are spilled (grouped, and encoded as a slice for every later pass), and the
// owner may take what is filed so far before more comes. Filing touches
// nothing but its own memory, so it runs on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "catalogue/catalogue.h"
#include "numbers/magnitude_window.h"
#include "run/area_runs.h"
#include "run/cache_codec.h"
#include "run/spare_buffers.h"
#include "stardb/area_format.h"

namespace star290 {

// What an input has given so far: its stars of the pass at hand, and the
// encoded slices of the later passes, in the order they were spilled.
struct filed_stars {
  struct slice {
    std::size_t pass = 0;    // 0-based
    std::size_t at = 0;      // in bytes
    std::size_t size = 0;    // bytes
    std::int64_t stars = 0;  // stars it holds
  };
  area_runs now;
  std::vector<slice> later;
  std::vector<std::uint8_t> bytes;  // the later slices, back to back
  // The runs the later slices add to those of the input's spills before
  // (area_runs.h): once a later pass groups the input's stars by area, each
  // area's stars cut where the label comes or goes.
  std::int64_t later_runs = 0;

  void clear() {
    now.clear();
    later.clear();
    bytes.clear();
    later_runs = 0;
  }
};

class star_filing final : public star_sink {
 public:
  // plan: the windows of the run's passes, in order.
  star_filing(const std::vector<magnitude_window>& plan, record_type type,
              std::size_t gather_limit);
  star_filing(const star_filing&) = delete;
  star_filing& operator=(const star_filing&) = delete;

  // Begins an input read afresh in pass `pass` (0-based), with nothing filed
  // and nothing waiting.
  void begin(int pass);
  // Files one star, in file order; always takes more.
  bool take(const decoded_star& star) override;
  // Spills what waits: filed() then holds everything the input has given.
  void spill();
  // What is filed since begin() or since the owner last cleared it.
  filed_stars& filed() { return filed_; }
  // The stars of the pass at hand that wait, grouped into filed() alone, and
  // the later passes' dropped: what an input abandoned part way still writes.
  void spill_pass_at_hand();

  // Called after each spill that taking a star made, when set: the owner
  // may take what is filed so far.
  std::function<void()> on_spill;
  // Where the buffers of filed() come from once the owner has taken them
  // away, when set (else they are new).
  spare_buffers* spares = nullptr;

  int pass() const { return pass_; }
  std::size_t passes() const { return high_.size(); }

 private:
  void file(const decoded_star& star);
  void group_now();
  // Counts the run a star of later pass `pass` begins, if it begins one.
  void note_run(std::uint32_t pass, std::uint16_t tag);

  std::vector<std::int64_t> low_;  // window bounds of every pass
  std::vector<std::int64_t> high_;
  record_type type_;
  std::size_t gather_limit_;
  int pass_ = 0;
  std::size_t waiting_ = 0;  // stars gathered since the last spill
  std::vector<cached_star> now_;
  // Stars of later passes waiting to be encoded, with their passes, in the
  // order they came; sorted by pass into by_pass_ when they are.
  std::vector<cached_star> later_;
  std::vector<std::uint32_t> later_pass_;
  std::vector<cached_star> by_pass_;
  // For each later pass and area, the label of its latest star in the input:
  // 0 before any, 1 without the label, 2 with it.
  std::vector<std::uint8_t> last_label_;
  std::vector<std::uint8_t> labels_;  // scratch for grouping
  filed_stars filed_;
};

}  // namespace star290
