// Reading a star database back: the 290 area files of one abbreviation in a
// folder, each a header and then its records in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/input_file.h"
#include "io/path_text.h"
#include "stardb/area_format.h"

namespace star290 {

// The abbreviations of the databases in a folder: every ABB for which a file
// ABB_<area name> exists, sorted, each once. A folder that cannot be listed
// throws io_error naming it.
std::vector<std::string> find_database_abbreviations(const utf8_path& dir);

// The path of an area file: dir/ABB_<area name>.
std::string area_file_path(const std::string& dir, const std::string& abbreviation,
                           const std::string& area_name);

// One area file opened for reading, read strictly forward through a bounded
// buffer. Read failures throw io_error naming the file.
class area_file_reader {
 public:
  area_file_reader() = default;
  ~area_file_reader();
  area_file_reader(const area_file_reader&) = delete;
  area_file_reader& operator=(const area_file_reader&) = delete;

  // Opens an existing regular file and reads its header; the problem when it
  // cannot be opened.
  read_problem open(const std::string& path);
  std::uint64_t size() const { return size_; }

  // The header bytes; a file shorter than a header has only header_length()
  // of them, the rest zero.
  const header_bytes& header() const { return header_; }
  std::size_t header_length() const { return header_length_; }

  // The number of whole records of `record_bytes` after the header, and the
  // bytes of a last record cut short.
  std::uint64_t whole_records(std::size_t record_bytes) const;
  std::size_t trailing_bytes(std::size_t record_bytes) const;

  // The next whole record, or null after the last one; the bytes stay valid
  // until the next call. Every call must use the same record size.
  const std::uint8_t* next_record(std::size_t record_bytes);

  void close();

 private:
  input_file file_;
  std::string path_;
  std::uint64_t size_ = 0;
  header_bytes header_{};
  std::size_t header_length_ = 0;
  std::uint64_t records_read_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
};

}  // namespace star290
