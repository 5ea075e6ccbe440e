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
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "io/binary_file.h"
#include "stardb/appender.h"

namespace star290 {

class area_writer {
 public:
  area_writer(const area_file_set& files, record_type type) : files_(files), type_(type) {}
  // Writes what is still buffered, quietly: the records appended before an
  // error that ends the run still reach their files.
  ~area_writer();
  area_writer(const area_writer&) = delete;
  area_writer& operator=(const area_writer&) = delete;

  // Appends one record (of the writer's record type) to area `area`, an
  // index into area_names.
  void append(std::uint16_t area, const std::uint8_t* record) {
    std::vector<std::uint8_t>& buffer = pending_[area];
    const std::size_t size = record_size(type_);
    const std::size_t at = buffer.size();
    buffer.resize(at + size);
    std::copy(record, record + size, buffer.data() + at);
    if (buffer.size() >= buffer_limit) flush_area(area);
  }
  // Appends `count` records, back to back at `records`, to area `area`.
  // Records that would not fit in the buffer go to the file straight away,
  // after what the buffer holds, so no buffer grows past its limit.
  void append_records(std::uint16_t area, const std::uint8_t* records, std::size_t count) {
    std::vector<std::uint8_t>& buffer = pending_[area];
    const std::size_t bytes = count * record_size(type_);
    if (buffer.size() + bytes < buffer_limit) {
      buffer.insert(buffer.end(), records, records + bytes);
      return;
    }
    flush_area(area);
    if (bytes > 0) write_out(area, records, bytes);
  }

  // Writes every buffered record to its area file (an existing file, at its
  // end), in area order. Throws io_error on the first failure.
  void flush();
  // Writes what is buffered and closes every open area file (before a pause,
  // when the files may be looked at or moved). Throws io_error.
  void close_files();

  // Area files opened so far.
  std::int64_t opens() const { return opens_; }

 private:
  // An area's buffer is written once it holds this many bytes.
  static constexpr std::size_t buffer_limit = 64 * 1024;

  void flush_area(std::size_t area);
  // Writes `bytes` of whole records at the end of the area's file, opened
  // first when it is not; `buffer`, when they come from it, is emptied if
  // the write fails.
  void write_out(std::size_t area, const std::uint8_t* data, std::size_t bytes,
                 std::vector<std::uint8_t>* buffer = nullptr);

  const area_file_set& files_;
  record_type type_;
  std::array<std::vector<std::uint8_t>, 290> pending_;
  std::array<binary_file, 290> open_;  // open area files, positioned at their end
  std::int64_t opens_ = 0;
};

}  // namespace star290
