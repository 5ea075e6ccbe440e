// The few descriptor calls the file layer makes, alike on Linux and Windows:
// opening by path (a wide-character path on Windows, in binary mode and not
// inherited by child processes), reading and writing counts beyond what one
// call takes, positioned reads and writes, and cutting a file.
//
// A failed call sets errno. On Windows it also leaves the system's own code
// (GetLastError) in _doserrno, which each call here clears first, so that
// system_error_code() tells that code, or 0 where the C runtime itself
// refused the call.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/path_text.h"

namespace star290::native {

#ifdef _WIN32
using io_result = long long;

// The Windows code of the call of this file that just failed; 0 when there
// is none (errno alone tells the failure).
inline unsigned long system_error_code() { return _doserrno; }
inline void clear_system_error() { _doserrno = 0; }
#else
using io_result = ssize_t;
#endif

// open(2) on the path (UTF-8); -1 with errno set when it fails.
inline int open_file(const std::string& path, int flags, int mode = 0666) {
#ifdef _WIN32
  clear_system_error();
  return ::_wopen(wide_text(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
#else
  return ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
}

// Reads or writes up to `count` bytes; as read(2) and write(2).
inline io_result read_some(int fd, void* data, std::size_t count) {
#ifdef _WIN32
  clear_system_error();
  return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
#else
  return ::read(fd, data, count);
#endif
}

inline io_result write_some(int fd, const void* data, std::size_t count) {
#ifdef _WIN32
  clear_system_error();
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
#else
  return ::write(fd, data, count);
#endif
}

// As pread(2) and pwrite(2). On Windows (native_file_windows.cpp) a
// ReadFile or WriteFile at an offset; it moves the descriptor's position,
// which the callers of these do not rely on.
#ifdef _WIN32
io_result read_some_at(int fd, void* data, std::size_t count, std::int64_t offset);
io_result write_some_at(int fd, const void* data, std::size_t count, std::int64_t offset);
#else
inline io_result read_some_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  return ::pread(fd, data, count, static_cast<off_t>(offset));
}

inline io_result write_some_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  return ::pwrite(fd, data, count, static_cast<off_t>(offset));
}
#endif

inline std::int64_t seek_to(int fd, std::int64_t position) {
#ifdef _WIN32
  clear_system_error();
  return ::_lseeki64(fd, position, SEEK_SET);
#else
  return ::lseek(fd, static_cast<off_t>(position), SEEK_SET);
#endif
}

// The descriptor's position; -1 with errno set when it cannot be told.
inline std::int64_t position_of(int fd) {
#ifdef _WIN32
  clear_system_error();
  return ::_lseeki64(fd, 0, SEEK_CUR);
#else
  return ::lseek(fd, 0, SEEK_CUR);
#endif
}

// 0, or -1 with errno set.
inline int truncate_to(int fd, std::int64_t size) {
#ifdef _WIN32
  clear_system_error();
  const int error = ::_chsize_s(fd, size);
  if (error == 0) return 0;
  errno = error;
  return -1;
#else
  return ::ftruncate(fd, static_cast<off_t>(size));
#endif
}

inline int close_file(int fd) {
#ifdef _WIN32
  clear_system_error();
  return ::_close(fd);
#else
  return ::close(fd);
#endif
}

// fstat(2) with a 64-bit size on both systems.
#ifdef _WIN32
using file_status = struct _stat64;
inline int status_of(int fd, file_status& info) {
  clear_system_error();
  return ::_fstat64(fd, &info);
}
inline int status_of(const std::string& path, file_status& info) {
  clear_system_error();
  return ::_wstat64(wide_text(path).c_str(), &info);
}
#else
using file_status = struct stat;
inline int status_of(int fd, file_status& info) { return ::fstat(fd, &info); }
inline int status_of(const std::string& path, file_status& info) {
  return ::stat(path.c_str(), &info);
}
#endif

}  // namespace star290::native
