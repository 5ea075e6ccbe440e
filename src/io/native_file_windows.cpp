#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "io/native_file.h"

namespace star290::native {
namespace {

// The errno value of a Windows error, as the C runtime gives it.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    default:
      return EIO;
  }
}

void fail_with(DWORD error) {
  errno = errno_of(error);
  _doserrno = error;
}

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

DWORD one_call(std::size_t count) {
  return static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
}

}  // namespace

io_result read_some_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD got = 0;
  if (ReadFile(file, data, one_call(count), &got, &at)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  fail_with(error);
  return -1;
}

io_result write_some_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD written = 0;
  if (WriteFile(file, data, one_call(count), &written, &at)) return written;
  fail_with(GetLastError());
  return -1;
}

}  // namespace star290::native
