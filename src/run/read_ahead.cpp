#include "run/read_ahead.h"

#include <algorithm>

#include "io/io_error.h"
#include "numbers/extended_precision.h"

namespace star290 {
namespace {

// Keeps the stars of a whole input, up to a limit and while the workers are
// not told to stop.
class star_list final : public star_sink {
 public:
  star_list(std::vector<decoded_star>& stars, std::size_t limit, const std::atomic<bool>& stopping)
      : stars_(stars), limit_(limit), stopping_(stopping) {}

  bool take(const decoded_star& star) override {
    if (stars_.size() >= limit_ || stopping_) return complete_ = false;
    stars_.push_back(star);
    return true;
  }
  bool complete() const { return complete_; }

 private:
  std::vector<decoded_star>& stars_;
  std::size_t limit_;
  const std::atomic<bool>& stopping_;
  bool complete_ = true;
};

}  // namespace

read_ahead::read_ahead(std::span<const run_catalogue> catalogues, double epoch, record_type type,
                       std::size_t gather_limit, int workers)
    : catalogues_(catalogues), epoch_(epoch), type_(type), gather_limit_(gather_limit) {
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
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void read_ahead::want(input_id input, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (outcomes_.count(input) != 0) return;
    outcomes_[input].path = path;
    queue_.push_back({input, path});
  }
  changed_.notify_one();
}

std::unique_ptr<decoded_file> read_ahead::take(input_id input, const std::string& path) {
  std::unique_lock lock(mutex_);
  const auto found = outcomes_.find(input);
  if (found == outcomes_.end()) return nullptr;
  // Not begun yet: the run reads it now rather than wait for a worker.
  for (auto queued = queue_.begin(); queued != queue_.end(); ++queued) {
    if (queued->input != input) continue;
    queue_.erase(queued);
    outcomes_.erase(found);
    return nullptr;
  }
  changed_.wait(lock, [&] { return found->second.done; });
  std::unique_ptr<decoded_file> file = std::move(found->second.file);
  const std::exception_ptr failure = found->second.failure;
  const bool same_path = found->second.path == path;
  outcomes_.erase(found);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  if (!file || !same_path) return nullptr;
  // Changed since it was decoded: the run reads it afresh.
  file_identity now;
  if (!identify(path, now) || !(now == file->id)) return nullptr;
  return file;
}

void read_ahead::work() {
  for (;;) {
    job j;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      j = std::move(queue_.front());
      queue_.pop_front();
    }
    std::unique_ptr<decoded_file> file;
    std::exception_ptr failure;
    try {
      file = decode(j);
    } catch (const io_error&) {
      // The run meets the same fault when it reads the file itself.
      file.reset();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      outcome& o = outcomes_[j.input];
      o.file = std::move(file);
      o.failure = failure;
      o.done = true;
    }
    changed_.notify_all();
  }
}

std::unique_ptr<decoded_file> read_ahead::decode(const job& j) const {
  auto file = std::make_unique<decoded_file>();
  if (!identify(j.path, file->id)) return nullptr;
  const file_identity before = file->id;
  const catalogue& c = catalogues_[j.input.catalogue].description;
  // Made for this file alone: nothing of it stays held once it is decoded.
  const std::unique_ptr<input_decoder> decoder = c.decoder_at(epoch_);
  // Room for the stars the file holds, foreseen from its size, spares the
  // copies and fresh pages of a growing list (a compressed file is larger
  // once read, and its list grows past this).
  if (c.bytes_per_star > 0)
    file->stars.reserve(
        std::min(gather_limit_, static_cast<std::size_t>(before.size) / c.bytes_per_star));
  star_list list(file->stars, gather_limit_, stopping_);
  if (decoder->decode(j.input.input, j.path, type_, list) || !list.complete()) return nullptr;
  file->shortfall = decoder->shortfall();
  // A file that changed while it was read is left to the run.
  if (!identify(j.path, file->id) || !(file->id == before)) return nullptr;
  return file;
}

}  // namespace star290
