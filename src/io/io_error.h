// The one error type of every failed file operation.
//
// It carries the operating system's error code, the text the user sees
// ("The specified file was not found", "File access denied", "Disk full",
// "I/O error 5", ...), the file or folder it failed on and what was being
// done there. Nothing below the front ends catches it: a failed operation ends
// the run, and the front end reports it in the words error_words.h gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace star290 {

// What a failed operation was doing with its file.
enum class file_action : std::uint8_t { reading, writing, making_folder };

// What failed: the operating system, or one of the program's own findings,
// each with a kind of its own so that none is taken for another.
enum class failure_kind : std::uint8_t {
  system,      // code() is the errno value
  cut_record,  // the file ends inside a record
  shrunk,      // the file became shorter while it was read
  drawing,     // a picture could not be drawn; the text is the drawing library's
};

class io_error : public std::runtime_error {
 public:
  // A failure of the operating system: errno `code`.
  io_error(int code, std::string text, std::string path = {},
           file_action action = file_action::writing)
      : std::runtime_error(std::move(text)), code_(code), path_(std::move(path)), action_(action) {}

  // The file `path` ends inside a record, `record_name` ("UCAC4") of
  // `record_bytes` bytes.
  static io_error cut_record(std::string text, std::string path, std::string record_name,
                             std::size_t record_bytes);
  // The file `path` ended before the size it had when it was opened.
  static io_error shrunk(std::string text, std::string path);
  // The picture to be written to `path` could not be drawn; `text` is why.
  static io_error drawing(std::string text, std::string path);

  // The operating system's error code as errno; 0 for the program's own
  // findings, which kind() tells apart. On Windows the text comes from the
  // system's own code behind it (last_error_text).
  int code() const { return code_; }
  // The file or folder the failed operation was on; empty when not known.
  const std::string& path() const { return path_; }
  file_action action() const { return action_; }
  failure_kind kind() const { return kind_; }
  // The record a cut_record failure ends inside: its name and size.
  const std::string& record_name() const { return record_name_; }
  std::size_t record_bytes() const { return record_bytes_; }

 private:
  int code_;
  std::string path_;
  file_action action_;
  failure_kind kind_ = failure_kind::system;
  std::string record_name_;
  std::size_t record_bytes_ = 0;
};

// An input that could not be read while the run goes on (a missing zone,
// damaged compressed data, text that is not valid UTF-8). Returned, never
// thrown: the run reports it once through its host and carries on.
struct input_problem {
  std::string path;    // the input the run asked for
  int code = 0;        // errno; 0 when the content is at fault
  std::string reason;  // for the user
  // The file that was read in its place, by its own name: its compressed
  // form ("z400.gz"); empty when it was `path` itself.
  std::string read_path = {};
  // Found damaged after some whole records, which were read and kept.
  bool part_way = false;

  // The file the problem is in, as the user finds it on disk.
  const std::string& file() const { return read_path.empty() ? path : read_path; }
};

// The problem reading an input met, if any: empty when it went well, so that
// `if (read_problem p = ...)` reads as it runs.
using read_problem = std::optional<input_problem>;

// What a reader left out of an input it read to its end, for the user to
// hear once: the bytes after its last whole record, and the lines it could
// not use.
struct read_shortfall {
  std::int64_t bytes_left_out = 0;
  std::int64_t unusable_lines = 0;
  std::int64_t first_unusable_line = 0;  // 1-based; 0 when there is none
};

// The problem of errno `code` on `path`, with io_error_text as its reason.
input_problem unreadable_input(int code, std::string path);
// The code of a bzip2 file met by a build that reads gzip only (the Windows
// build): no errno value, so it cannot be mistaken for one.
inline constexpr int bzip2_not_built = -2;

// Whether errno `code` says a write found no room: a full disk, a used-up
// disk quota, a limit on file sizes.
bool leaves_no_room(int code);

// The user text for an errno value: ENOENT "The specified file was not found",
// EACCES/EPERM/EROFS "File access denied", EMFILE "Too many open files",
// ENOSPC "Disk full", EBADMSG (damaged gzip or bzip2 data) "Damaged compressed
// file", bzip2_not_built that bzip2 files are not read, any other "I/O error
// <code>".
std::string io_error_text(int code);

// Throws io_error for errno value `code`, failed on `path` while doing `action`.
[[noreturn]] void throw_io_error(int code, const std::string& path = {},
                                 file_action action = file_action::writing);

#ifdef _WIN32
// The user text for a Windows system error code (GetLastError): 2 "The
// specified file was not found", 3 "Invalid file name - %s" (the placeholder
// left as it is), 4 "Too many open files", 5 "File access denied", 112 "Disk
// full", any other "I/O error <code>".
std::string windows_error_text(unsigned long code);
#endif

// The text of the failure of the file layer's call just made: io_error_text
// of errno, or on Windows windows_error_text of the system's code behind it.
std::string last_error_text();
// The failure of the file layer's call just made, on `path` while doing
// `action`, with errno as its code and last_error_text as its text.
[[noreturn]] void throw_last_error(const std::string& path = {},
                                   file_action action = file_action::writing);
input_problem last_input_problem(std::string path);

// The text with the full stop the error box adds, unless it already ends in a
// character whose code is at most that of "." (a blank, "!", ...).
std::string error_box_text(const std::string& text);

}  // namespace star290
