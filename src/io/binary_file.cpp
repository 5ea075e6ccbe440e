#include "io/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/io_error.h"

namespace star290 {

namespace {

int open_checked(const std::filesystem::path& path, int flags, mode_t mode = 0666) {
  int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0) throw_io_error(errno, path.string());
  return fd;
}

}  // namespace

binary_file::~binary_file() {
  if (fd_ >= 0) ::close(fd_);
}

binary_file::binary_file(binary_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

binary_file& binary_file::operator=(binary_file&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

binary_file binary_file::create(const std::filesystem::path& path) {
  return binary_file(open_checked(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC), path.string());
}

binary_file binary_file::create_private(const std::filesystem::path& path) {
  return binary_file(open_checked(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                     path.string());
}

binary_file binary_file::open_existing(const std::filesystem::path& path) {
  return binary_file(open_checked(path, O_RDWR | O_CLOEXEC), path.string());
}

std::int64_t binary_file::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw_io_error(errno, path_);
  return static_cast<std::int64_t>(info.st_size);
}

void binary_file::seek(std::int64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) throw_io_error(errno, path_);
}

std::size_t binary_file::write(const void* data, std::size_t count) {
  const auto* next = static_cast<const char*>(data);
  std::size_t left = count;
  while (left > 0) {
    ssize_t written = ::write(fd_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_io_error(errno, path_);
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
    const ssize_t written = ::pwrite(fd_, next, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw_io_error(written == 0 ? ENOSPC : errno, path_);
    next += written;
    count -= static_cast<std::size_t>(written);
    offset += written;
  }
}

void binary_file::read_at(std::int64_t offset, void* data, std::size_t count) {
  auto* next = static_cast<char*>(data);
  while (count > 0) {
    const ssize_t got = ::pread(fd_, next, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw_io_error(got == 0 ? EIO : errno, path_);
    next += got;
    count -= static_cast<std::size_t>(got);
    offset += got;
  }
}

void binary_file::truncate(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw_io_error(errno, path_);
}

void binary_file::close() {
  // Linux releases the descriptor even when close fails, so it is never
  // closed a second time.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) throw_io_error(errno, path_);
}

}  // namespace star290
