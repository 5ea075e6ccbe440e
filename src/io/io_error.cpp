/*
 * Turns failure codes into the user's text and joins them with a path, either as an io_error to
 * throw or as an input_problem to return. The functions named for the last error take the code
 * from errno and must directly follow the failed call, before another call changes it; the others
 * are given their code or need none.
 */
#include "io/io_error.h"

#include <cerrno>
#include <utility>

#include "io/native_file.h"

namespace star290 {

bool leaves_no_room(int code) {
#ifdef EDQUOT  // no disk quotas on Windows
  if (code == EDQUOT) return true;
#endif
  return code == ENOSPC || code == EFBIG;
}

std::string io_error_text(int code) {
  switch (code) {
    case ENOENT:
      return "The specified file was not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    case EMFILE:
      return "Too many open files";
    case ENOSPC:
      return "Disk full";
    case EBADMSG:  // only from reading a gzip or bzip2 catalogue file
      return "Damaged compressed file";
    case bzip2_not_built:
      return "bzip2 files are not read by this build (decompress it, or recompress it with gzip)";
    // EISDIR and EINVAL, which input_file::open reports for files it does not accept, end here: on
    // Linux a folder gives "I/O error 21".
    default:
      return "I/O error " + std::to_string(code);
  }
}

input_problem unreadable_input(int code, std::string path) {
  return {std::move(path), code, io_error_text(code)};
}

io_error io_error::cut_record(std::string text, std::string path, std::string record_name,
                              std::size_t record_bytes) {
  io_error error(0, std::move(text), std::move(path), file_action::reading);
  // The constructor leaves the kind as system, so each of these makers sets its own afterwards;
  // the code stays 0, as no errno value stands behind it.
  error.kind_ = failure_kind::cut_record;
  error.record_name_ = std::move(record_name);
  error.record_bytes_ = record_bytes;
  return error;
}

io_error io_error::shrunk(std::string text, std::string path) {
  io_error error(0, std::move(text), std::move(path), file_action::reading);
  error.kind_ = failure_kind::shrunk;
  return error;
}

io_error io_error::drawing(std::string text, std::string path) {
  io_error error(0, std::move(text), std::move(path), file_action::writing);
  error.kind_ = failure_kind::drawing;
  return error;
}

void throw_io_error(int code, const std::string& path, file_action action) {
  throw io_error(code, io_error_text(code), path, action);
}

#ifdef _WIN32
std::string windows_error_text(unsigned long code) {
  switch (code) {
    case 2:  // ERROR_FILE_NOT_FOUND
      return "The specified file was not found";
    case 3:  // ERROR_PATH_NOT_FOUND
      return "Invalid file name - %s";
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return "Too many open files";
    case 5:  // ERROR_ACCESS_DENIED
      return "File access denied";
    case 112:  // ERROR_DISK_FULL
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}
#endif

std::string last_error_text() {
#ifdef _WIN32
  // A code of 0 means that errno alone tells the failure, as when a watch refuses the call: it
  // clears the system's code and sets errno.
  if (const unsigned long code = native::system_error_code(); code != 0)
    return windows_error_text(code);
#endif
  return io_error_text(errno);
}

void throw_last_error(const std::string& path, file_action action) {
  // Copied first, since building the strings may allocate and change errno.
  const int code = errno;
  throw io_error(code, last_error_text(), path, action);
}

input_problem last_input_problem(std::string path) {
  const int code = errno;
  return {std::move(path), code, last_error_text()};
}

std::string error_box_text(const std::string& text) {
  // Compared as unsigned, so that a last byte of a UTF-8 letter, 0x80 or more, is not taken as
  // negative and does get its full stop. "Disk full" becomes "Disk full.", a text ending in ")"
  // (41, below 46 for ".") stays as it is, and an empty text becomes ".".
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= static_cast<unsigned char>('.'))
    return text;
  return text + ".";
}

}  // namespace star290
