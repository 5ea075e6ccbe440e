// The few calls the file layer makes of the operating system, alike on Linux
// and Windows: opening by path (a wide-character path on Windows, in binary
// mode and not inherited by child processes), reading and writing counts
// beyond what one call takes, positioned reads and writes, cutting a file,
// and making, listing and removing folders and files. Every file operation
// of the program passes through here, and nowhere else.
//
// On Windows every path goes to the system as system_path makes it, so a
// path of 260 characters or more works on every Windows, whatever the
// system's long-path setting.
//
// A failed call sets errno. On Windows it also leaves the system's own code
// (GetLastError) in _doserrno, which each call here clears first, so that
// system_error_code() tells that code, or 0 where the C runtime itself
// refused the call. A call interrupted by a signal (EINTR) is made again,
// except close, which has released the descriptor whatever it says.
//
// A test may watch these calls (call_watch): count them, fail one with an
// error of its choice, or make a read or write short. Nothing in the programs
// sets a watch; unwatched, a call costs one load and one branch more.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/path_text.h"

namespace star290::native {

#ifdef _WIN32
using io_result = long long;

// The UTF-16 path the wide calls take for the UTF-8 `path`: as it is, unless
// it reaches 248 characters (the shortest limit, the one for making a
// folder) once made whole; then the whole path (from the current folder,
// "." and ".." resolved, "/" as "\") in its \\?\ form, \\?\UNC\ for a
// network path. A path given in the \\?\ form stays as it is.
std::wstring system_path(const std::string& path);

// The Windows code of the call of this file that just failed; 0 when there
// is none (errno alone tells the failure).
inline unsigned long system_error_code() { return _doserrno; }
inline void clear_system_error() { _doserrno = 0; }
#else
using io_result = ssize_t;
inline unsigned long system_error_code() { return 0; }
inline void clear_system_error() {}
#endif

// A failure kept while other calls are made: errno and the system's code.
struct failure {
  int error = 0;
  unsigned long code = 0;
};
inline failure last_failure() { return {errno, system_error_code()}; }
// Makes `kept` the failure of the last call again.
inline void restore(const failure& kept) {
  errno = kept.error;
#ifdef _WIN32
  _doserrno = kept.code;
#endif
}

// The kinds of call below, as a watch tells them apart.
enum class file_call : std::uint8_t {
  open,         // open_file
  read,         // read_some, read_some_at
  write,        // write_some, write_some_at
  seek,         // seek_to, position_of
  stat,         // status_of, is_folder_itself
  truncate,     // truncate_to
  close,        // close_file
  make_folder,  // make_folder
  list_folder,  // list_folder
  remove,       // remove_file, remove_folder
};
inline constexpr int file_call_kinds = 10;

// What a test puts between the file layer and the system. Its calls come
// from whichever thread makes the file call.
class call_watch {
 public:
  // Before every call of `kind` on the descriptor `fd` (-1 for a call by
  // path) or the path `path` (null for a call on a descriptor): 0 lets the
  // call go on, any other value is the errno it fails with instead. For a
  // read or a write it may lower `count`, the bytes asked for, to at least 1:
  // the call then moves fewer bytes than its caller asked.
  virtual int before(file_call kind, int fd, const char* path, std::size_t& count) = 0;
  // After an open gave `fd` for `path`; before `fd` is closed.
  virtual void opened(int fd, const char* path) = 0;
  virtual void closing(int fd) = 0;

 protected:
  ~call_watch() = default;
};

// The watch of every file call from now on; null for none.
inline std::atomic<call_watch*> watching{nullptr};

// What the watch says of the call about to be made: 0, or the errno it
// fails with (errno is then set to it).
inline int watched(file_call kind, int fd, const char* path, std::size_t& count) {
  call_watch* const watch = watching.load(std::memory_order_acquire);
  if (watch == nullptr) [[likely]]
    return 0;
  const int error = watch->before(kind, fd, path, count);
  if (error != 0) {
    clear_system_error();
    errno = error;
  }
  return error;
}

inline int watched(file_call kind, int fd, const char* path) {
  std::size_t count = 0;
  return watched(kind, fd, path, count);
}

// Makes the call unless the watch fails it, and makes it again while a
// signal interrupts it. `call` sees `count` as the watch left it.
template <typename Call>
auto retried(file_call kind, int fd, const char* path, std::size_t& count, Call call) {
  for (;;) {
    decltype(call()) result = -1;
    if (watched(kind, fd, path, count) == 0) result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

template <typename Call>
auto retried(file_call kind, int fd, const char* path, Call call) {
  std::size_t count = 0;
  return retried(kind, fd, path, count, call);
}

// open(2) on the path (UTF-8); -1 with errno set when it fails.
inline int open_file(const std::string& path, int flags, int mode = 0666) {
  const int fd = retried(file_call::open, -1, path.c_str(), [&] {
    clear_system_error();
#ifdef _WIN32
    return ::_wopen(system_path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
#else
    return ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
  });
  if (fd >= 0) {
    if (call_watch* const watch = watching.load(std::memory_order_acquire)) [[unlikely]]
      watch->opened(fd, path.c_str());
  }
  return fd;
}

// Reads or writes up to `count` bytes; as read(2) and write(2).
inline io_result read_some(int fd, void* data, std::size_t count) {
  return retried(file_call::read, fd, nullptr, count, [&]() -> io_result {
    clear_system_error();
#ifdef _WIN32
    return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
#else
    return ::read(fd, data, count);
#endif
  });
}

inline io_result write_some(int fd, const void* data, std::size_t count) {
  return retried(file_call::write, fd, nullptr, count, [&]() -> io_result {
    clear_system_error();
#ifdef _WIN32
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
#else
    return ::write(fd, data, count);
#endif
  });
}

// As pread(2) and pwrite(2). On Windows (native_file_windows.cpp) a
// ReadFile or WriteFile at an offset; it moves the descriptor's position,
// which the callers of these do not rely on.
#ifdef _WIN32
io_result system_read_at(int fd, void* data, std::size_t count, std::int64_t offset);
io_result system_write_at(int fd, const void* data, std::size_t count, std::int64_t offset);
#else
inline io_result system_read_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  return ::pread(fd, data, count, static_cast<off_t>(offset));
}
inline io_result system_write_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  return ::pwrite(fd, data, count, static_cast<off_t>(offset));
}
#endif

inline io_result read_some_at(int fd, void* data, std::size_t count, std::int64_t offset) {
  return retried(file_call::read, fd, nullptr, count,
                 [&] { return system_read_at(fd, data, count, offset); });
}

inline io_result write_some_at(int fd, const void* data, std::size_t count, std::int64_t offset) {
  return retried(file_call::write, fd, nullptr, count,
                 [&] { return system_write_at(fd, data, count, offset); });
}

inline std::int64_t seek_to(int fd, std::int64_t position) {
  return retried(file_call::seek, fd, nullptr, [&]() -> std::int64_t {
    clear_system_error();
#ifdef _WIN32
    return ::_lseeki64(fd, position, SEEK_SET);
#else
    return ::lseek(fd, static_cast<off_t>(position), SEEK_SET);
#endif
  });
}

// The descriptor's position; -1 with errno set when it cannot be told.
inline std::int64_t position_of(int fd) {
  return retried(file_call::seek, fd, nullptr, [&]() -> std::int64_t {
    clear_system_error();
#ifdef _WIN32
    return ::_lseeki64(fd, 0, SEEK_CUR);
#else
    return ::lseek(fd, 0, SEEK_CUR);
#endif
  });
}

// 0, or -1 with errno set.
inline int truncate_to(int fd, std::int64_t size) {
  return retried(file_call::truncate, fd, nullptr, [&] {
    clear_system_error();
#ifdef _WIN32
    const int error = ::_chsize_s(fd, size);
    if (error == 0) return 0;
    errno = error;
    return -1;
#else
    return ::ftruncate(fd, static_cast<off_t>(size));
#endif
  });
}

// 0, or -1 with errno set. The descriptor is released either way; a close
// that a signal interrupted has released it too, and is not an error.
inline int close_file(int fd) {
  // A close the watch fails still releases the descriptor, as the system's does.
  const int refused = watched(file_call::close, fd, nullptr);
  if (call_watch* const watch = watching.load(std::memory_order_acquire)) [[unlikely]]
    watch->closing(fd);
  clear_system_error();
#ifdef _WIN32
  int result = ::_close(fd);
#else
  int result = ::close(fd);
#endif
  if (refused != 0) {
    clear_system_error();
    errno = refused;
    result = -1;
  }
  return result != 0 && errno == EINTR ? 0 : result;
}

// fstat(2) with a 64-bit size on both systems.
#ifdef _WIN32
using file_status = struct _stat64;
#else
using file_status = struct stat;
#endif

#ifdef _WIN32
// The kind, size and times of the file or folder at `path` (the C runtime's
// stat takes no path in the \\?\ form); in native_file_windows.cpp.
int system_status_of(const std::string& path, file_status& info);
#endif

inline int status_of(int fd, file_status& info) {
  return retried(file_call::stat, fd, nullptr, [&] {
    clear_system_error();
#ifdef _WIN32
    return ::_fstat64(fd, &info);
#else
    return ::fstat(fd, &info);
#endif
  });
}

inline int status_of(const std::string& path, file_status& info) {
  return retried(file_call::stat, -1, path.c_str(), [&] {
    clear_system_error();
#ifdef _WIN32
    return system_status_of(path, info);
#else
    return ::stat(path.c_str(), &info);
#endif
  });
}

// Folders and the removal of entries. Each returns 0, or -1 with errno set.
#ifdef _WIN32
// In native_file_windows.cpp, over the wide calls, each path as system_path
// makes it.
int system_make_folder(const std::string& path, bool private_to_user);
int system_is_folder_itself(const std::string& path, bool& folder);
int system_list_folder(const std::string& path, std::vector<std::string>& names);
int system_remove_file(const std::string& path);
int system_remove_folder(const std::string& path);
#else
inline int system_make_folder(const std::string& path, bool private_to_user) {
  return ::mkdir(path.c_str(), private_to_user ? 0700 : 0777);
}
inline int system_is_folder_itself(const std::string& path, bool& folder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  folder = S_ISDIR(info.st_mode);
  return 0;
}
inline int system_list_folder(const std::string& path, std::vector<std::string>& names) {
  DIR* const dir = ::opendir(path.c_str());
  if (dir == nullptr) return -1;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0 ? 0 : -1;
}
inline int system_remove_file(const std::string& path) { return ::unlink(path.c_str()); }
inline int system_remove_folder(const std::string& path) { return ::rmdir(path.c_str()); }
#endif

// Makes the one folder `path`; private_to_user: only this user may enter it,
// where the system has such rights.
inline int make_folder(const std::string& path, bool private_to_user = false) {
  return retried(file_call::make_folder, -1, path.c_str(),
                 [&] { return system_make_folder(path, private_to_user); });
}

// Whether `path` is a folder itself, not a link to one (nor anything else).
inline int is_folder_itself(const std::string& path, bool& folder) {
  return retried(file_call::stat, -1, path.c_str(),
                 [&] { return system_is_folder_itself(path, folder); });
}

// The names in the folder, "." and ".." left out, in the order the system
// gives them; on a failure `names` holds nothing.
inline int list_folder(const std::string& path, std::vector<std::string>& names) {
  return retried(file_call::list_folder, -1, path.c_str(), [&] {
    names.clear();
    const int result = system_list_folder(path, names);
    if (result != 0) names.clear();
    return result;
  });
}

// Removes a file (or a link), or an empty folder.
inline int remove_file(const std::string& path) {
  return retried(file_call::remove, -1, path.c_str(), [&] { return system_remove_file(path); });
}
inline int remove_folder(const std::string& path) {
  return retried(file_call::remove, -1, path.c_str(), [&] { return system_remove_folder(path); });
}

}  // namespace star290::native
