#include "stardb/area_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "io/io_error.h"

namespace star290 {

// The background writers: a queue of full buffers for each, and the buffers
// written, for the next ones to fill.
struct area_writer::background {
  struct job {
    std::size_t area = 0;
    std::vector<std::uint8_t> bytes;
  };
  // Buffers handed over and not written yet, for all writers: beyond this
  // the caller waits, so that memory stays bounded.
  static constexpr std::size_t queue_limit = 64;

  std::mutex mutex;
  // Each writer's: a job is queued for it, or the writers stop.
  std::vector<std::condition_variable> work;
  std::condition_variable done;  // a job is done
  std::vector<std::deque<job>> queues;
  std::size_t unwritten = 0;  // jobs queued or being written
  std::vector<std::vector<std::uint8_t>> spare;
  std::optional<io_error> failure;  // the first write that failed
  bool stopping = false;
  std::vector<std::thread> threads;
};

area_writer::area_writer(const area_file_set& files, record_type type, int writers)
    : files_(files), type_(type) {
  if (writers <= 0) return;
  background_ = std::make_unique<background>();
  background& b = *background_;
  b.queues.resize(static_cast<std::size_t>(writers));
  b.work = std::vector<std::condition_variable>(b.queues.size());
  for (std::size_t k = 0; k < b.queues.size(); ++k) {
    b.threads.emplace_back([this, k] {
      background& w = *background_;
      std::unique_lock lock(w.mutex);
      for (;;) {
        w.work[k].wait(lock, [&] { return w.stopping || !w.queues[k].empty(); });
        if (w.queues[k].empty()) return;
        background::job j = std::move(w.queues[k].front());
        w.queues[k].pop_front();
        lock.unlock();
        std::optional<io_error> failed;
        try {
          write_records(opened(j.area), j.bytes.data(), j.bytes.size());
        } catch (const io_error& error) {
          failed = error;
        }
        j.bytes.clear();
        lock.lock();
        if (failed && !w.failure) w.failure = std::move(failed);
        // Kept for the next full buffer, but for one grown past its room by a
        // large stretch, and beyond what the queue can hold.
        if (j.bytes.capacity() <= buffer_room && w.spare.size() < background::queue_limit)
          w.spare.push_back(std::move(j.bytes));
        --w.unwritten;
        w.done.notify_all();
      }
    });
  }
}

area_writer::~area_writer() {
  for (std::size_t area = 0; area < pending_.size(); ++area) {
    try {
      flush_area(area);
    } catch (const io_error&) {
      // Already unwinding from the error that ended the run.
    }
  }
  if (background_) {
    background& b = *background_;
    {
      std::lock_guard lock(b.mutex);
      b.stopping = true;
    }
    // They write what is queued, then stop.
    for (std::condition_variable& queued : b.work) queued.notify_one();
    for (std::thread& thread : b.threads) thread.join();
  }
  // The files close quietly with their binary_file.
}

void area_writer::hand_over(std::size_t area) {
  if (!background_) {
    flush_area(area);
    return;
  }
  {
    std::lock_guard lock(background_->mutex);
    if (background_->failure) throw *background_->failure;
  }
  queue(area);
}

void area_writer::queue(std::size_t area) {
  std::vector<std::uint8_t>& buffer = pending_[area];
  if (buffer.empty()) return;
  background& b = *background_;
  std::unique_lock lock(b.mutex);
  b.done.wait(lock, [&] { return b.unwritten < background::queue_limit; });
  std::vector<std::uint8_t> next;
  if (!b.spare.empty()) {
    next = std::move(b.spare.back());
    b.spare.pop_back();
  }
  const std::size_t writer = area % b.queues.size();
  b.queues[writer].push_back({area, std::exchange(buffer, std::move(next))});
  ++b.unwritten;
  b.work[writer].notify_one();
}

void area_writer::flush() {
  for (std::size_t area = 0; area < pending_.size(); ++area) hand_over(area);
  if (!background_) return;
  background& b = *background_;
  std::unique_lock lock(b.mutex);
  b.done.wait(lock, [&] { return b.unwritten == 0; });
  if (b.failure) throw *b.failure;
}

void area_writer::close_files() {
  flush();
  for (binary_file& file : open_) {
    if (file.is_open()) file.close();
  }
}

void area_writer::flush_area(std::size_t area) {
  std::vector<std::uint8_t>& buffer = pending_[area];
  if (buffer.empty()) return;
  if (background_) {
    // On the writer of the area, behind what it has been handed.
    queue(area);
    return;
  }
  binary_file& file = opened(area);
  try {
    write_records(file, buffer.data(), buffer.size());
  } catch (const io_error&) {
    // The records leave the buffer: after a failure the run ends, and they
    // must not be written twice.
    buffer.clear();
    throw;
  }
  // The buffer keeps its storage for the next records of the area.
  buffer.clear();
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

void area_writer::write_records(binary_file& file, const std::uint8_t* data, std::size_t bytes) {
  try {
    file.write_records(data, bytes, record_size(type_));
  } catch (const io_error&) {
    // The file closes: the run ends.
    file = binary_file();
    throw;
  }
}

}  // namespace star290
