// Preparing inputs ahead of the run, on background threads.
//
// While the run appends the stars of one input, workers prepare the inputs
// that come after it in the sweep order, on as many threads as the machine
// has cores: an input read afresh is decoded and filed (star_filing.h), its
// stars of the pass grouped by area and its later passes' slices encoded;
// an input kept by the pass cache has its slices of the pass read back and
// grouped. The run's thread then only appends what is prepared, in order.
// The run takes an input read afresh only when its folder text still names
// the same path and the file is unchanged since it was decoded, and kept
// stars only when they come from the copy it still keeps; otherwise it does
// the work itself, as it would without workers. The workers never talk to
// the host: the label is decoded, not applied, and every display stays on
// the run's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "io/file_identity.h"
#include "numbers/magnitude_window.h"
#include "run/area_runs.h"
#include "run/block_store.h"
#include "run/catalogue_list.h"
#include "run/star_filing.h"
#include "stardb/area_format.h"

namespace star290 {

// A place in a run's sweep order: a pass (0-based) and an input of it.
struct sweep_place {
  int pass = 0;
  input_id input;
  auto operator<=>(const sweep_place&) const = default;
};

// An input made ready for one pass.
struct prepared_input {
  // Read afresh: its stars of the pass and the slices of the later passes.
  // Kept: its stars of the pass.
  filed_stars filed;
  file_identity id;               // read afresh: the file as it was decoded
  read_shortfall shortfall;       // read afresh: what the reader left out of it
  std::int64_t records_read = 0;  // kept: the stars read back from the cache
};

// Reads the kept slices at `places` (records of `type`) back from `store`
// and groups their stars into `out`; returns the stars read. `stars`,
// `labels` and `buffer` are scratch space the caller may keep.
std::int64_t read_kept_stars(const block_store& store, record_type type,
                             const std::vector<slice_place>& places, area_runs& out,
                             std::vector<cached_star>& stars, std::vector<std::uint8_t>& labels,
                             std::vector<std::uint8_t>& buffer);

class read_ahead {
 public:
  // Prepares inputs of `catalogues` for the passes of `plan`, records of
  // `type` carried to `epoch`, with `workers` threads; kept slices are read
  // from `store`. A file read afresh gathers at most gather_limit stars
  // before it spills (star_filing.h), and one with more than star_limit
  // stars is left to the run (memory stays bounded).
  read_ahead(const std::vector<magnitude_window>& plan, std::span<const run_catalogue> catalogues,
             double epoch, record_type type, std::size_t gather_limit, std::size_t star_limit,
             const block_store& store, int workers);
  ~read_ahead();  // abandons what is not done and joins the workers
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Asks for the input at `place` to be read afresh from `path`.
  void want_read(sweep_place place, const std::string& path);
  // Asks for the kept stars of the input at `place`: the slices at `places`
  // of the kept copy numbered `kept_serial`.
  void want_kept(sweep_place place, std::uint64_t kept_serial, std::vector<slice_place> places);
  // Wakes workers for what has been asked for since: asking for many places
  // at once costs one signal.
  void start();
  // Drops what was asked for after `place`: the run has changed course.
  void drop_after(sweep_place place);
  // The work asked for and not taken yet, in bytes: a kept input's slices,
  // or read_work for an input read afresh.
  std::int64_t waiting() const;
  static constexpr std::int64_t read_work = std::int64_t{1} << 20;

  // Hands back an input once it is appended, for its memory to be used
  // again.
  void give_back(std::unique_ptr<prepared_input> input);

  // The input prepared for `place`, waiting while it is being prepared; null
  // when the run must do it itself: it was not asked for, not begun yet, met
  // a fault, or (read afresh) `path` names another file or the file changed
  // since; (kept) it came from another copy than `kept_serial`. Everything
  // asked for before `place` is dropped. A failure other than a file's own
  // (out of memory, ...) is thrown here, on the run's thread, when the run
  // comes to that input.
  std::unique_ptr<prepared_input> take(sweep_place place, const std::string& path,
                                       std::uint64_t kept_serial);

 private:
  struct job {
    std::uint64_t number = 0;  // tells a job from one asked for again at its place
    bool kept = false;
    std::string path;                 // read afresh
    std::uint64_t kept_serial = 0;    // kept
    std::vector<slice_place> places;  // kept
    std::int64_t work = 0;            // the work it counts for (waiting())
  };
  struct outcome {
    job asked;
    bool running = false;
    bool done = false;
    std::unique_ptr<prepared_input> input;  // null: a fault, or too many stars
    std::exception_ptr failure;             // what went wrong other than a file fault
  };
  // What a worker prepares with, kept from one input to the next.
  struct workshop;

  void add(sweep_place place, job asked);
  void drop_before(sweep_place place);
  void work();
  std::unique_ptr<prepared_input> prepare(workshop& shop, sweep_place place, const job& j);
  std::unique_ptr<prepared_input> fresh_input();
  // Takes the job at the front of the queue for a worker, and wakes another
  // when enough is left for it.
  void claim(std::vector<std::pair<sweep_place, job>>& batch);
  void wake_for_queued();
  std::unique_ptr<prepared_input> prepare_read(workshop& shop, sweep_place place, const job& j);
  // Waits until `bytes` more fit the memory that decoding may hold, or
  // nothing else is being decoded; false when the workers are stopping.
  bool hold(std::int64_t bytes);
  void let_go(std::int64_t bytes);

  std::vector<magnitude_window> plan_;
  std::span<const run_catalogue> catalogues_;
  double epoch_;
  record_type type_;
  std::size_t gather_limit_;
  std::size_t star_limit_;
  const block_store& store_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;  // a job has been queued, or the workers stop
  std::condition_variable done_;    // a job is done (the run's thread waits)
  std::condition_variable freed_;   // decoding memory has been let go
  std::deque<sweep_place> queue_;
  std::map<sweep_place, outcome> outcomes_;  // asked for: queued, running or done
  std::uint64_t jobs_ = 0;
  std::int64_t waiting_ = 0;    // the work asked for and not taken
  std::int64_t unclaimed_ = 0;  // the work queued and not claimed by a worker
  std::size_t idle_ = 0;        // workers waiting for work
  std::size_t waking_ = 0;      // of them, those woken and not yet running
  std::vector<std::unique_ptr<prepared_input>> spare_;  // inputs given back
  std::int64_t held_ = 0;  // bytes the inputs being decoded hold, as foreseen
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace star290
