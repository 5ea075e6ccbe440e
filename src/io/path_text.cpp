/*
 * Converts, joins and splits paths held as UTF-8 text, with a Windows and a POSIX version where
 * the systems differ. The functions below the conditional part are shared and depend on the system
 * only through `separator` and is_separator.
 */
#include "io/path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <climits>

namespace star290 {
namespace {

#ifdef _WIN32
constexpr char separator = '\\';
bool is_separator(char c) { return c == '/' || c == '\\'; }
#else
constexpr char separator = '/';
bool is_separator(char c) { return c == '/'; }
#endif

}  // namespace

bool is_path_separator(char c) { return is_separator(c); }

#ifdef _WIN32
std::wstring wide_text(std::string_view utf8) {
  // The system call rejects a length of zero and takes an int, so empty and oversized text both
  // give an empty result.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf8.size());
  // The first call only measures, the second fills. As the length is passed, no final null is
  // counted or written.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

std::string utf8_text(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::filesystem::path native_path(std::string_view utf8) {
  return std::filesystem::path(wide_text(utf8));
}

std::string path_text(const std::filesystem::path& path) { return utf8_text(path.native()); }

std::string whole_path(std::string_view path) {
  // The C++ library's absolute() makes C:\server\share of \\server\share, and
  // C:\?\C:\out of \\?\C:\out; the system's own call knows both.
  if (path.starts_with("\\\\?\\")) return std::string(path);
  // An empty path stands for the current folder, as on Linux.
  const std::wstring wide = wide_text(path.empty() ? "." : path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::string(path);
  std::wstring whole(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, whole.data(), nullptr);
  // When the path cannot be made whole, or outgrew the buffer between the two calls, it is
  // returned as given.
  if (length == 0 || length >= size) return std::string(path);
  whole.resize(length);
  return utf8_text(whole);
}
#else
std::filesystem::path native_path(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::string whole_path(std::string_view path) {
  // With an error_code, absolute() reports a failure here rather than throwing.
  std::error_code failed;
  const std::filesystem::path whole =
      std::filesystem::absolute(native_path(path.empty() ? "." : path), failed);
  // ".." is resolved in the text alone, without looking at links: /a/link/../b gives /a/b even if
  // link points elsewhere.
  return failed ? std::string(path) : path_text(whole.lexically_normal());
}
#endif

std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // "C:" names the current folder of drive C:, not its top.
  const bool drive_only = path.size() == 2 && path[1] == ':' && separator == '\\';
  // "db" and "z001" are joined with a separator, while "C:" and "z001" give "C:z001", still
  // relative to that drive's current folder.
  if (!path.empty() && !is_separator(path.back()) && !drive_only) path += separator;
  path += name;
  return path;
}

std::string typed_folder_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += separator;
  path += name;
  return path;
}

bool reserved_in_file_names(char c) {
  // Where the separator is "/", the first test already gives false for every character.
  return separator == '\\' && std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
}

std::string native_separators(std::string path) {
  for (char& c : path) {
    if (is_separator(c)) c = separator;
  }
  return path;
}

std::string file_name_of(std::string_view path) {
  // Steps back from the end to just after the last separator: "a/b" gives "b", "a/" gives an empty
  // name, and "b" stays whole.
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

}  // namespace star290
