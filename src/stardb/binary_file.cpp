/*
 * Keeps one POSIX descriptor per object and throws an error naming the path when a call on it
 * fails, except for the quiet closes in the destructor and move assignment. Moves leave -1 behind,
 * so one owner at a time closes the descriptor. seek and write share the kernel's file offset, so
 * a write starts where the last of them ended. open_regular_for_reading stands apart, reporting
 * through its return value and `error`.
 */
#include "stardb/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "stardb/io_error.h"

namespace star290 {

namespace {

int open_checked(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags, 0666);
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
  // Without this test a self-move would close the descriptor it is meant to keep.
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

int open_regular_for_reading(const std::string& path, int& error, std::int64_t& size) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  // The code is already saved in `error`, since close may overwrite errno; `size` stays untouched
  // on failure.
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::int64_t>(info.st_size);
  return fd;
}

binary_file binary_file::open_existing(const std::filesystem::path& path) {
  return binary_file(open_checked(path, O_RDWR | O_CLOEXEC), path.string());
}

void binary_file::fail(int code) const { throw_io_error(code, path_); }

std::int64_t binary_file::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) fail(errno);
  return static_cast<std::int64_t>(info.st_size);
}

void binary_file::seek(std::int64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) fail(errno);
}

std::size_t binary_file::write(const void* data, std::size_t count) {
  const auto* next = static_cast<const char*>(data);
  std::size_t left = count;
  // One call may take fewer bytes than asked: if 4 of 10 are taken, the next turn offers the other
  // 6. A failure midway leaves the earlier bytes in the file.
  while (left > 0) {
    ssize_t written = ::write(fd_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A device that accepts nothing and reports no error has no room left.
    if (written == 0) fail(ENOSPC);
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return count;
}

// The file offset does not move, so after a cut below it the next write leaves a gap of zeros
// unless the caller seeks first.
void binary_file::truncate(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail(errno);
}

void binary_file::close() {
  // Linux releases the descriptor even when close fails, so it is never
  // closed a second time.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail(errno);
}

}  // namespace star290
