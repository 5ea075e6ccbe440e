/*
 * Turns an io_error into words for the user: what could not be done, the path, the error's own
 * text, the reason and, where there is something to try, a hint. words_for picks by failure kind
 * and hands system errors to explain_system_error, which goes by the code, the action and the
 * folder concerned. Hints about where to write come from the caller's write_place_hints. A reason
 * or hint that a case does not set stays empty.
 */
#include "io/error_words.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "io/grouped_digits.h"
#include "io/input_file.h"
#include "io/path_text.h"

namespace star290 {
namespace {

std::string doing_of(const io_error& error) {
  // Tested before the action, so a drawing failure reads "cannot draw" whatever action it carries.
  if (error.kind() == failure_kind::drawing) return "cannot draw";
  switch (error.action()) {
    case file_action::reading:
      return "cannot read";
    case file_action::making_folder:
      return "cannot create the folder";
    case file_action::writing:
      break;
  }
  return "cannot write";
}

// The folder a written file or a made folder goes into; empty for the
// standard output, which has none.
std::string folder_of(const std::string& path) {
  if (path == standard_output_name) return {};
  const std::filesystem::path parent = native_path(path).parent_path();
  // A bare name has no parent: "stars.txt" gives ".", while "out/stars.txt" gives "out".
  return parent.empty() ? "." : path_text(parent);
}

// " holding <folder>", or nothing where there is no folder to name.
std::string holding(const std::string& folder) {
  return folder.empty() ? std::string() : " holding " + folder;
}

// "free some space or choose another folder ...", or the first part alone
// where the face has no place to choose.
std::string or_another(const std::string& first, const write_place_hints& place) {
  return place.another.empty() ? first : first + " or " + place.another;
}

// Lower-cases the first letter to match the reasons written out below: "Invalid argument" becomes
// "invalid argument". The cast to unsigned char matters because tolower is undefined for most
// negative values.
std::string system_reason(int code) {
  if (code <= 0) return {};
  std::string reason = std::strerror(code);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

#ifdef _WIN32
// Both branches define the same four names, so the switch further down uses them without a
// platform test.
constexpr const char* readable_hint =
    "give your user the right to read it (the file's Properties, "
    "Security)";
constexpr const char* too_large_reason =
    "file too large for the file system (FAT32 holds at most "
    "4 GB a file)";
constexpr const char* too_large_hint = "use a drive formatted with NTFS or exFAT";
constexpr const char* open_files_hint = "close some programs and try again";
#else
constexpr const char* readable_hint = "make the file readable (chmod a+r)";
constexpr const char* too_large_reason =
    "file too large for the limit on file sizes (ulimit -f) or the file system";
constexpr const char* too_large_hint = "raise the limit";
constexpr const char* open_files_hint = "raise the limit of open files (ulimit -n)";
#endif

// The name of a device when a part of `path` is one (CON, NUL, COM1, ...:
// on Windows these name devices in every folder, whatever follows a dot);
// empty otherwise, and always on Linux.
std::string device_named_by(const std::string& path) {
#ifdef _WIN32
  if (path.starts_with("\\\\?\\")) return {};  // every name as it stands
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_path_separator(path[end])) ++end;
    // Each part is cut at its first dot, stripped of trailing blanks and upper-cased before
    // comparing: in "data\aux .txt" the second part goes from "aux .txt" to "aux " to "AUX", a
    // device.
    std::string name = path.substr(start, end - start);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // COM1 to COM9 and LPT1 to LPT9 count; COM0 and COM10 do not.
    const bool numbered = name.size() == 4 &&
                          (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' &&
                          name[3] <= '9';
    if (numbered || name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return name;
    start = end + 1;
  }
  return {};
#else
  (void)path;
  return {};
#endif
}

void explain_system_error(const io_error& error, const write_place_hints& place,
                          error_words& words) {
  // Comes before the code is looked at, since a device name explains the failure whichever code
  // the system gave.
  if (const std::string device = device_named_by(error.path()); !device.empty()) {
    words.reason = device + " names a device on Windows, never a file or folder";
    words.hint = place.another;
    return;
  }
  const bool reading = error.action() == file_action::reading;
  const std::string folder = folder_of(error.path());
  std::string& reason = words.reason;
  std::string& hint = words.hint;
  int code = error.code();
  // Windows refuses to open a folder as a file with "access denied".
  std::error_code ignored;
  // This overload of is_directory does not throw: when the path cannot be examined it answers
  // false and EACCES stands. Making a folder is left out, so a refusal there stays a matter of
  // permission.
  if (code == EACCES && !error.path().empty() && error.action() != file_action::making_folder &&
      std::filesystem::is_directory(native_path(error.path()), ignored))
    code = EISDIR;
  switch (code) {
    case EROFS:
      reason = "read-only file system";
      hint = place.another;
      break;
    case EACCES:
    case EPERM:
      // Making a folder shares the branch for writing, as both need the right to write in the
      // parent folder. Standard output has no folder and gets the shorter sentence.
      if (reading) {
        reason = "no permission to read it";
        hint = readable_hint;
      } else {
        reason =
            folder.empty() ? "no permission to write there" : "no permission to write in " + folder;
        hint = place.writable;
      }
      break;
    // The same code means a missing input when reading, a missing parent when making a folder, and
    // otherwise a file that has gone or a folder that takes no new files.
    case ENOENT:
      if (reading) {
        reason = "no such file";
      } else if (error.action() == file_action::making_folder) {
        reason = "a folder above it is missing";
        hint = place.another;
      } else {
        reason = folder.empty()
                     ? "the file is gone"
                     : "the file is gone from " + folder + ", or " + folder + " takes no new files";
        hint = place.another;
      }
      break;
    case ENOTDIR:
      reason = "part of the path is a file, not a folder";
      break;
    case ENODEV:
      reason = "there is no such drive or network share";
      hint = place.another;
      break;
    case EISDIR:
      reason = reading ? "it is a folder" : "there is a folder of that name in the way";
      break;
    case EEXIST:
      reason = "there is a file of that name in the way";
      break;
    // binary_file also throws this code when a write takes no bytes and reports no error. For
    // "out/stars.txt" the reason ends in "holding out"; for standard output it stops at "device".
    case ENOSPC:
      reason = "no space left on the device" + holding(folder);
      hint = or_another("free some space", place);
      break;
#ifdef EDQUOT  // no disk quotas on Windows
    case EDQUOT:
      reason = "your share of the device" + holding(folder) + " is used up";
      hint = or_another("free some space", place);
      break;
#endif
    case EFBIG:
      reason = too_large_reason;
      hint = or_another(too_large_hint, place);
      break;
    case EMFILE:  // the text says it
      hint = open_files_hint;
      break;
    case ENFILE:
      reason = "the system has too many files open";
      hint = "close some programs and try again";
      break;
    case EIO:
      reason = "the disk reported a fault";
      break;
    // read_compressed_file uses this code for data that is not of its kind, damaged or cut short.
    case EBADMSG:
      reason = "the compressed data is damaged";
      hint = "fetch the file again";
      break;
    case ENAMETOOLONG:
      reason = "the name is too long";
      break;
#ifdef _WIN32
    case EINVAL:
      reason =
          "Windows allows no file name that holds one of < > : \" | ? * or ends in a dot or "
          "a blank";
      hint = place.another;
      break;
#endif
    // A case of its own keeps this code away from strerror in the default branch.
    case bzip2_not_built:  // the text says it
      break;
    default:
      reason = system_reason(error.code());
      break;
  }
}

}  // namespace

error_words words_for(const io_error& error, const write_place_hints& place) {
  error_words words{doing_of(error), error.path(), error.what(), {}, {}};
  switch (error.kind()) {
    case failure_kind::system:
      explain_system_error(error, place, words);
      break;
    case failure_kind::cut_record: {
      // Without a size for that path, the data is taken to have come from a compressed form. A
      // 70-byte file of 32-byte records holds two whole ones and 6 bytes of a third, the kind of
      // cut this reports.
      const std::optional<std::int64_t> bytes = regular_file_size(error.path());
      words.reason =
          (bytes ? "the file holds " + grouped_digits(*bytes) + " bytes and ends inside a record"
                 : std::string("its decompressed data ends inside a record")) +
          "; a " + error.record_name() + " record is " + std::to_string(error.record_bytes()) +
          " bytes";
      words.hint = "the file is cut short: fetch it again";
      break;
    }
    case failure_kind::shrunk:
      words.reason = "the file became shorter while it was read";
      words.hint = "read it again once nothing else changes it";
      break;
    case failure_kind::drawing:
      words.reason = "the picture could not be drawn";
      break;
  }
  return words;
}

}  // namespace star290
