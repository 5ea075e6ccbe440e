/*
 * Finds which star databases a folder holds, builds area file paths and reads one area file
 * forward. Opening stores the file's size and header; each request for a record then returns a
 * pointer into a buffer, refilled when it runs dry. Record counts rest on the size taken at the
 * open, and closing resets the position, so one reader can go through several files in turn.
 */
#include "stardb/database_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "io/folder.h"
#include "io/io_error.h"

namespace star290 {
namespace {

constexpr std::size_t read_buffer_size = std::size_t{1} << 20;

}  // namespace

std::vector<std::string> find_database_abbreviations(const utf8_path& dir) {
  std::set<std::string> found;
  const folder_listing listing(dir);
  if (!listing.listed()) throw_io_error(listing.error(), dir.text(), file_action::reading);
  for (const std::string& name : listing.names()) {
    // The last 8 characters must be an area name with '_' before them: "abc_0808.290" has 12
    // characters, so area_at is 4 and the abbreviation is the first 3. A name under 9 characters
    // gives 0 and is skipped before area_at - 1 could wrap.
    const std::size_t area_at = name.size() >= 9 ? name.size() - 8 : 0;
    if (area_at == 0 || name[area_at - 1] != '_') continue;
    area_cell cell;
    if (decode_area_name(std::string_view(name).substr(area_at), cell))
      found.insert(name.substr(0, area_at - 1));
  }
  return {found.begin(), found.end()};
}

std::string area_file_path(const std::string& dir, const std::string& abbreviation,
                           const std::string& area_name) {
  return join_path(dir, abbreviation + "_" + area_name);
}

area_file_reader::~area_file_reader() { close(); }

read_problem area_file_reader::open(const std::string& path) {
  // A failed open thus leaves no size, path or records of the previous file behind.
  close();
  if (read_problem problem = file_.open(path)) return problem;
  path_ = path;
  size_ = static_cast<std::uint64_t>(file_.size());
  header_ = {};
  header_length_ = file_.read_fully(header_.data(), header_.size());
  return std::nullopt;
}

std::uint64_t area_file_reader::whole_records(std::size_t record_bytes) const {
  // The sizes are unsigned: without the comparison a file shorter than its header would wrap to a
  // huge count.
  return size_ > header_size ? (size_ - header_size) / record_bytes : 0;
}

std::size_t area_file_reader::trailing_bytes(std::size_t record_bytes) const {
  return size_ > header_size ? static_cast<std::size_t>((size_ - header_size) % record_bytes) : 0;
}

const std::uint8_t* area_file_reader::next_record(std::size_t record_bytes) {
  if (!file_.is_open() || records_read_ >= whole_records(record_bytes)) return nullptr;
  if (buffer_end_ - buffer_pos_ < record_bytes) {
    // Whole records per fill, so a record never straddles two fills, and no
    // more than the file has left: a small file gets a small buffer.
    const std::uint64_t records_left = whole_records(record_bytes) - records_read_;
    // The division rounds down: records of 5 bytes give at most 209715 per fill, or 1048575 bytes.
    const std::size_t fill = static_cast<std::size_t>(
        std::min<std::uint64_t>(read_buffer_size / record_bytes, records_left) * record_bytes);
    buffer_.resize(fill);
    const std::size_t left = buffer_end_ - buffer_pos_;
    std::memmove(buffer_.data(), buffer_.data() + buffer_pos_, left);
    buffer_pos_ = 0;
    buffer_end_ = left + file_.read_fully(buffer_.data() + left, fill - left);
    // The size was taken at the open: a file cut since ends here.
    if (buffer_end_ < record_bytes) throw io_error::shrunk("Read beyond end of file", path_);
  }
  const std::uint8_t* record = buffer_.data() + buffer_pos_;
  buffer_pos_ += record_bytes;
  ++records_read_;
  return record;
}

void area_file_reader::close() {
  file_.close();
  path_.clear();
  size_ = 0;
  header_length_ = 0;
  records_read_ = 0;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(buffer_);
  buffer_pos_ = 0;
  buffer_end_ = 0;
}

}  // namespace star290
