// What makes a decoded or kept copy of an input file stale: another file,
// or the same file changed.
#pragma once

#include <cstdint>
#include <string>

namespace star290 {

struct file_identity {
  std::string path;
  // The file itself: device and inode on Linux; on Windows the volume's
  // serial number and the file index within it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const file_identity&) const = default;
};

// The file a reader opens for `path`: the plain file, or else its compressed
// form; false when there is none.
bool identify(const std::string& path, file_identity& id);

}  // namespace star290
