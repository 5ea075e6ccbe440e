#include "io/folder.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "io/io_error.h"
#include "io/native_file.h"

namespace star290 {
namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = folded(c);
  return text;
}

// The order of names ignoring the case of ASCII letters, bytes compared as
// unsigned; it folds as it goes, so a name looked up needs no folded copy.
bool folded_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(folded(x)) < static_cast<unsigned char>(folded(y));
  });
}

bool plain_ascii(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

path_kind kind_of(const utf8_path& path) {
  native::file_status info{};
  if (native::status_of(path.text(), info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? path_kind::nothing : path_kind::unknown;
  return S_ISDIR(info.st_mode) ? path_kind::folder : path_kind::file;
}

namespace {

// Makes the folder `path`, and first the folders above it that are missing;
// true when it is there. Otherwise errno (and on Windows the system's code)
// tell why: the system's own answer for `path`, with errno naming what was
// found above it: ENOTDIR for a file in the way, ENODEV for a drive or a
// network share that is not there.
bool make_folder_and_above(const std::string& path) {
  if (native::make_folder(path) == 0) return true;
  native::failure failed = native::last_failure();
  if (failed.error == EEXIST) {
    if (kind_of(path) == path_kind::folder) return true;
    native::restore(failed);
    return false;
  }
  if (failed.error != ENOENT) return false;
  const std::string above = path_text(native_path(path).parent_path());
  if (above.empty()) {
    // The current folder is gone.
  } else if (above == path) {
    failed.error = ENODEV;  // the top of the path is not there
  } else if (make_folder_and_above(above)) {
    if (native::make_folder(path) == 0) return true;
    failed = native::last_failure();
    if (failed.error == EEXIST && kind_of(path) == path_kind::folder) return true;
  } else if (errno == EEXIST || errno == ENOTDIR) {
    failed.error = ENOTDIR;  // a file where a folder above it should be
  } else if (errno == ENODEV) {
    failed.error = ENODEV;
  } else {
    failed = native::last_failure();  // why the folder above could not be made
  }
  native::restore(failed);
  return false;
}

}  // namespace

void make_folders(const utf8_path& path) {
  if (!make_folder_and_above(path.text()))
    throw_last_error(path.text(), file_action::making_folder);
}

bool make_new_folder(const utf8_path& path) {
  if (native::make_folder(path.text()) == 0) return true;
  if (errno == EEXIST) return false;
  throw_last_error(path.text(), file_action::making_folder);
}

std::string make_unique_folder(const std::string& stem) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem;
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    if (native::make_folder(name, true) == 0) return name;
    if (errno != EEXIST) throw_last_error(name, file_action::making_folder);
  }
  throw_io_error(EEXIST, name, file_action::making_folder);
}

void remove_folder_tree(const utf8_path& path) noexcept {
  try {
    // A link is taken away, never what it leads to; each folder is listed
    // once, so the walk ends with the tree.
    bool folder = false;
    if (native::is_folder_itself(path.text(), folder) != 0) return;
    if (!folder) {
      native::remove_file(path.text());
      return;
    }
    std::vector<std::string> names;
    native::list_folder(path.text(), names);
    for (const std::string& name : names) remove_folder_tree(join_path(path.text(), name));
    native::remove_folder(path.text());
  } catch (...) {  // out of memory
  }
}

void remove_regular_file(const utf8_path& path) noexcept {
  try {
    native::file_status info{};
    if (native::status_of(path.text(), info) == 0 && S_ISREG(info.st_mode))
      native::remove_file(path.text());
  } catch (...) {  // out of memory
  }
}

folder_listing::folder_listing(const utf8_path& dir) {
  // A listing cut short says nothing of the names it did not reach.
  if (native::list_folder(dir.text(), names_) != 0) {
    error_ = errno;
    return;
  }
  listed_ = true;
  folded_.reserve(names_.size());
  for (const std::string& name : names_) folded_.push_back(folded(name));
  std::sort(folded_.begin(), folded_.end(), folded_less);
}

bool folder_listing::may_hold(std::string_view name) const {
  if (!listed_ || !plain_ascii(name)) return true;
  const auto at = std::lower_bound(folded_.begin(), folded_.end(), name,
                                   [](const std::string& listed, std::string_view wanted) {
                                     return folded_less(listed, wanted);
                                   });
  return at != folded_.end() && !folded_less(name, *at);
}

}  // namespace star290
