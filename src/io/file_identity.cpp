#include "io/file_identity.h"

#include <sys/stat.h>

namespace star290 {

bool identify(const std::string& path, file_identity& id) {
  for (const char* suffix : {"", ".gz", ".bz2"}) {
    struct stat info {};
    const std::string candidate = path + suffix;
    if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    id = {candidate, info.st_dev, info.st_ino, info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
    return true;
  }
  return false;
}

}  // namespace star290
