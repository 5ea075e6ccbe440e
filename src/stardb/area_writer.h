// Appending to all 290 area files through one buffer per area.
//
// Where the appender opens an area file at every change of area, the writer
// gathers each area's records and writes them when told to (at the end of a
// magnitude pass, before a pause or a stop) or when an area's buffer fills.
// An area file, once opened, stays open until close_files or the end of the
// writer, so a run of many passes opens each file once: what is on disk after
// every flush is the same as if each file had been opened, appended to and
// closed. The records of every area file stay in the order they were
// appended. A write that fails leaves whole records only, as the appender
// does.
//
// With background writers, a full buffer is written on one of their threads
// while the caller goes on: each area always by the same thread, so its
// records keep their order. A failure there is thrown on the caller's thread
// at its next hand-over or flush, and the records handed over before it are
// still written, as the writer's end writes what is still buffered.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/binary_file.h"
#include "stardb/appender.h"

namespace star290 {

class area_writer {
 public:
  // writers: the threads that write full buffers in the background; 0
  // writes them on the caller's thread.
  area_writer(const area_file_set& files, record_type type, int writers = 0);
  // Writes what is still buffered, quietly: the records appended before an
  // error that ends the run still reach their files.
  ~area_writer();
  area_writer(const area_writer&) = delete;
  area_writer& operator=(const area_writer&) = delete;

  // Appends one record (of the writer's record type) to area `area`, an
  // index into area_names.
  void append(std::uint16_t area, const std::uint8_t* record) {
    std::vector<std::uint8_t>& buffer = pending_[area];
    if (buffer.capacity() == 0) buffer.reserve(buffer_room);
    const std::size_t size = record_size(type_);
    const std::size_t at = buffer.size();
    buffer.resize(at + size);
    std::copy(record, record + size, buffer.data() + at);
    if (buffer.size() >= buffer_limit) hand_over(area);
  }
  // Appends `count` records, back to back at `records`, to area `area`.
  void append_records(std::uint16_t area, const std::uint8_t* records, std::size_t count) {
    std::vector<std::uint8_t>& buffer = pending_[area];
    if (buffer.capacity() == 0) buffer.reserve(buffer_room);
    buffer.insert(buffer.end(), records, records + count * record_size(type_));
    if (buffer.size() >= buffer_limit) hand_over(area);
  }

  // Writes every buffered record to its area file (an existing file, at its
  // end), and waits until the background writers have written theirs.
  // Throws io_error on the first failure.
  void flush();
  // Writes what is buffered and closes every open area file (before a pause,
  // when the files may be looked at or moved). Throws io_error.
  void close_files();

  // Area files opened so far.
  std::int64_t opens() const { return opens_.load(); }

 private:
  // An area's buffer is written once it holds this many bytes.
  static constexpr std::size_t buffer_limit = 64 * 1024;
  // A buffer's room: the limit and the record that reaches it.
  static constexpr std::size_t buffer_room = buffer_limit + 16;
  struct background;

  // Writes the area's buffered records, or has a background writer write
  // them; throws the failure of a background write met since.
  void hand_over(std::size_t area);
  // Hands the area's buffered records to its background writer.
  void queue(std::size_t area);
  // Writes the area's buffered records on this thread, or queues them.
  void flush_area(std::size_t area);
  // On the thread that writes the area: its file, opened at its end first
  // when it is not open.
  binary_file& opened(std::size_t area);
  // Writes `bytes` of whole records to `file`, which closes if it fails.
  void write_records(binary_file& file, const std::uint8_t* data, std::size_t bytes);

  const area_file_set& files_;
  record_type type_;
  std::array<std::vector<std::uint8_t>, 290> pending_;
  std::array<binary_file, 290> open_;  // open area files, positioned at their end
  std::atomic<std::int64_t> opens_{0};
  std::unique_ptr<background> background_;
};

}  // namespace star290
