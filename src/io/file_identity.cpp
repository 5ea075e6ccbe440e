#include "io/file_identity.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "io/native_file.h"

namespace star290 {
namespace {

#ifdef _WIN32
// The file's identity from its handle, which Windows' stat lacks (no inode,
// whole seconds); false unless `path` is a regular file.
bool identify_one(const std::string& path, file_identity& id) {
  if (native::watched(native::file_call::stat, -1, path.c_str()) != 0) return false;
  const HANDLE file = CreateFileW(native::system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const auto high_low = [](DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | std::uint64_t{low};
  };
  // Windows counts time in 100-nanosecond steps from 1601; from 1970 on, as
  // on Linux, nanoseconds fit.
  constexpr std::int64_t steps_1601_to_1970 = 116444736000000000;
  const auto written = static_cast<std::int64_t>(
      high_low(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  id = {path, info.dwVolumeSerialNumber, high_low(info.nFileIndexHigh, info.nFileIndexLow),
        static_cast<std::int64_t>(high_low(info.nFileSizeHigh, info.nFileSizeLow)),
        (written - steps_1601_to_1970) * 100};
  return true;
}
#else
// A run checks every input file in every pass: the path goes to stat(2) as
// it is, and id.path keeps its storage, with no allocation on the way.
bool identify_one(const std::string& path, file_identity& id) {
  native::file_status info{};
  if (native::status_of(path, info) != 0 || !S_ISREG(info.st_mode)) return false;
  id.path.assign(path);
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.inode = static_cast<std::uint64_t>(info.st_ino);
  id.size = static_cast<std::int64_t>(info.st_size);
  id.mtime_ns = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}
#endif

}  // namespace

bool identify(const std::string& path, file_identity& id) {
  if (identify_one(path, id)) return true;
  for (const char* suffix : {".gz", ".bz2"}) {
    if (identify_one(path + suffix, id)) return true;
  }
  return false;
}

}  // namespace star290
