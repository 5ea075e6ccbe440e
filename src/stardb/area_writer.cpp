#include "stardb/area_writer.h"

#include "io/io_error.h"

namespace star290 {

area_writer::~area_writer() {
  for (std::size_t area = 0; area < pending_.size(); ++area) {
    try {
      flush_area(area);
    } catch (const io_error&) {
      // Already unwinding from the error that ended the run.
    }
  }
  // The files close quietly with their binary_file.
}

void area_writer::flush() {
  for (std::size_t area = 0; area < pending_.size(); ++area) flush_area(area);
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
  write_out(area, buffer.data(), buffer.size(), &buffer);
  // The buffer keeps its storage for the next records of the area.
  buffer.clear();
}

void area_writer::write_out(std::size_t area, const std::uint8_t* data, std::size_t bytes,
                            std::vector<std::uint8_t>* buffer) {
  binary_file& file = open_[area];
  if (!file.is_open()) {
    binary_file opened = binary_file::open_existing(files_.path_of(area_names[area]));
    ++opens_;
    opened.seek(opened.size());
    file = std::move(opened);
  }
  try {
    file.write_records(data, bytes, record_size(type_));
  } catch (const io_error&) {
    // The records leave the buffer and the file closes: after a failure the
    // run ends, and they must not be written twice.
    if (buffer != nullptr) buffer->clear();
    file = binary_file();
    throw;
  }
}

}  // namespace star290
