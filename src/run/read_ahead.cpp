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
// A worker takes kept inputs in batches of this many bytes of slices at
// least (when they are queued one after the other): one handover for many
// small slices.
constexpr std::int64_t batch_bytes = 64 * 1024;

// What a job counts for in the batches that wake workers: an input read
// afresh, or kept slices that fill a batch, keep one worker busy.
std::int64_t batch_share(std::int64_t work) { return std::min(work, batch_bytes); }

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

std::int64_t read_kept_stars(const block_store& store, record_type type,
                             const std::vector<slice_place>& places, area_runs& out,
                             std::vector<cached_star>& stars, std::vector<std::uint8_t>& labels,
                             std::vector<std::uint8_t>& buffer) {
  stars.clear();
  std::int64_t read = 0;
  for (const slice_place& place : places) {
    read += decode_slice(type, store.read(place, buffer),
                         [&](std::uint16_t tag, const std::uint8_t* record) {
                           cached_star& star = stars.emplace_back();
                           star.tag = tag;
                           std::copy_n(record, star.record.size(), star.record.begin());
                         });
  }
  group_by_area(type, stars, out, labels);
  return read;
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
                       int workers)
    : plan_(plan),
      catalogues_(catalogues),
      epoch_(epoch),
      type_(type),
      gather_limit_(gather_limit),
      star_limit_(star_limit),
      store_(store) {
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
  waiting_ += asked.work;
  unclaimed_ += batch_share(asked.work);
  outcomes_[place].asked = std::move(asked);
  // Places are asked for in sweep order, after those queued.
  queue_.push_back(place);
}

void read_ahead::wake_for_queued() {
  // As many sleeping workers as there are batches of work queued: a few
  // small slices are left to the run, which is about to come to them.
  const auto batches = static_cast<std::size_t>(unclaimed_ / batch_bytes);
  const std::size_t sleeping = idle_ - waking_;
  const std::size_t wake = std::min(batches, sleeping);
  waking_ += wake;
  if (wake == sleeping && wake > 1) {
    queued_.notify_all();
  } else {
    for (std::size_t i = 0; i < wake; ++i) queued_.notify_one();
  }
}

void read_ahead::start() {
  std::lock_guard lock(mutex_);
  wake_for_queued();
}

void read_ahead::want_read(sweep_place place, const std::string& path) {
  job asked;
  asked.path = path;
  asked.work = read_work;
  add(place, std::move(asked));
}

void read_ahead::want_kept(sweep_place place, std::uint64_t kept_serial,
                           std::vector<slice_place> places) {
  job asked;
  asked.kept = true;
  asked.kept_serial = kept_serial;
  for (const slice_place& slice : places) asked.work += slice.bytes;
  asked.places = std::move(places);
  add(place, std::move(asked));
}

std::int64_t read_ahead::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void read_ahead::give_back(std::unique_ptr<prepared_input> input) {
  // A few are kept, and none grown far beyond the common size, so that what
  // waits here stays small.
  constexpr std::size_t kept_capacity = std::size_t{4} << 20;
  if (input->filed.now.records.capacity() > kept_capacity ||
      input->filed.bytes.capacity() > kept_capacity)
    return;
  input->filed.clear();
  input->id = {};
  input->shortfall = {};
  input->records_read = 0;
  std::lock_guard lock(mutex_);
  if (spare_.size() < 2 * workers_.size()) spare_.push_back(std::move(input));
}

std::unique_ptr<prepared_input> read_ahead::fresh_input() {
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<prepared_input> input = std::move(spare_.back());
      spare_.pop_back();
      return input;
    }
  }
  return std::make_unique<prepared_input>();
}

void read_ahead::drop_after(sweep_place place) {
  std::lock_guard lock(mutex_);
  while (!queue_.empty() && place < queue_.back()) {
    unclaimed_ -= batch_share(outcomes_.find(queue_.back())->second.asked.work);
    queue_.pop_back();
  }
  for (auto o = outcomes_.upper_bound(place); o != outcomes_.end(); o = outcomes_.erase(o))
    waiting_ -= o->second.asked.work;
}

void read_ahead::drop_before(sweep_place place) {
  // The run has passed these places: what was asked for them is of no use.
  // A worker that is preparing one finds it gone when it is done.
  while (!queue_.empty() && queue_.front() < place) {
    unclaimed_ -= batch_share(outcomes_.find(queue_.front())->second.asked.work);
    queue_.pop_front();
  }
  for (auto o = outcomes_.begin(); o != outcomes_.end() && o->first < place; o = outcomes_.erase(o))
    waiting_ -= o->second.asked.work;
}

std::unique_ptr<prepared_input> read_ahead::take(sweep_place place, const std::string& path,
                                                 std::uint64_t kept_serial) {
  std::unique_lock lock(mutex_);
  drop_before(place);
  const auto found = outcomes_.find(place);
  if (found == outcomes_.end()) return nullptr;
  outcome& o = found->second;
  waiting_ -= o.asked.work;
  if (!o.running && !o.done) {
    // Not begun yet: the run does it now rather than wait for a worker. It
    // is at the front of the queue, as everything before it is dropped and
    // places are queued in sweep order.
    unclaimed_ -= batch_share(o.asked.work);
    if (queue_.front() == place) {
      queue_.pop_front();
    } else {
      std::erase(queue_, place);
    }
    outcomes_.erase(found);
    return nullptr;
  }
  done_.wait(lock, [&] { return o.done; });
  std::unique_ptr<prepared_input> input = std::move(o.input);
  const std::exception_ptr failure = o.failure;
  const bool same = o.asked.kept ? o.asked.kept_serial == kept_serial : o.asked.path == path;
  const bool kept = o.asked.kept;
  outcomes_.erase(found);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  if (!input || !same) return nullptr;
  if (!kept) {
    // Changed since it was decoded: the run reads it afresh.
    file_identity now;
    if (!identify(path, now) || !(now == input->id)) return nullptr;
  }
  return input;
}

void read_ahead::claim(std::vector<std::pair<sweep_place, job>>& batch) {
  // One input read afresh, or kept inputs up to a batch's bytes.
  std::int64_t work = 0;
  while (!queue_.empty() && work < batch_bytes) {
    outcome& o = outcomes_.find(queue_.front())->second;
    if (!batch.empty() && (!batch.front().second.kept || !o.asked.kept)) break;
    o.running = true;
    job j;
    j.number = o.asked.number;
    j.kept = o.asked.kept;
    j.path = o.asked.path;
    j.places = std::move(o.asked.places);
    work += o.asked.work;
    unclaimed_ -= batch_share(o.asked.work);
    batch.emplace_back(queue_.front(), std::move(j));
    queue_.pop_front();
  }
  // What is left may keep another worker busy.
  wake_for_queued();
}

void read_ahead::work() {
  workshop shop(plan_, type_, gather_limit_);
  std::vector<std::pair<sweep_place, job>> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (waking_ > 0) --waking_;
      if (stopping_) return;
      claim(batch);
    }
    for (const auto& [place, j] : batch) {
      std::unique_ptr<prepared_input> input;
      std::exception_ptr failure;
      try {
        input = prepare(shop, place, j);
      } catch (const io_error&) {
        // The run meets the same fault when it does the work itself.
        input.reset();
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        const auto found = outcomes_.find(place);
        // Dropped meanwhile, or asked for again since.
        if (found == outcomes_.end() || found->second.asked.number != j.number) continue;
        found->second.input = std::move(input);
        found->second.failure = failure;
        found->second.done = true;
      }
      done_.notify_all();
    }
  }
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

std::unique_ptr<prepared_input> read_ahead::prepare(workshop& shop, sweep_place place,
                                                    const job& j) {
  if (!j.kept) return prepare_read(shop, place, j);
  std::unique_ptr<prepared_input> input = fresh_input();
  input->records_read = read_kept_stars(store_, type_, j.places, input->filed.now, shop.stars,
                                        shop.labels, shop.buffer);
  return input;
}

std::unique_ptr<prepared_input> read_ahead::prepare_read(workshop& shop, sweep_place place,
                                                         const job& j) {
  std::unique_ptr<prepared_input> input = fresh_input();
  if (!identify(j.path, input->id)) return nullptr;
  const file_identity before = input->id;
  const catalogue& c = catalogues_[place.input.catalogue].description;
  const auto held = static_cast<std::int64_t>(
      static_cast<double>(before.size * (before.path == j.path ? 1 : compression_ratio)) *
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
  if (decoder->decode(place.input.input, j.path, type_, sink) || !sink.complete()) return nullptr;
  shop.filing.spill();
  // The filed stars change places with the input's empty storage, which the
  // next input filed here fills.
  std::swap(input->filed, shop.filing.filed());
  input->shortfall = decoder->shortfall();
  // A file that changed while it was read is left to the run.
  if (!identify(j.path, input->id) || !(input->id == before)) return nullptr;
  return input;
}

}  // namespace star290
