#include "io/folder.h"

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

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

void make_folders(const utf8_path& path) {
  std::error_code error;
  std::filesystem::create_directories(native_path(path.text()), error);
  if (error) throw_io_error(error.value(), path.text(), file_action::making_folder);
}

bool make_new_folder(const utf8_path& path) {
  std::error_code error;
  if (std::filesystem::create_directory(native_path(path.text()), error)) return true;
  if (error) throw_io_error(error.value(), path.text(), file_action::making_folder);
  return false;
}

std::string make_unique_folder(const std::string& stem) {
#ifdef _WIN32
  // No mkdtemp: random endings until one is new.
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem;
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    if (make_new_folder(name)) return name;
  }
  throw_io_error(EEXIST, name);
#else
  std::string name = stem + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) throw_io_error(errno, stem + "XXXXXX");
  return name;
#endif
}

void remove_folder_tree(const utf8_path& path) noexcept {
  try {
    std::error_code ignored;
    std::filesystem::remove_all(native_path(path.text()), ignored);
  } catch (...) {  // a path too long to convert, out of memory
  }
}

void remove_regular_file(const utf8_path& path) noexcept {
  try {
    const std::filesystem::path file = native_path(path.text());
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
  } catch (...) {  // out of memory
  }
}

folder_listing::folder_listing(const utf8_path& dir) {
  std::error_code error;
  std::filesystem::directory_iterator entry(native_path(dir.text()), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    names_.push_back(path_text(entry->path().filename()));
  if (error) {
    // A listing cut short says nothing of the names it did not reach.
    names_.clear();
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
