/*
 * Lists and removes folder entries through POSIX calls, returning 0, or -1 with the cause in
 * errno.
 */
#include <dirent.h>
#include <unistd.h>

#include <cerrno>

#include "io/native_file.h"

namespace star290::native {

int is_folder_itself(const std::string& path, bool& folder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  folder = S_ISDIR(info.st_mode);
  return 0;
}

int list_folder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* const dir = ::opendir(path.c_str());
  if (dir == nullptr) return -1;
  // readdir returns null both at the end and on failure, so errno is cleared before each call to
  // tell them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  // closedir may change errno, so the cause is kept across it.
  const int error = errno;
  ::closedir(dir);
  errno = error;
  if (error == 0) return 0;
  names.clear();
  return -1;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()); }

int remove_folder(const std::string& path) { return ::rmdir(path.c_str()); }

}  // namespace star290::native
