#include "stardb/area_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "io/io_error.h"

namespace star290 {
namespace {

// A batch goes to the writers once its records reach this many bytes: one
// hand-over for the stretches of many inputs.
constexpr std::size_t batch_bytes = 256 * 1024;
// Batches handed over and not yet done by every writer: beyond this the
// caller waits, so that memory stays bounded.
constexpr std::size_t batches_queued = 64;

}  // namespace

// Stretches handed over together, for every background writer to take its
// areas' records from; or, with none, the mark of a flush.
struct area_writer::batch {
  struct part {
    std::span<const area_stretch> stretches;
    const std::uint8_t* records = nullptr;
    std::vector<std::uint32_t> left_out;
    std::shared_ptr<const void> owner;  // keeps the stretches and the records
    // The stretches and the records, when they came without an owner.
    std::vector<area_stretch> copied_stretches;
    std::vector<std::uint8_t> copied_records;
  };
  std::vector<part> parts;
  std::size_t bytes = 0;
  bool flush = false;
};

struct area_writer::background {
  std::mutex mutex;
  std::vector<std::condition_variable> work;  // each writer's: a batch is queued for it
  std::condition_variable done;               // a batch is done by a writer
  std::vector<std::deque<std::shared_ptr<const batch>>> queues;  // each writer's
  std::size_t queued = 0;           // batches queued, counted once for every writer
  std::size_t flushed = 0;          // flush marks done, by every writer
  std::optional<io_error> failure;  // the first write that failed
  bool stopping = false;
  std::vector<std::thread> threads;
};

area_writer::area_writer(const area_file_set& files, record_type type, int writers)
    : files_(files),
      type_(type),
      pending_(area_names.size()),
      open_(area_names.size()),
      failed_(area_names.size(), 0) {
  if (writers <= 0) return;
  background_ = std::make_unique<background>();
  background& b = *background_;
  b.queues.resize(static_cast<std::size_t>(writers));
  b.work = std::vector<std::condition_variable>(b.queues.size());
  for (std::size_t k = 0; k < b.queues.size(); ++k) {
    b.threads.emplace_back([this, k] {
      background& w = *background_;
      const std::size_t writers_count = w.queues.size();
      std::unique_lock lock(w.mutex);
      for (;;) {
        w.work[k].wait(lock, [&] { return w.stopping || !w.queues[k].empty(); });
        if (w.queues[k].empty()) return;
        const std::shared_ptr<const batch> next = std::move(w.queues[k].front());
        w.queues[k].pop_front();
        const bool failed = w.failure.has_value();
        lock.unlock();
        std::optional<io_error> failure;
        try {
          if (next->flush) {
            for (std::size_t area = k; area < pending_.size(); area += writers_count)
              flush_area(area);
          } else if (!failed) {
            // After a failure nothing more is copied: the areas' files keep
            // what was appended first.
            for (const batch::part& part : next->parts)
              copy(part.stretches, part.records, part.left_out, k, writers_count);
          }
        } catch (const io_error& error) {
          failure = error;
        }
        lock.lock();
        if (failure && !w.failure) w.failure = std::move(failure);
        if (next->flush) ++w.flushed;
        --w.queued;
        w.done.notify_all();
      }
    });
  }
}

area_writer::~area_writer() {
  if (!background_) {
    for (std::size_t area = 0; area < pending_.size(); ++area) {
      try {
        flush_area(area);
      } catch (const io_error&) {
        // Already unwinding from the error that ended the run.
      }
    }
    return;
  }
  background& b = *background_;
  try {
    send_batch();
    batch_ = std::make_shared<batch>();
    batch_->flush = true;
    send_batch();
  } catch (...) {
    // Unwinding: what the writers hold is written; the rest is lost with it.
  }
  {
    std::lock_guard lock(b.mutex);
    b.stopping = true;
  }
  // They write what is queued, then stop.
  for (std::condition_variable& queued : b.work) queued.notify_one();
  for (std::thread& thread : b.threads) thread.join();
  // The files close quietly with their binary_file.
}

void area_writer::append(std::span<const area_stretch> stretches, const std::uint8_t* records,
                         std::span<const std::uint32_t> left_out,
                         std::shared_ptr<const void> owner) {
  if (!background_) {
    copy(stretches, records, left_out, 0, 1);
    return;
  }
  if (!batch_) batch_ = std::make_shared<batch>();
  batch::part& part = batch_->parts.emplace_back();
  part.left_out.assign(left_out.begin(), left_out.end());
  std::size_t count = 0;
  for (const area_stretch& stretch : stretches) count += stretch.count;
  const std::size_t bytes = count * record_size(type_);
  if (owner) {
    part.owner = std::move(owner);
    part.stretches = stretches;
    part.records = records;
  } else {
    part.copied_stretches.assign(stretches.begin(), stretches.end());
    part.copied_records.assign(records, records + bytes);
    part.stretches = part.copied_stretches;
    part.records = part.copied_records.data();
  }
  batch_->bytes += bytes;
  if (batch_->bytes < batch_bytes) return;
  // A failure met meanwhile ends the run here, before more is decoded.
  throw_failure();
  send_batch();
}

void area_writer::append(std::uint16_t area, const std::uint8_t* record) {
  const area_stretch one{area, 1};
  append(std::span(&one, 1), record);
}

void area_writer::copy(std::span<const area_stretch> stretches, const std::uint8_t* records,
                       std::span<const std::uint32_t> left_out, std::size_t writer,
                       std::size_t writers) {
  const std::size_t size = record_size(type_);
  std::uint32_t first = 0;  // the number of the stretch's first record
  auto skip = left_out.begin();
  for (const area_stretch& stretch : stretches) {
    const std::uint32_t end = first + stretch.count;
    if (stretch.area % writers == writer && !(background_ && failed_[stretch.area])) {
      std::vector<std::uint8_t>& buffer = pending_[stretch.area];
      if (buffer.capacity() == 0) buffer.reserve(buffer_room);
      skip = std::lower_bound(skip, left_out.end(), first);
      for (std::uint32_t at = first; at < end;) {
        // Up to the next record left out, or the stretch's end.
        const std::uint32_t stop = skip != left_out.end() && *skip < end ? *skip : end;
        buffer.insert(buffer.end(), records + std::size_t{at} * size,
                      records + std::size_t{stop} * size);
        at = stop;
        if (at < end) {
          ++at;
          ++skip;
        }
      }
      if (buffer.size() >= buffer_limit) flush_area(stretch.area);
    }
    first = end;
  }
}

void area_writer::send_batch() {
  if (!batch_ || (batch_->parts.empty() && !batch_->flush)) return;
  background& b = *background_;
  const std::shared_ptr<const batch> sent = std::move(batch_);
  batch_.reset();
  std::unique_lock lock(b.mutex);
  b.done.wait(lock, [&] { return b.queued < batches_queued * b.queues.size(); });
  for (std::size_t k = 0; k < b.queues.size(); ++k) {
    b.queues[k].push_back(sent);
    ++b.queued;
    b.work[k].notify_one();
  }
}

void area_writer::throw_failure() {
  std::lock_guard lock(background_->mutex);
  if (background_->failure) throw *background_->failure;
}

void area_writer::flush() {
  if (!background_) {
    for (std::size_t area = 0; area < pending_.size(); ++area) flush_area(area);
    return;
  }
  throw_failure();
  send_batch();
  background& b = *background_;
  std::size_t wanted = 0;
  {
    std::lock_guard lock(b.mutex);
    wanted = b.flushed + b.queues.size();
  }
  batch_ = std::make_shared<batch>();
  batch_->flush = true;
  send_batch();
  {
    std::unique_lock lock(b.mutex);
    b.done.wait(lock, [&] { return b.flushed >= wanted; });
  }
  throw_failure();
}

void area_writer::close_files() {
  flush();
  // The writers wait for the next batch: the files are this thread's now.
  for (binary_file& file : open_) {
    if (file.is_open()) file.close();
  }
}

binary_file& area_writer::opened(std::size_t area) {
  binary_file& file = open_[area];
  if (!file.is_open()) {
    binary_file existing = binary_file::open_existing(files_.path_of(area_names[area]));
    ++opens_;
    existing.seek(existing.size());
    file = std::move(existing);
  }
  return file;
}

void area_writer::flush_area(std::size_t area) {
  std::vector<std::uint8_t>& buffer = pending_[area];
  if (buffer.empty() || (background_ && failed_[area])) return;
  binary_file& file = opened(area);
  try {
    file.write_records(buffer.data(), buffer.size(), record_size(type_));
  } catch (const io_error&) {
    // The records leave the buffer and the file closes: after a failure the
    // run ends, and they must not be written twice; nor is anything after
    // them, which would leave a gap.
    buffer.clear();
    file = binary_file();
    failed_[area] = 1;
    throw;
  }
  // The buffer keeps its storage for the next records of the area.
  buffer.clear();
}

}  // namespace star290
