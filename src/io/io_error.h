// The one error type of every failed file operation.
//
// It carries the operating system's error code and the text the user sees
// ("The specified file was not found", "File access denied", "Disk full",
// "I/O error 5", ...). Nothing below the front ends catches it: a failed
// operation ends the run, and the front end reports the text.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace star290 {

class io_error : public std::runtime_error {
 public:
  io_error(int code, std::string text, std::string path = {})
      : std::runtime_error(std::move(text)), code_(code), path_(std::move(path)) {}
  // The operating system's error code as errno, or 0 for errors of the
  // program's own ("Stream read error"). On Windows the text comes from the
  // system's own code behind it (last_error_text).
  int code() const { return code_; }
  // The file or folder the failed operation was on; empty when not known.
  const std::string& path() const { return path_; }

 private:
  int code_;
  std::string path_;
};

// An input that could not be read while the run goes on (a missing zone,
// damaged compressed data, text that is not valid UTF-8). Returned, never
// thrown: the run reports it once through its host and carries on.
struct input_problem {
  std::string path;    // the input the run asked for
  int code = 0;        // errno; 0 when the content is at fault
  std::string reason;  // for the user
};

// The problem reading an input met, if any: empty when it went well, so that
// `if (read_problem p = ...)` reads as it runs.
using read_problem = std::optional<input_problem>;

// The problem of errno `code` on `path`, with io_error_text as its reason.
input_problem unreadable_input(int code, std::string path);
// The code of a bzip2 file met by a build that reads gzip only (the Windows
// build): no errno value, so it cannot be mistaken for one.
inline constexpr int bzip2_not_built = -2;

// The user text for an errno value: ENOENT "The specified file was not found",
// EACCES/EPERM/EROFS "File access denied", EMFILE "Too many open files",
// ENOSPC "Disk full", EBADMSG (damaged gzip or bzip2 data) "Damaged compressed
// file", bzip2_not_built that bzip2 files are not read, any other "I/O error
// <code>".
std::string io_error_text(int code);

// Throws io_error for errno value `code`, failed on `path`.
[[noreturn]] void throw_io_error(int code, const std::string& path = {});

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
// The failure of the file layer's call just made, on `path`, with errno as
// its code and last_error_text as its text.
[[noreturn]] void throw_last_error(const std::string& path = {});
input_problem last_input_problem(std::string path);

// The text with the full stop the error box adds, unless it already ends in a
// character whose code is at most that of "." (a blank, "!", ...).
std::string error_box_text(const std::string& text);

}  // namespace star290
