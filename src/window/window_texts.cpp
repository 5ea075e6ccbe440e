/*
 * Composes the sentences a window shows around a run and keeps no state between calls.
 * question_details resolves the folder with searched_folder and, when a first file is missing, has
 * why_not_in look at the disk for the reason. error_box_message starts from the error's own text
 * and adds path, reason and hint for an io_error that names a path. The remaining functions only
 * turn their arguments into text.
 */
#include "window/window_texts.h"

#include <filesystem>
#include <system_error>

#include "io/error_words.h"
#include "io/folder.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "numbers/numbers.h"

namespace star290::window {
namespace {

namespace fs = std::filesystem;

// The words as a sentence: a capital first letter and a full stop.
std::string sentence(std::string words) {
  // Only ASCII a to z is raised; a digit, a quote or the first byte of a longer UTF-8 character
  // stays as it is.
  if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
  if (words.empty() || words.back() != '.') words += '.';
  return words;
}

// "1 file", "3 files".
std::string counted(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why a folder holds no `file` (nor its compressed forms).
std::string why_not_in(const std::string& folder, std::string_view file) {
  switch (kind_of(folder)) {
    case path_kind::nothing:
      return "there is no such folder";
    case path_kind::file:
      return "that is a file, not a folder";
    case path_kind::unknown:
      return "the folder cannot be looked into";
    case path_kind::folder:
      break;
  }
  const folder_listing listing(folder);
  if (!listing.listed()) return "the folder cannot be read";
  if (listing.names().empty()) return "the folder is empty";
  // A common slip: the folder above the one that holds the files.
  for (const std::string& name : listing.names()) {
    // Looks one level down, for the plain name; the first listed folder that holds it is the one
    // named.
    const std::string inside = join_path(folder, name);
    if (kind_of(inside) == path_kind::folder && kind_of(join_path(inside, file)) == path_kind::file)
      return "it holds no " + std::string(file) + ", but its folder " + name + " does";
  }
  // The count covers every name listed, files and folders alike: three names give "3 other files
  // or folders", one gives "1 other file or folder".
  return "the folder holds " +
         counted(listing.names().size(), "other file or folder", "other files or folders") +
         ", none of them " + std::string(file) + ", " + std::string(file) + ".gz or " +
         std::string(file) + ".bz2";
}

}  // namespace

std::string abbreviation_for(bool tycho2_checked) { return tycho2_checked ? "tyc" : "uc4"; }

std::string expand_home(std::string_view typed, std::string_view home) {
  // An empty home leaves the text as typed, which also keeps expanded.back() below from being
  // called on an empty string.
  if (typed.empty() || typed[0] != '~' || home.empty()) return std::string(typed);
  if (typed.size() > 1 && !is_path_separator(typed[1])) return std::string(typed);
  std::string expanded(home);
  // "~/" in a home of "/" is "/", not "//".
  std::string_view rest = typed.substr(1);
  // With home "/" and "~/stars" the rest "/stars" loses its separator and the result is "/stars";
  // with home "/home/u" it keeps it. For "~" alone the rest is empty and the home is returned as
  // it is.
  if (!rest.empty() && is_path_separator(expanded.back())) rest.remove_prefix(1);
  return expanded.append(rest);
}

std::string searched_folder(const std::string& folder_text, std::string_view file) {
  const fs::path looked_for = native_path(typed_folder_path(folder_text, file));
  std::error_code failed;
  fs::path absolute = fs::absolute(looked_for, failed);
  // Without an absolute form the joined path is used, so the message can still name a folder.
  if (failed) absolute = looked_for;
  // The path is normalised as text, without asking the disk, so the folder need not exist:
  // "/a/b/../c" with a file name after it gives "/a/c".
  return path_text(absolute.lexically_normal().parent_path());
}

std::string question_details(const question& asked) {
  const std::string file(asked.file);
  if (asked.kind == question_kind::first_file_missing) {
    const std::string folder = searched_folder(std::string(asked.folder), file);
    return "Looked in " + folder + ": " + why_not_in(folder, file) + ".";
  }
  const std::string folder = searched_folder(std::string(asked.folder), file);
  const int taken = asked.area_files_existing;
  return std::to_string(taken) + " of the 290 area files " + std::string(asked.file_prefix) +
         "*.290 " + (taken == 1 ? "is" : "are") + " in " + folder + "; Yes replaces all 290.";
}

std::string epoch_refusal(std::string_view epoch_text) {
  return "The epoch \"" + std::string(epoch_text) +
         "\" is not a year: type a number such as 2017 or 2017.5, with \".\" as the decimal "
         "point.";
}

std::string power_off_note(bool requested, std::string_view answer, std::int32_t stars_done) {
  // Tested first, because the answer has a meaning only once the system has been asked.
  if (!requested) {
    return "The computer stays on: only " + int_text(stars_done) +
           " stars were written, and it is switched off after more than 100.";
  }
  if (answer.empty())
    return "The computer stays on: the system does not allow this user to switch it off.";
  // This exact text counts as success and gives an empty note, which completion_details leaves
  // out. Any other answer is quoted to the user.
  if (answer == "Shutdown Initiated") return {};
  return "The computer stays on: the system refused to switch it off (" + std::string(answer) +
         ").";
}

std::string completion_details(const std::string& output_folder, const std::string& note) {
  std::string details = "The star database and result.txt are in:\n" + output_folder;
  if (!note.empty()) details += "\n\n" + note;
  return details;
}

std::string folder_not_opened(const std::string& output_folder) {
  return "No program opened the folder. The star database and result.txt are in:\n" + output_folder;
}

std::string error_box_message(const std::exception& error) {
  std::string text = error_box_text(error.what());
  // The pointer form of the cast gives null for other kinds of exception instead of throwing;
  // those keep the first text alone.
  const auto* file_error = dynamic_cast<const io_error*>(&error);
  if (file_error == nullptr || file_error->path().empty()) return text;
  // The window chooses where to write with its Output folder box.
  const error_words words = words_for(
      *file_error, {"choose another Output folder", "choose an Output folder you may write to"});
  // Appended piece by piece: GCC 12 at -O3 warns falsely on "\n" + a temporary.
  text += "\n\n";
  text += words.path;
  // The reason comes before the hint. An empty part is skipped, since sentence would turn it into
  // a line with a lone full stop.
  for (const std::string* words_part : {&words.reason, &words.hint}) {
    if (words_part->empty()) continue;
    text += '\n';
    text += sentence(*words_part);
  }
  return text;
}

}  // namespace star290::window
