// How much of a run's time is behind it, for progress displays: the share
// grows with the time the work takes, as this machine does it on these
// files, not with the files counted.
//
// The meter watches the clock while the run goes. It learns how fast each
// catalogue's inputs are read (their bytes on disk; compressed files count
// as stored) from the latest half of what it has read of that catalogue, so
// the slow start of a run (the first files, before reading ahead pays) soon
// stops counting; a catalogue not read yet is foreseen from another's pace,
// in the ratio of their costs per byte (catalogue.h) and of the inputs each
// has decoded side by side (a few whole Tycho-2 files fit the memory that
// decoding may take, every core's UCAC4 zone does). The later passes read
// the cache back: files visited, of which the cache tells those that deliver
// stars, the records it keeps of each catalogue, and the runs the writer
// will be handed them in (an input's stars of a pass grouped by area: a
// catalogue whose every file holds stars of the whole sky makes many times
// the runs of one whose files each hold a band of it). Their costs (a visit
// without stars, a visit with stars, a record of each catalogue: one
// catalogue's records may cost many times another's; a run) are foreseen
// from what they take on a typical machine, then fitted through the later
// passes as each ends, the latest counting most. When every pass reads every file
// again, each pass is the first again. The share is the time behind over the
// time behind and ahead, held where an estimate that grows would move it
// back; the time left is the estimate.
//
// The window and the terminal see only its readings, as work_done events
// (run_events.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "run/run_events.h"

namespace star290 {

// The meter's clock: seconds on the system's steady clock.
double steady_seconds();

class work_meter {
 public:
  // Seconds on a steady clock.
  using clock = std::function<double()>;

  // What the meter knows of a catalogue ahead: the sizes on disk of its
  // selected input files (0 when it is not selected) and how many they are;
  // from its description what a byte of it costs beside the others' and the
  // bytes of one of its records; and how many of its inputs are decoded side
  // by side.
  struct catalogue_work {
    std::int64_t bytes = 0;
    int files = 0;
    double cost_per_byte = 1.0;
    double record_bytes = 0.0;
    int side_by_side = 1;
  };

  // What the pass cache keeps for the later passes: records, visits of a
  // kept input that deliver stars (an input with stars in a pass), and the
  // runs the records will be handed to the writer in.
  struct kept_work {
    std::int64_t records = 0;
    std::int64_t visits_with_stars = 0;
    std::int64_t runs = 0;
  };

  // The run's catalogues, in the order file_read names them, and the count
  // of the selected input files; cached: whether the later passes read the
  // pass cache, whose records `writers` threads write to the area files;
  // `begun`: when the run began, on the clock `now`, which is steady_seconds
  // unless a test hands in its own.
  work_meter(int passes, const std::vector<catalogue_work>& catalogues, int files_per_pass,
             bool cached, int writers, double begun, clock now = {});

  // An input file of catalogue `catalogue` read from disk (every file of the
  // first pass, and of every pass when rereading): its bytes on disk, and
  // what the pass cache now keeps for the later passes (nothing when
  // rereading).
  void file_read(std::size_t catalogue, std::int64_t bytes, kept_work kept);
  // An input file of catalogue `catalogue` in a later pass, whose stars
  // (none, or `records` in `runs`) came from the pass cache.
  void file_from_cache(std::size_t catalogue, std::int64_t records, std::int64_t runs);
  // A pass has ended.
  void pass_done();

  // The share of the run's time behind it (0 to 1, never less than before,
  // and 1 only once the last pass has ended) and the time it has left.
  work_done reading();

 private:
  // What the meter knows of one catalogue's inputs.
  struct catalogue_pace {
    double cost_per_byte = 1.0;  // beside the other catalogues', as decoded side by side
    double record_bytes = 0.0;
    double total_bytes = 0.0;  // of every selected input, one pass
    double read_bytes = 0.0;   // in the pass that reads from disk now
    int files = 0;
    int files_read = 0;             // in the pass that reads from disk now
    kept_work kept;                 // kept for the later passes from it
    std::int64_t records_read = 0;  // read back from the cache
    // Seconds and bytes of its files, summed as they were read (the run's
    // first file left out): where its latest half begins, and its end.
    struct mark {
      double seconds = 0.0, bytes = 0.0;
    };
    std::vector<mark> marks{mark{}};
  };

  // Seconds a byte of catalogue `which` takes to read, as measured over its
  // latest half; negative before it has shown its pace.
  double measured(std::size_t which) const;
  // Seconds a byte of `which` takes to read, as learnt; negative while no
  // catalogue has shown its pace.
  double pace_of(std::size_t which) const;
  // The same, or before any is learnt the run's pace so far, `elapsed`
  // seconds for the bytes read.
  double pace_now(std::size_t which, double elapsed) const;
  // The bytes read from disk of every catalogue in the pass that reads now.
  double bytes_read() const;
  // Seconds the rest of the pass now reading takes, and a whole such pass.
  double read_left(double elapsed) const;
  double whole_pass(double elapsed) const;
  // Seconds the later passes take for this much of their work, as foreseen.
  double foreseen_later(double records, double files, double visits_with_stars, double runs) const;
  // The costs of the later passes' work, in the order of pass_work_:
  // foreseen, then fitted through the later passes as they end.
  std::vector<double> later_costs() const;
  // Seconds the rest of the later passes take, at those costs.
  double later_left() const;
  // The records of catalogue `which` the later passes will read from the
  // cache, as foreseen.
  double later_records(std::size_t which) const;
  // Of every catalogue: the records, the runs they come in and the visits
  // that deliver stars, as foreseen.
  double later_records() const;
  double later_runs() const;
  double later_visits_with_stars() const;
  double seconds_left_now(double elapsed) const;

  clock now_;
  double start_ = 0.0;
  int passes_;
  std::vector<catalogue_pace> catalogues_;
  int files_per_pass_;
  bool cached_;
  double record_seconds_;  // a later pass's record as foreseen, with the run's writers
  double run_seconds_;     // and a run of records
  int passes_done_ = 0;
  double last_read_ = -1.0;  // when the latest file was read; -1 before the first
  kept_work kept_;           // as the cache held it at the latest file read
  std::int64_t files_from_cache_ = 0;
  std::int64_t visits_with_stars_ = 0;  // of those files
  std::int64_t runs_read_ = 0;          // their runs
  // The work of the later pass under way: visits without stars, visits with
  // stars, the records of each catalogue, then the runs; and when the pass
  // began.
  std::vector<double> pass_work_;
  double pass_begun_ = 0.0;
  // Each later pass that has ended as a point (its work, its seconds), summed
  // for a least-squares fit of the costs, the latest passes counting most:
  // the normal equations, row by row, and their right side.
  std::vector<double> fit_rows_;
  std::vector<double> fit_right_;
  double shown_ = 0.0;
};

}  // namespace star290
