#include "run/read_ahead.h"

#include <algorithm>
#include <utility>

#include "io/io_error.h"
#include "numbers/extended_precision.h"

namespace star290 {
namespace {

// The memory the inputs decoded side by side may hold at once, as their
// catalogues foresee it (catalogue.h): a few whole Tycho-2 files, or every
// core's UCAC4 zone.
constexpr std::int64_t decoding_memory = std::int64_t{128} << 20;
// A compressed input is foreseen to decompress to this many times its size.
constexpr std::int64_t compression_ratio = 4;
// A worker spills the stars it files at least this often: what waits to be
// grouped and encoded is a worker's own memory, held from input to input.
constexpr std::size_t worker_gather_limit = 64 * 1024;

// Files stars until the input has more than a limit, or the workers are told
// to stop.
class limited_filing final : public star_sink {
 public:
  limited_filing(star_filing& filing, std::size_t limit, const std::atomic<bool>& stopping)
      : filing_(filing), limit_(limit), stopping_(stopping) {}

  bool take(const decoded_star& star) override {
    if (taken_ >= limit_ || stopping_) return complete_ = false;
    ++taken_;
    return filing_.take(star);
  }
  bool complete() const { return complete_; }

 private:
  star_filing& filing_;
  std::size_t limit_;
  const std::atomic<bool>& stopping_;
  std::size_t taken_ = 0;
  bool complete_ = true;
};

}  // namespace

std::size_t prepared_stretch::find(sweep_place place, std::size_t from) const {
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (parts[i].place == place) return i;
    if (place < parts[i].place) break;
  }
  return parts.size();
}

struct read_ahead::workshop {
  workshop(const std::vector<magnitude_window>& plan, record_type type, std::size_t gather_limit)
      : filing(plan, type, gather_limit) {}
  star_filing filing;
  std::vector<cached_star> stars;
  std::vector<std::uint8_t> labels;
  std::vector<std::uint8_t> buffer;
};

read_ahead::read_ahead(const std::vector<magnitude_window>& plan,
                       std::span<const run_catalogue> catalogues, double epoch, record_type type,
                       std::size_t gather_limit, std::size_t star_limit, const block_store& store,
                       spare_buffers& spares, int workers)
    : plan_(plan),
      catalogues_(catalogues),
      epoch_(epoch),
      type_(type),
      gather_limit_(gather_limit),
      star_limit_(star_limit),
      store_(store),
      spares_(spares),
      run_shop_(std::make_unique<workshop>(plan_, type_, gather_limit_)) {
  for (int i = 0; i < workers; ++i) {
    workers_.emplace_back([this] {
      use_extended_precision();
      work();
    });
  }
}

read_ahead::~read_ahead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  freed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void read_ahead::add(sweep_place place, job asked) {
  std::lock_guard lock(mutex_);
  if (outcomes_.count(place) != 0) return;
  asked.number = ++jobs_;
  outcomes_[place].asked = std::move(asked);
  // Places are asked for in sweep order, after those queued.
  queue_.push_back(place);
  ++unstarted_;
}

void read_ahead::start() {
  std::size_t wake = 0;
  {
    std::lock_guard lock(mutex_);
    // Workers that are busy take the next job when they are done.
    wake = std::min(std::exchange(unstarted_, 0), idle_);
  }
  if (wake >= workers_.size()) {
    queued_.notify_all();
  } else {
    for (std::size_t i = 0; i < wake; ++i) queued_.notify_one();
  }
}

void read_ahead::want_read(sweep_place place, const std::string& path) {
  job asked;
  asked.path = path;
  add(place, std::move(asked));
}

void read_ahead::want_kept(std::vector<kept_place> places) {
  if (places.empty()) return;
  job asked;
  asked.kept = true;
  const sweep_place first = places.front().place;
  asked.places = std::move(places);
  add(first, std::move(asked));
}

std::size_t read_ahead::waiting() const {
  std::lock_guard lock(mutex_);
  return outcomes_.size();
}

void read_ahead::drop_after(sweep_place place) {
  std::lock_guard lock(mutex_);
  while (!queue_.empty() && place < queue_.back()) queue_.pop_back();
  outcomes_.erase(outcomes_.upper_bound(place), outcomes_.end());
}

void read_ahead::drop_before(sweep_place place) {
  // The run has passed these places: what was asked for them is of no use.
  // A worker that is preparing one finds it gone when it is done.
  while (!queue_.empty() && queue_.front() < place) queue_.pop_front();
  outcomes_.erase(outcomes_.begin(), outcomes_.lower_bound(place));
}

bool read_ahead::take_done(sweep_place place, outcome& taken, job* asked) {
  std::unique_lock lock(mutex_);
  drop_before(place);
  const auto found = outcomes_.find(place);
  if (found == outcomes_.end()) return false;
  outcome& o = found->second;
  if (!o.running && !o.done) {
    // Not begun yet. It is at the front of the queue: everything before it
    // is dropped, and places are queued in sweep order.
    if (!queue_.empty() && queue_.front() == place) {
      queue_.pop_front();
    } else {
      std::erase(queue_, place);
    }
    if (asked != nullptr) *asked = std::move(o.asked);
    outcomes_.erase(found);
    return false;
  }
  done_.wait(lock, [&] { return o.done; });
  taken = std::move(o);
  outcomes_.erase(found);
  return true;
}

std::unique_ptr<prepared_input> read_ahead::take_read(sweep_place place, const std::string& path) {
  outcome o;
  // Not begun yet: the run reads it now rather than wait for a worker.
  if (!take_done(place, o, nullptr)) return nullptr;
  if (o.failure) std::rethrow_exception(o.failure);
  if (o.asked.kept || o.asked.path != path || !o.input) return nullptr;
  // Changed since it was decoded: the run reads it afresh.
  file_identity now;
  if (!identify(path, now) || !(now == o.input->id)) return nullptr;
  return std::move(o.input);
}

std::unique_ptr<prepared_stretch> read_ahead::take_kept(sweep_place place) {
  outcome o;
  job asked;
  if (!take_done(place, o, &asked)) {
    // Not begun: prepared here and now, as a worker would. A fault in the
    // cache file is the run's to meet.
    if (!asked.kept) return nullptr;
    return prepare_kept(*run_shop_, asked.places);
  }
  if (o.failure) std::rethrow_exception(o.failure);
  if (!o.asked.kept) return nullptr;
  return std::move(o.stretch);
}

std::unique_ptr<prepared_stretch> read_ahead::prepare_here(const std::vector<kept_place>& places) {
  return prepare_kept(*run_shop_, places);
}

void read_ahead::work() {
  workshop shop(plan_, type_, std::min(gather_limit_, worker_gather_limit));
  shop.filing.spares = &spares_;
  for (;;) {
    sweep_place place;
    job j;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      place = queue_.front();
      queue_.pop_front();
      outcome& o = outcomes_.find(place)->second;
      o.running = true;
      j.number = o.asked.number;
      j.kept = o.asked.kept;
      j.path = o.asked.path;
      j.places = std::move(o.asked.places);
    }
    outcome prepared;
    try {
      prepare(shop, place, j, prepared);
    } catch (const io_error&) {
      // The run meets the same fault when it does the work itself.
    } catch (...) {
      prepared.failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      const auto found = outcomes_.find(place);
      // Dropped meanwhile, or asked for again since.
      if (found == outcomes_.end() || found->second.asked.number != j.number) continue;
      found->second.input = std::move(prepared.input);
      found->second.stretch = std::move(prepared.stretch);
      found->second.failure = prepared.failure;
      found->second.done = true;
    }
    done_.notify_all();
  }
}

int read_ahead::side_by_side(std::int64_t held) const {
  const std::int64_t fit = held > 0 ? decoding_memory / held : decoding_memory;
  return static_cast<int>(
      std::clamp<std::int64_t>(fit, 1, std::max<std::int64_t>(std::ssize(workers_), 1)));
}

bool read_ahead::hold(std::int64_t bytes) {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return stopping_ || held_ == 0 || held_ + bytes <= decoding_memory; });
  if (stopping_) return false;
  held_ += bytes;
  return true;
}

void read_ahead::let_go(std::int64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  freed_.notify_all();
}

void read_ahead::prepare(workshop& shop, sweep_place place, const job& j, outcome& o) {
  if (j.kept) {
    o.stretch = prepare_kept(shop, j.places);
  } else {
    o.input = prepare_read(shop, place, j.path);
  }
}

std::unique_ptr<prepared_stretch> read_ahead::prepare_kept(workshop& shop,
                                                           const std::vector<kept_place>& places) {
  auto stretch = std::make_unique<prepared_stretch>();
  stretch->runs.records = spares_.take();
  for (const kept_place& kept : places) {
    prepared_stretch::part& part = stretch->parts.emplace_back();
    part.place = kept.place;
    part.serial = kept.serial;
    part.first_run = stretch->runs.runs.size();
    part.first_byte = stretch->runs.records.size();
    shop.stars.clear();
    for (const slice_place& slice : kept.slices) {
      part.stars_read +=
          decode_slice(type_, store_.read(slice, shop.buffer),
                       [&](std::uint16_t tag, const std::uint8_t* record) {
                         cached_star& star = shop.stars.emplace_back();
                         star.tag = tag;
                         std::copy_n(record, star.record.size(), star.record.begin());
                       });
    }
    group_by_area(type_, shop.stars, stretch->runs, shop.labels);
    part.runs = stretch->runs.runs.size() - part.first_run;
  }
  return stretch;
}

std::unique_ptr<prepared_input> read_ahead::prepare_read(workshop& shop, sweep_place place,
                                                         const std::string& path) {
  auto input = std::make_unique<prepared_input>();
  if (!identify(path, input->id)) return nullptr;
  const file_identity before = input->id;
  const catalogue& c = catalogues_[place.input.catalogue].description;
  const auto held = static_cast<std::int64_t>(
      static_cast<double>(before.size * (before.path == path ? 1 : compression_ratio)) *
      c.held_per_byte);
  if (!hold(held)) return nullptr;
  struct holding {
    read_ahead& ahead;
    std::int64_t bytes;
    ~holding() { ahead.let_go(bytes); }
  } release{*this, held};
  // Made for this file alone: nothing of it stays held once it is decoded.
  const std::unique_ptr<input_decoder> decoder = c.decoder_at(epoch_);
  shop.filing.begin(place.pass);
  limited_filing sink(shop.filing, star_limit_, stopping_);
  if (decoder->decode(place.input.input, path, type_, sink) || !sink.complete()) return nullptr;
  shop.filing.spill();
  input->filed = std::move(shop.filing.filed());
  shop.filing.filed().clear();
  input->shortfall = decoder->shortfall();
  // A file that changed while it was read is left to the run.
  if (!identify(path, input->id) || !(input->id == before)) return nullptr;
  return input;
}

}  // namespace star290
