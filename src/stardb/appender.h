// Appending records to the area files.
//
// One area file is open at a time; the appender switches files only when a
// record belongs to another area than the one before it. The state belongs to
// one converter call: it starts empty and ends with close_area_file.
//
// Appends are buffered while one area file stays open and written at each
// switch, at close_area_file, and whenever the buffer fills. A failing write
// leaves whole records only: the file is cut back to its last whole record
// before the error goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary_file.h"
#include "stardb/area_format.h"

namespace star290 {

// Where the area files of a run live: <dir>/<file_prefix><area name>.
struct area_file_set {
  std::string dir;
  std::string file_prefix;  // the abbreviation followed by "_"

  std::string file_name(std::string_view area_name) const {
    return file_prefix + std::string(area_name);
  }
  std::string path_of(std::string_view area_name) const {
    return join_path(dir, file_name(area_name));
  }
};

struct appender_state {
  appender_state() = default;
  // Writes what is still buffered, quietly: an error that ends a converter
  // call must not lose the records appended before it.
  ~appender_state();
  appender_state(const appender_state&) = delete;
  appender_state& operator=(const appender_state&) = delete;

  std::string open_name;  // file name of the open area file; empty: none open
  binary_file area_file;
  std::int64_t opens = 0;  // area files opened through this state (for tests)

  std::vector<std::uint8_t> pending;  // records not yet written
  std::size_t record_bytes = 1;       // size of the records being appended
};

// Appends one record to the area file of area_name, opening it (an existing
// file, positioned at its end) when it is not the one open.
void append_record(appender_state& state, const area_file_set& files, std::string_view area_name,
                   const std::uint8_t* record, std::size_t size);

// Closes the open area file, if any.
void close_area_file(appender_state& state);

}  // namespace star290
