#include "io/io_error.h"

#include <cerrno>
#include <utility>

namespace star290 {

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
    default:
      return "I/O error " + std::to_string(code);
  }
}

input_problem unreadable_input(int code, std::string path) {
  return {std::move(path), code, io_error_text(code)};
}

void throw_io_error(int code, const std::string& path) {
  throw io_error(code, io_error_text(code), path);
}

std::string error_box_text(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= static_cast<unsigned char>('.'))
    return text;
  return text + ".";
}

}  // namespace star290
