/*
 * Clears leftover cache folders on construction, makes its own at the first file_path call and
 * removes that one on destruction. While path_ is empty there is nothing to remove.
 */
#include "run/cache_folder.h"

#include <cstdlib>
#include <utility>

#include "io/folder.h"
#include "io/path_text.h"
#include "io/process.h"

namespace star290 {
namespace {

// The folder's name: this prefix, the process id, "-" and a unique ending.
const std::string folder_prefix = ".star290-cache-";

}  // namespace

cache_folder::cache_folder(std::string parent) : parent_(std::move(parent)) {
  const folder_listing listing(parent_);
  for (const std::string& name : listing.names()) {
    if (name.rfind(folder_prefix, 0) != 0) continue;
    // Parsing stops at the "-" behind the process id; a name with no digits there gives 0 and is
    // left alone.
    const long pid = std::strtol(name.c_str() + folder_prefix.size(), nullptr, 10);
    if (pid <= 0 || (pid != process_id() && may_be_running(pid))) continue;
    remove_folder_tree(join_path(parent_, name));
  }
}

cache_folder::~cache_folder() {
  if (!path_.empty()) remove_folder_tree(path_);
}

std::string cache_folder::file_path(const std::string& name) {
  if (path_.empty())
    path_ =
        make_unique_folder(join_path(parent_, folder_prefix + std::to_string(process_id()) + "-"));
  return join_path(path_, name);
}

}  // namespace star290
