#include <direct.h>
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

io_result system_read_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD got = 0;
  if (ReadFile(file, data, one_call(count), &got, &at)) return got;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  fail_with(error);
  return -1;
}

io_result system_write_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD written = 0;
  if (WriteFile(file, data, one_call(count), &written, &at)) return written;
  fail_with(GetLastError());
  return -1;
}

int system_make_folder(const std::string& path, bool /*private_to_user*/) {
  // A new folder takes the rights of the one above it, which keep other
  // users out of a user's own folders.
  return ::_wmkdir(wide_text(path).c_str());
}

int system_is_folder_itself(const std::string& path, bool& folder) {
  const DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    fail_with(GetLastError());
    return -1;
  }
  // A link to a folder (a junction, a symbolic link) is not the folder.
  folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return 0;
}

int system_list_folder(const std::string& path, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wide_text(join_path(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    fail_with(GetLastError());
    return -1;
  }
  do {
    const std::string name = utf8_text(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error == ERROR_NO_MORE_FILES) return 0;
  fail_with(error);
  return -1;
}

int system_remove_file(const std::string& path) {
  const std::wstring wide = wide_text(path);
  if (::_wunlink(wide.c_str()) == 0) return 0;
  // A link to a folder goes as a folder does.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ::_wrmdir(wide.c_str());
  return -1;
}

int system_remove_folder(const std::string& path) { return ::_wrmdir(wide_text(path).c_str()); }

}  // namespace star290::native
