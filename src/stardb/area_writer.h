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
// With background writers, records are handed over in batches and copied
// into the areas' buffers and written on the writers' threads: each area
// always by the same one, so its records keep their order, while the caller
// goes on. Records handed over with an owner are not copied by the caller at
// all. A failure there is thrown on the caller's thread at its next
// hand-over or flush; from then on nothing more reaches the area that
// failed, so every area file still holds the records appended to it first,
// and nothing else.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/binary_file.h"
#include "stardb/appender.h"

namespace star290 {

// A stretch of one area's records, back to back.
struct area_stretch {
  std::uint16_t area = 0;  // an index into area_names
  std::uint32_t count = 0;
};

class area_writer {
 public:
  // writers: the threads that write in the background; 0 writes on the
  // caller's thread.
  area_writer(const area_file_set& files, record_type type, int writers = 0);
  // Writes what is still buffered, quietly: the records appended before an
  // error that ends the run still reach their files.
  ~area_writer();
  area_writer(const area_writer&) = delete;
  area_writer& operator=(const area_writer&) = delete;

  // Appends `stretches` of records (of the writer's record type), back to
  // back at `records`, each to its area, but for the records numbered in
  // `left_out` (ascending, 0 for the first at `records`). With an owner,
  // which keeps the stretches and the records where they are until the
  // writer lets it go, the records may be copied later, on a background
  // writer; without one both are copied before this returns. The list is
  // the caller's again when it returns.
  void append(std::span<const area_stretch> stretches, const std::uint8_t* records,
              std::span<const std::uint32_t> left_out = {},
              std::shared_ptr<const void> owner = nullptr);
  // Appends one record to area `area`.
  void append(std::uint16_t area, const std::uint8_t* record);

  // Writes every record appended so far to its area file (an existing
  // file, at its end), waiting for the background writers. Throws io_error
  // on the first failure.
  void flush();
  // Writes what is buffered and closes every open area file (before a pause,
  // when the files may be looked at or moved). Throws io_error.
  void close_files();

  // Area files opened so far.
  std::int64_t opens() const { return opens_.load(); }

 private:
  // An area's buffer is written once it holds this many bytes.
  static constexpr std::size_t buffer_limit = 64 * 1024;
  // A buffer's room: the limit and a stretch of records that reaches it.
  static constexpr std::size_t buffer_room = buffer_limit + 16;
  struct batch;
  struct background;

  // Copies the records of the areas that `writer` of `writers` writes (all
  // of them for 0 of 1) into their buffers, writing the full ones.
  void copy(std::span<const area_stretch> stretches, const std::uint8_t* records,
            std::span<const std::uint32_t> left_out, std::size_t writer, std::size_t writers);
  // Writes the area's buffered records on this thread and empties the
  // buffer, whether the write succeeds or not.
  void flush_area(std::size_t area);
  // Hands the batch being gathered to the background writers.
  void send_batch();
  // Throws the failure a background writer met, if any.
  void throw_failure();
  // On the thread that writes the area: its file, opened at its end first
  // when it is not open.
  binary_file& opened(std::size_t area);

  const area_file_set& files_;
  record_type type_;
  std::vector<std::vector<std::uint8_t>> pending_;  // by area
  std::vector<binary_file> open_;                   // open area files, positioned at their end
  std::vector<char> failed_;  // by area: a write failed, nothing more is written
  std::atomic<std::int64_t> opens_{0};
  std::unique_ptr<background> background_;
  std::shared_ptr<batch> batch_;  // being gathered for the background writers
};

}  // namespace star290
