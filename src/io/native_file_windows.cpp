/*
 * Does the file layer's work through the wide Windows calls. UTF-8 paths pass through system_path
 * on their way to the system, which lets long ones work. Failures come back the C runtime's way:
 * -1, with errno and _doserrno set from the system's error code. That code must be read before
 * another system call can replace it, which sets the order of steps in the listing and removing
 * code.
 */
#include <direct.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "io/native_file.h"

namespace star290::native {
namespace {

// The errno value of a Windows error, as the C runtime gives it.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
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
  // Several codes share one errno value, as both disk-full codes give ENOSPC; _doserrno keeps the
  // exact one.
  _doserrno = error;
}

// The last call's failure, as errno and the system's code; -1.
int failed() {
  fail_with(GetLastError());
  return -1;
}

bool starts_with(const std::wstring& text, const wchar_t* start) {
  // With position 0, rfind can match only at the start and does not search the rest.
  return text.rfind(start, 0) == 0;
}

// Windows counts time in 100-nanosecond steps from 1601.
std::int64_t seconds_since_1970(FILETIME time) {
  constexpr std::int64_t steps_1601_to_1970 = 116444736000000000;
  const auto steps = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                               std::uint64_t{time.dwLowDateTime});
  // Whole seconds, the rest dropped: 116444736015000000 steps give 1.
  return (steps - steps_1601_to_1970) / 10000000;
}

// Splits the offset into the two 32-bit halves the system takes: 0x100000002 gives Offset 2 and
// OffsetHigh 1.
OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// The system takes a 32-bit count, so one call moves at most 1 GiB. A request for 5 GiB comes back
// short, and the caller has to go on from there.
DWORD one_call(std::size_t count) {
  return static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
}

}  // namespace

std::wstring system_path(const std::string& path) {
  // The limit of CreateDirectoryW: MAX_PATH less room for an 8.3 name.
  constexpr std::size_t shortest_limit = MAX_PATH - 12;
  std::wstring wide = wide_text(path);
  if (starts_with(wide, L"\\\\?\\")) return wide;
  // Without a buffer the call returns the size needed, final null included, so size - 1 is the
  // path's length. The full path is measured because a short relative path can still be too long
  // once made whole.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // The limit is 260 - 12 = 248: a full path of 247 characters goes as given, one of 248 gets the
  // prefix.
  if (size == 0 || size - 1 < shortest_limit) return wide;
  std::wstring whole(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, whole.data(), nullptr);
  // On success the length leaves out the null and is below size. A larger value means the path
  // grew between the calls, as when another thread changes the current folder.
  if (length == 0 || length >= size) return wide;
  whole.resize(length);
  if (starts_with(whole, L"\\\\.\\")) return whole;  // a device: \\.\COM1
  // \\server\share\db becomes \\?\UNC\server\share\db. The system does not resolve "..", "." or
  // "/" after the prefix, so it may only go before a path already made whole.
  if (starts_with(whole, L"\\\\")) return L"\\\\?\\UNC\\" + whole.substr(2);
  return L"\\\\?\\" + whole;
}

int system_status_of(const std::string& path, file_status& info) {
  clear_system_error();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data))
    return failed();
  // Written only after the query succeeded, so a failure leaves the caller's info as it was.
  info = file_status{};
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.st_mode = static_cast<unsigned short>((folder ? _S_IFDIR | _S_IEXEC : _S_IFREG) | _S_IREAD |
                                             (read_only ? 0 : _S_IWRITE));
  info.st_nlink = 1;
  info.st_size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) |
                                           std::uint64_t{data.nFileSizeLow});
  info.st_mtime = seconds_since_1970(data.ftLastWriteTime);
  info.st_atime = seconds_since_1970(data.ftLastAccessTime);
  // On Windows st_ctime holds the creation time, not the last change of status as on POSIX.
  info.st_ctime = seconds_since_1970(data.ftCreationTime);
  return 0;
}

int system_make_folder(const std::string& path, bool /*private_to_user*/) {
  // A new folder takes the rights of the one above it, which keep other
  // users out of a user's own folders.
  return CreateDirectoryW(system_path(path).c_str(), nullptr) ? 0 : failed();
}

int system_is_folder_itself(const std::string& path, bool& folder) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  // On failure `folder` is left unset.
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
  // A link to a folder (a junction, a symbolic link) is not the folder.
  folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return 0;
}

int system_list_folder(const std::string& path, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  // FindExInfoBasic leaves out the short 8.3 names, which are not used here, and the large fetch
  // asks for more entries per query.
  const HANDLE search =
      FindFirstFileExW(system_path(join_path(path, "*")).c_str(), FindExInfoBasic, &found,
                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return failed();
  do {
    const std::string name = utf8_text(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false at the end and on failure alike; only the code tells which. It is
  // read before FindClose can replace it.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error == ERROR_NO_MORE_FILES) return 0;
  // A listing cut short by an error is not handed on as if it were whole.
  names.clear();
  fail_with(error);
  return -1;
}

int system_remove_file(const std::string& path) {
  const std::wstring wide = system_path(path);
  if (DeleteFileW(wide.c_str())) return 0;
  // A link to a folder goes as a folder does.
  const DWORD error = GetLastError();
  // This call may replace the last error, so DeleteFileW's own was saved first and is the one
  // reported when the path is no folder.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return RemoveDirectoryW(wide.c_str()) ? 0 : failed();
  fail_with(error);
  return -1;
}

int system_remove_folder(const std::string& path) {
  return RemoveDirectoryW(system_path(path).c_str()) ? 0 : failed();
}

io_result system_read_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  // The offset given here decides where the read starts, whatever the descriptor's current
  // position.
  OVERLAPPED at = at_offset(offset);
  DWORD got = 0;
  if (ReadFile(file, data, one_call(count), &got, &at)) return got;
  const DWORD error = GetLastError();
  // With an offset given, a read that starts at or past the end fails with this code; it becomes
  // 0, as the C runtime's read reports the end.
  if (error == ERROR_HANDLE_EOF) return 0;
  fail_with(error);
  return -1;
}

io_result system_write_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD written = 0;
  // The count written may be less than asked, since one_call caps it.
  if (WriteFile(file, data, one_call(count), &written, &at)) return written;
  fail_with(GetLastError());
  return -1;
}

}  // namespace star290::native
