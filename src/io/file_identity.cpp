#include "io/file_identity.h"

#include "io/native_file.h"

namespace star290 {

bool identify(const std::string& path, file_identity& id) {
  for (const char* suffix : {"", ".gz", ".bz2"}) {
    native::file_status info{};
    const std::string candidate = path + suffix;
    if (native::status_of(std::filesystem::path(candidate), info) != 0 || !S_ISREG(info.st_mode))
      continue;
#ifdef _WIN32
    // Windows has no inode here and whole seconds only.
    const std::int64_t mtime_ns = std::int64_t{info.st_mtime} * 1000000000;
#else
    const std::int64_t mtime_ns =
        std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
#endif
    id = {candidate, static_cast<dev_t>(info.st_dev), static_cast<ino_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), mtime_ns};
    return true;
  }
  return false;
}

}  // namespace star290
