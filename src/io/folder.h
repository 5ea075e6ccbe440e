// Folders and paths: what a path names, what a folder holds, making folders
// and taking a file away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/path_text.h"

namespace star290 {

// What a path names, a link followed to what it names.
enum class path_kind : std::uint8_t {
  nothing,  // no such file or folder
  folder,
  file,     // any other kind: a regular file, a device, a pipe
  unknown,  // it cannot be looked at (no permission on a folder above it, ...)
};
path_kind kind_of(const utf8_path& path);

// Makes the folder and any folders above it that are missing; a failure
// throws io_error naming `path`.
void make_folders(const utf8_path& path);

// Makes the one folder `path` (the folder above it must be there): true when
// it made it, false when something of that name is there already; any other
// failure throws io_error naming `path`.
bool make_new_folder(const utf8_path& path);

// Makes a new folder named `stem` followed by six random letters and digits,
// readable by this user alone where the system has such rights; returns its
// path. A failure throws io_error naming the folder it tried last.
std::string make_unique_folder(const std::string& stem);

// Takes away the folder and everything in it; a failure is left unsaid.
void remove_folder_tree(const utf8_path& path) noexcept;

// Takes away a regular file, such as one left cut short by a failed write;
// anything else (a device, a folder, nothing) is left as it is, and a
// failure is left unsaid.
void remove_regular_file(const utf8_path& path) noexcept;

// The names of the entries of a folder, read once, to ask which files it may
// hold without opening each one. A name it holds may still fail to open (a
// link to nothing, a folder, no permission); one it does not hold is not
// there. Names are matched ignoring the case of ASCII letters, as a folder on
// a case-insensitive file system (Windows, a FAT stick) matches them, and a
// name with other non-ASCII bytes is always possibly there.
class folder_listing {
 public:
  // Lists `dir`; a folder that cannot be listed (missing, not a folder, not
  // readable) leaves every name possibly there, so the caller's opens tell.
  explicit folder_listing(const utf8_path& dir);

  bool listed() const { return listed_; }
  // Why it could not be listed: errno; 0 when it was.
  int error() const { return error_; }
  // Every entry's name, in the order the system gave them; empty when the
  // folder could not be listed.
  const std::vector<std::string>& names() const { return names_; }
  // False only when the folder was listed and holds no entry of that name.
  bool may_hold(std::string_view name) const;

 private:
  bool listed_ = false;
  int error_ = 0;
  std::vector<std::string> names_;   // as listed
  std::vector<std::string> folded_;  // ASCII lower case, sorted
};

}  // namespace star290
