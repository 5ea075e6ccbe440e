/*
 * Owns one file descriptor and the path it was opened from, and turns failed native calls into an
 * io_error that names the path. The factories open the file, moves hand the descriptor on, and -1
 * marks an object that holds none. Sequential writes go through write_counted and use the file's
 * own position, while write_at and read_at carry their offset along until the whole count is done.
 */
#include "io/binary_file.h"

#include <cerrno>
#include <utility>

#include "io/io_error.h"
#include "io/native_file.h"

namespace star290 {

namespace {

// Throws before a binary_file exists, so the factories below never build one around a negative
// descriptor.
int open_checked(const std::string& path, int flags, int mode = 0666) {
  int fd = native::open_file(path, flags, mode);
  if (fd < 0) throw_last_error(path);
  return fd;
}

}  // namespace

binary_file::~binary_file() {
  if (fd_ >= 0) native::close_file(fd_);
}

// The -1 left in the source keeps its destructor from closing the descriptor a second time.
binary_file::binary_file(binary_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

binary_file& binary_file::operator=(binary_file&& other) noexcept {
  // Without this test a self-move would close the very descriptor the object goes on using.
  if (this != &other) {
    if (fd_ >= 0) native::close_file(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

binary_file binary_file::create(const utf8_path& path) {
  return binary_file(open_checked(path.text(), O_RDWR | O_CREAT | O_TRUNC), path.text());
}

binary_file binary_file::create_private(const utf8_path& path) {
  return binary_file(open_checked(path.text(), O_RDWR | O_CREAT | O_TRUNC, 0600), path.text());
}

binary_file binary_file::open_existing(const utf8_path& path) {
  return binary_file(open_checked(path.text(), O_RDWR), path.text());
}

std::int64_t binary_file::size() const {
  native::file_status info{};
  if (native::status_of(fd_, info) != 0) throw_last_error(path_);
  return static_cast<std::int64_t>(info.st_size);
}

void binary_file::seek(std::int64_t position) {
  if (native::seek_to(fd_, position) < 0) throw_last_error(path_);
}

std::size_t binary_file::write(const void* data, std::size_t count) {
  std::size_t written = 0;
  write_counted(data, count, written);
  return count;
}

// `written` is the caller's variable, so its count survives the exception when a later piece
// fails. One call may take less than asked: of 100 bytes, a first call taking 60 leaves 40 for the
// next round.
void binary_file::write_counted(const void* data, std::size_t count, std::size_t& written) {
  const auto* next = static_cast<const char*>(data);
  std::size_t left = count;
  while (left > 0) {
    const native::io_result n = native::write_some(fd_, next, left);
    if (n < 0) throw_last_error(path_);
    // A device that accepts nothing and reports no error has no room left.
    if (n == 0) throw_io_error(ENOSPC, path_);
    next += n;
    left -= static_cast<std::size_t>(n);
    written += static_cast<std::size_t>(n);
  }
}

void binary_file::write_records(const void* data, std::size_t count, std::size_t record_size) {
  std::size_t written = 0;
  try {
    write_counted(data, count, written);
  } catch (const io_error&) {
    try {
      // What the failed write left in the file, measured from where it began.
      const std::int64_t position = native::position_of(fd_);
      if (position < 0) throw_last_error(path_);
      // The position has moved on by the bytes counted, which gives back where the call began.
      // With 32-byte records, a start of 320 and 70 bytes landed, 70 % 32 = 6 and the file is cut
      // to 384, two whole records; with only 20 landed it is cut back to 320.
      const std::int64_t start = position - static_cast<std::int64_t>(written);
      const std::int64_t landed = size() - start;
      const auto whole = static_cast<std::int64_t>(record_size);
      if (landed > 0) truncate(start + landed - landed % whole);
    } catch (const io_error&) {
      // The write's error is the one to report.
    }
    throw;
  }
}

void binary_file::write_at(std::int64_t offset, const void* data, std::size_t count) {
  const auto* next = static_cast<const char*>(data);
  while (count > 0) {
    const native::io_result written = native::write_some_at(fd_, next, count, offset);
    if (written == 0) throw_io_error(ENOSPC, path_);
    if (written < 0) throw_last_error(path_);
    next += written;
    count -= static_cast<std::size_t>(written);
    offset += written;
  }
}

void binary_file::read_at(std::int64_t offset, void* data, std::size_t count) const {
  auto* next = static_cast<char*>(data);
  while (count > 0) {
    const native::io_result got = native::read_some_at(fd_, next, count, offset);
    // End of file is no system error and leaves no code to pick up, so EIO is named here.
    if (got == 0) throw_io_error(EIO, path_, file_action::reading);
    if (got < 0) throw_last_error(path_, file_action::reading);
    next += got;
    count -= static_cast<std::size_t>(got);
    offset += got;
  }
}

void binary_file::truncate(std::int64_t size) {
  if (native::truncate_to(fd_, size) != 0) throw_last_error(path_);
}

void binary_file::close() {
  // Linux releases the descriptor even when close fails, so it is never
  // closed a second time.
  int fd = std::exchange(fd_, -1);
  if (native::close_file(fd) != 0) throw_last_error(path_);
}

}  // namespace star290
