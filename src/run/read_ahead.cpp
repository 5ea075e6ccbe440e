#include "run/read_ahead.h"

#include <algorithm>
#include <functional>

#include "io/io_error.h"
#include "numbers/extended_precision.h"
#include "tycho2/tycho_conversion.h"
#include "tycho2/tycho_file.h"
#include "ucac4/zone_conversion.h"
#include "ucac4/zone_reader.h"

namespace star290 {

read_ahead::read_ahead(record_type type, const ucac4_decoder& ucac4, const tycho_decoder& tycho2,
                       std::size_t star_limit, int workers)
    : type_(type), ucac4_(ucac4), tycho2_(tycho2), star_limit_(star_limit) {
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

void read_ahead::want(std::size_t slot, const std::string& path, int tycho_file_index,
                      std::int32_t zone) {
  {
    std::lock_guard lock(mutex_);
    if (outcomes_.count(slot) != 0) return;
    outcomes_[slot].path = path;
    queue_.push_back({slot, path, tycho_file_index, zone});
  }
  changed_.notify_one();
}

bool read_ahead::wanted(std::size_t slot) const {
  std::lock_guard lock(mutex_);
  return outcomes_.count(slot) != 0;
}

std::unique_ptr<decoded_file> read_ahead::take(std::size_t slot, const std::string& path) {
  std::unique_lock lock(mutex_);
  const auto found = outcomes_.find(slot);
  if (found == outcomes_.end()) return nullptr;
  // Not begun yet: the run reads it now rather than wait for a worker.
  for (auto queued = queue_.begin(); queued != queue_.end(); ++queued) {
    if (queued->slot != slot) continue;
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
      outcome& o = outcomes_[j.slot];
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
  file = j.tycho_file_index >= 0 ? decode_tycho(j) : decode_zone(j, before.size);
  // A file that changed while it was read is left to the run.
  if (!file || !identify(j.path, file->id) || !(file->id == before)) return nullptr;
  return file;
}

std::unique_ptr<decoded_file> read_ahead::decode_zone(const job& j, std::int64_t bytes) const {
  auto file = std::make_unique<decoded_file>();
  // A zone holds a star for every record at most: room for them all at once
  // spares the copies and fresh pages of a growing list (a compressed zone
  // is larger once read, and its list grows past this).
  file->stars.reserve(std::min(star_limit_, static_cast<std::size_t>(bytes) / ucac4_record_size));
  ucac4_reader reader(ucac4_);
  bool complete = true;
  decode_zone_stars(reader, j.path, j.zone, type_, [&](const decoded_star& star) {
    if (file->stars.size() >= star_limit_ || stopping_) return complete = false;
    file->stars.push_back(star);
    return true;
  });
  if (!complete || reader.problem) return nullptr;
  file->shortfall = reader.shortfall;
  return file;
}

std::unique_ptr<decoded_file> read_ahead::decode_tycho(const job& j) const {
  auto file = std::make_unique<decoded_file>();
  tycho_reader reader(tycho2_);
  if (load_tycho_file(j.path, reader.list)) return nullptr;
  bool complete = true;
  file->shortfall =
      decode_tycho_stars(reader, j.tycho_file_index, type_, [&](const decoded_star& star) {
        if (file->stars.size() >= star_limit_ || stopping_) return complete = false;
        file->stars.push_back(star);
        return true;
      });
  if (!complete) return nullptr;
  return file;
}

}  // namespace star290
