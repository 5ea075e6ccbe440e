#include "io/folder.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "io/io_error.h"
#include "io/native_file.h"

namespace star290 {
namespace {

std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool plain_ascii(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

path_kind kind_of(const std::filesystem::path& path) {
  native::file_status info{};
  if (native::status_of(path, info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? path_kind::nothing : path_kind::unknown;
  return S_ISDIR(info.st_mode) ? path_kind::folder : path_kind::file;
}

void make_folders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw_io_error(error.value(), path.string());
}

void remove_regular_file(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
}

folder_listing::folder_listing(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::directory_iterator entry(dir, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    names_.push_back(entry->path().filename().string());
  if (error) {
    // A listing cut short says nothing of the names it did not reach.
    names_.clear();
    return;
  }
  listed_ = true;
  folded_.reserve(names_.size());
  for (const std::string& name : names_) folded_.push_back(folded(name));
  std::sort(folded_.begin(), folded_.end());
}

bool folder_listing::may_hold(std::string_view name) const {
  if (!listed_ || !plain_ascii(name)) return true;
  return std::binary_search(folded_.begin(), folded_.end(), folded(name));
}

}  // namespace star290
