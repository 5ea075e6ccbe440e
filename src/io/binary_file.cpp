#include "io/binary_file.h"

#include <cerrno>
#include <utility>

#include "io/io_error.h"
#include "io/native_file.h"

namespace star290 {

namespace {

int open_checked(const std::string& path, int flags, int mode = 0666) {
  int fd = native::open_file(path, flags, mode);
  if (fd < 0) throw_last_error(path);
  return fd;
}

}  // namespace

binary_file::~binary_file() {
  if (fd_ >= 0) native::close_file(fd_);
}

binary_file::binary_file(binary_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

binary_file& binary_file::operator=(binary_file&& other) noexcept {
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
  const auto* next = static_cast<const char*>(data);
  std::size_t left = count;
  while (left > 0) {
    native::io_result written = native::write_some(fd_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_last_error(path_);
    }
    // A device that accepts nothing and reports no error has no room left.
    if (written == 0) throw_io_error(ENOSPC, path_);
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return count;
}

void binary_file::write_at(std::int64_t offset, const void* data, std::size_t count) {
  const auto* next = static_cast<const char*>(data);
  while (count > 0) {
    const native::io_result written = native::write_some_at(fd_, next, count, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) throw_io_error(ENOSPC, path_);
    if (written < 0) throw_last_error(path_);
    next += written;
    count -= static_cast<std::size_t>(written);
    offset += written;
  }
}

void binary_file::read_at(std::int64_t offset, void* data, std::size_t count) {
  auto* next = static_cast<char*>(data);
  while (count > 0) {
    const native::io_result got = native::read_some_at(fd_, next, count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) throw_io_error(EIO, path_);
    if (got < 0) throw_last_error(path_);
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
