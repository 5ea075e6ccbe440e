// Preparing inputs ahead of the run, on background threads.
//
// While the run appends the stars of one input, workers prepare the inputs
// that come after it in the sweep order, on as many threads as the machine
// has cores: an input read afresh is decoded and filed (star_filing.h), its
// stars of the pass grouped by area and its later passes' slices encoded;
// a stretch of inputs kept by the pass cache has their slices of the pass
// read back and grouped, input by input, in one piece of work. The run's
// thread then only appends what is prepared, in order. The run takes an
// input read afresh only when its folder text still names the same path and
// the file is unchanged since it was decoded, and kept stars only when they
// come from the copy it still keeps; otherwise it does the work itself, as it
// would without workers. The workers never talk to the host: the label is
// decoded, not applied, and every display stays on the run's thread.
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
#include "run/spare_buffers.h"
#include "run/star_filing.h"
#include "stardb/area_format.h"

namespace star290 {

// A place in a run's sweep order: a pass (0-based) and an input of it.
struct sweep_place {
  int pass = 0;
  input_id input;
  auto operator<=>(const sweep_place&) const = default;
};

// An input read afresh, made ready for its pass: its stars of the pass and
// the slices of the later passes.
struct prepared_input {
  filed_stars filed;
  file_identity id;          // the file as it was decoded
  read_shortfall shortfall;  // what the reader left out of it
};

// A kept input of a stretch: where its slices of the pass lie, in the copy
// numbered `serial`.
struct kept_place {
  sweep_place place;
  std::uint64_t serial = 0;
  std::vector<slice_place> slices;
};

// A stretch of kept inputs made ready for their pass: each input's stars,
// grouped by area, one input after the other.
struct prepared_stretch {
  struct part {
    sweep_place place;
    std::uint64_t serial = 0;  // the kept copy it was read from
    std::size_t first_run = 0;
    std::size_t runs = 0;
    std::size_t first_byte = 0;  // of its records
    std::int64_t stars_read = 0;
  };
  area_runs runs;
  std::vector<part> parts;  // in sweep order

  // The part of `place`, at or after `from`; parts.size() when there is none.
  std::size_t find(sweep_place place, std::size_t from) const;
};

class read_ahead {
 public:
  // Prepares inputs of `catalogues` for the passes of `plan`, records of
  // `type` carried to `epoch`, with `workers` threads; kept slices are read
  // from `store`. A file read afresh gathers at most gather_limit stars
  // before it spills (star_filing.h), and one with more than star_limit
  // stars is left to the run (memory stays bounded). What is prepared is
  // gathered in buffers taken from `spares`.
  read_ahead(const std::vector<magnitude_window>& plan, std::span<const run_catalogue> catalogues,
             double epoch, record_type type, std::size_t gather_limit, std::size_t star_limit,
             const block_store& store, spare_buffers& spares, int workers);
  ~read_ahead();  // abandons what is not done and joins the workers
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Asks for the input at `place` to be read afresh from `path`.
  void want_read(sweep_place place, const std::string& path);
  // Asks for a stretch of kept inputs, in sweep order.
  void want_kept(std::vector<kept_place> places);
  // Wakes workers for what has been asked for since: asking for many places
  // at once costs one signal for each worker it needs.
  void start();
  // Drops what was asked for after `place`: the run has changed course.
  void drop_after(sweep_place place);
  // The inputs to read afresh and stretches asked for and not taken yet.
  std::size_t waiting() const;
  // How many inputs that each hold `held` bytes while they are decoded the
  // workers decode side by side, at most.
  int side_by_side(std::int64_t held) const;

  // The input read afresh for `place`, waiting while it is being prepared;
  // null when the run must read it itself: it was not asked for, not begun
  // yet, met a fault, or `path` names another file or the file changed
  // since. Everything asked for before `place` is dropped. A failure other
  // than a file's own (out of memory, ...) is thrown here, on the run's
  // thread, when the run comes to that input.
  std::unique_ptr<prepared_input> take_read(sweep_place place, const std::string& path);
  // The stretch asked for that begins at `place`, waiting while it is being
  // prepared, or prepared now on this thread when no worker has begun it;
  // null when none begins there, or a worker met a fault. Everything asked
  // for before `place` is dropped.
  std::unique_ptr<prepared_stretch> take_kept(sweep_place place);

  // A stretch prepared here and now, on the caller's thread (its faults are
  // the caller's).
  std::unique_ptr<prepared_stretch> prepare_here(const std::vector<kept_place>& places);

 private:
  struct job {
    std::uint64_t number = 0;  // tells a job from one asked for again at its place
    bool kept = false;
    std::string path;                // read afresh
    std::vector<kept_place> places;  // kept
    std::int64_t work = 0;           // what it counts for in waiting()
  };
  struct outcome {
    job asked;
    bool running = false;
    bool done = false;
    std::unique_ptr<prepared_input> input;      // read afresh; null: a fault, or too many stars
    std::unique_ptr<prepared_stretch> stretch;  // kept; null: a fault
    std::exception_ptr failure;                 // what went wrong other than a file fault
  };
  // What a worker prepares with, kept from one input to the next.
  struct workshop;

  void add(sweep_place place, job asked);
  void drop_before(sweep_place place);
  // The outcome at `place` once it is done, taken out; false when there is
  // none or it was not begun (then `asked` holds its job, dequeued).
  bool take_done(sweep_place place, outcome& taken, job* asked);
  void work();
  void prepare(workshop& shop, sweep_place place, const job& j, outcome& o);
  std::unique_ptr<prepared_input> prepare_read(workshop& shop, sweep_place place,
                                               const std::string& path);
  std::unique_ptr<prepared_stretch> prepare_kept(workshop& shop,
                                                 const std::vector<kept_place>& places);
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
  spare_buffers& spares_;
  std::unique_ptr<workshop> run_shop_;  // for what the run's thread prepares itself
  mutable std::mutex mutex_;
  std::condition_variable queued_;           // a job has been queued, or the workers stop
  std::condition_variable done_;             // a job is done (the run's thread waits)
  std::condition_variable freed_;            // decoding memory has been let go
  std::deque<sweep_place> queue_;            // in sweep order
  std::map<sweep_place, outcome> outcomes_;  // asked for: queued, running or done
  std::uint64_t jobs_ = 0;
  std::int64_t waiting_ = 0;   // the work asked for and not taken
  std::size_t unstarted_ = 0;  // jobs queued since start()
  std::size_t idle_ = 0;       // workers waiting for a job
  std::int64_t held_ = 0;      // bytes the inputs being decoded hold, as foreseen
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace star290
