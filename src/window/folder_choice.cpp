/*
 * Turns the text of a folder box, or a dropped path, into an absolute path, and words the
 * chooser's caption. The path functions share absolute_path, which normalizes the text;
 * chooser_start and dropped_folder then ask kind_of what lies there.
 */
#include "window/folder_choice.h"

#include <filesystem>
#include <system_error>

#include "io/folder.h"
#include "io/path_text.h"
#include "window/window_texts.h"

namespace star290::window {
namespace {

namespace fs = std::filesystem;

fs::path absolute_path(std::string_view text) {
  std::error_code failed;
  // With an error_code a failed lookup does not throw; the path then stays as typed, perhaps still
  // relative.
  fs::path path = fs::absolute(native_path(text.empty() ? "." : text), failed);
  if (failed) path = native_path(text);
  path = path.lexically_normal();
  // "/home/u/stars/" names the same folder as "/home/u/stars".
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
    path = path.parent_path();
  return path.make_preferred();
}

}  // namespace

std::string absolute_folder(std::string_view typed, std::string_view home) {
  return path_text(absolute_path(expand_home(typed, home)));
}

std::string chooser_caption(text_box box) {
  switch (box) {
    case text_box::tycho2_folder:
      return "Folder of the Tycho-2 files";
    case text_box::ucac4_folder:
      return "Folder of the UCAC4 zone files";
    default:
      break;
  }
  return "Output folder";
}

std::string chooser_start(std::string_view typed, std::string_view home) {
  fs::path folder = absolute_path(expand_home(typed, home));
  // With only /data existing, /data/a/b climbs twice to /data. The last test ends the climb at the
  // root, which is its own parent.
  while (kind_of(folder) != path_kind::folder && folder.has_parent_path() &&
         folder.parent_path() != folder)
    folder = folder.parent_path();
  return path_text(folder);
}

std::string dropped_folder(std::string_view path) {
  const fs::path dropped = absolute_path(path);
  if (kind_of(dropped) == path_kind::folder || !dropped.has_parent_path())
    return path_text(dropped);
  return path_text(dropped.parent_path());
}

}  // namespace star290::window
