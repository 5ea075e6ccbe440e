// Appending to all 290 area files through one buffer per area.
//
// Where the appender opens an area file at every change of area, the writer
// gathers each area's records and writes them when told to (at the end of a
// magnitude pass, before a pause or a stop) or when an area's buffer fills:
// one opening per area and pass instead of one per stretch of stars. The
// records of every area file stay in the order they were appended. A write
// that fails leaves whole records only, as the appender does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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
  void append(std::uint16_t area, const std::uint8_t* record);

  // Writes every buffered record to its area file (an existing file, at its
  // end), in area order. Throws io_error on the first failure.
  void flush();

  std::int64_t opens() const { return opens_; }

 private:
  void flush_area(std::size_t area);

  const area_file_set& files_;
  record_type type_;
  std::array<std::vector<std::uint8_t>, 290> pending_;
  std::int64_t opens_ = 0;
};

}  // namespace star290
