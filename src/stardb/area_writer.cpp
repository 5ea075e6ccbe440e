#include "stardb/area_writer.h"

#include "io/binary_file.h"
#include "io/io_error.h"

namespace star290 {
namespace {

// An area's buffer is written once it holds this many bytes.
constexpr std::size_t area_buffer_limit = 64 * 1024;

}  // namespace

area_writer::~area_writer() {
  for (std::size_t area = 0; area < pending_.size(); ++area) {
    try {
      flush_area(area);
    } catch (const io_error&) {
      // Already unwinding from the error that ended the run.
    }
  }
}

void area_writer::append(std::uint16_t area, const std::uint8_t* record) {
  std::vector<std::uint8_t>& buffer = pending_.at(area);
  buffer.insert(buffer.end(), record, record + record_size(type_));
  if (buffer.size() >= area_buffer_limit) flush_area(area);
}

void area_writer::flush() {
  for (std::size_t area = 0; area < pending_.size(); ++area) flush_area(area);
}

void area_writer::flush_area(std::size_t area) {
  std::vector<std::uint8_t>& buffer = pending_[area];
  if (buffer.empty()) return;
  // The records leave the buffer whether or not the write succeeds: after a
  // failure the run ends, and they must not be written twice.
  std::vector<std::uint8_t> records;
  records.swap(buffer);
  binary_file file = binary_file::open_existing(files_.path_of(area_names[area]));
  ++opens_;
  const std::int64_t end = file.size();
  file.seek(end);
  try {
    file.write(records.data(), records.size());
  } catch (const io_error&) {
    try {
      const std::int64_t landed = file.size() - end;
      const auto whole = static_cast<std::int64_t>(record_size(type_));
      if (landed > 0) file.truncate(end + landed - landed % whole);
    } catch (const io_error&) {
      // The write's error is the one to report.
    }
    throw;
  }
  file.close();
}

}  // namespace star290
