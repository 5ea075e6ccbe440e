// How much of a run's time is behind it, for progress displays: the share
// grows with the time the work takes, as this machine does it on these
// files, not with the files counted.
//
// The meter watches the clock while the run goes. In the first pass it
// learns how fast the inputs are read (their bytes on disk; compressed files
// count as stored) and foresees the later passes, which read the cache back
// (records and files visited), from what they take on a typical machine;
// once they run it learns their own pace. When
// every pass reads every file again, each pass is the first again. The
// share is the time behind over the time behind and ahead, held where an
// estimate that grows would move it back; the time left is the estimate.
//
// The window and the terminal see only its readings, as work_done events
// (run_events.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "run/run_events.h"

namespace star290 {

// The meter's clock: seconds on the system's steady clock.
double steady_seconds();

class work_meter {
 public:
  // Seconds on a steady clock.
  using clock = std::function<double()>;

  // The selected input files' sizes on disk by catalogue, and their count;
  // cached: whether the later passes read the pass cache; `begun`: when the
  // run began, on the clock `now`, which is steady_seconds unless a test
  // hands in its own.
  work_meter(int passes, std::int64_t tycho2_bytes, std::int64_t ucac4_bytes, int files_per_pass,
             bool cached, double begun, clock now = {});

  // An input file read from disk (every file of the first pass, and of every
  // pass when rereading): its bytes on disk, and the records the pass cache
  // now keeps for the later passes (0 when rereading).
  void file_read(std::int64_t bytes, bool tycho2, std::int64_t kept_records);
  // An input file of a later pass whose stars came from the pass cache.
  void file_from_cache(std::int64_t records);
  // A pass has ended.
  void pass_done();

  // The share of the run's time behind it (0 to 1, never less than before,
  // and 1 only once the last pass has ended) and the time it has left.
  work_done reading();

 private:
  // Seconds the later passes take for this much of their work, as foreseen.
  double foreseen_later(double records, double files) const;
  // Seconds for one unit of the inputs' byte weights, `done` of them read.
  double read_pace(double elapsed, double done) const;
  double seconds_left_now(double elapsed) const;

  clock now_;
  double start_ = 0.0;
  int passes_;
  double first_pass_cost_;  // of all the selected input files, in byte weights
  int files_per_pass_;
  bool cached_;
  int passes_done_ = 0;
  double read_cost_ =
      0.0;  // of the bytes read in the current pass when rereading, else in the first
  double first_pass_end_ = 0.0;   // seconds since the start
  double done_cost_ = 0.0;        // of every file read from disk so far
  double first_file_end_ = -1.0;  // seconds since the start; -1 before
  double first_file_cost_ = 0.0;
  std::int64_t kept_records_ = 0;  // for the later passes, as the cache holds them
  std::int64_t records_read_ = 0;  // read back from the cache
  std::int64_t files_from_cache_ = 0;
  double shown_ = 0.0;
};

}  // namespace star290
