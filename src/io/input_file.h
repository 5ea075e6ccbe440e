// An existing regular file opened for reading only and read strictly forward:
// the one way the readers of catalogues and databases get at file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/io_error.h"

namespace star290 {

class input_file {
 public:
  input_file() = default;
  ~input_file();  // closes; nothing was written, so a failing close loses nothing
  input_file(input_file&& other) noexcept;
  input_file& operator=(input_file&& other) noexcept;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // Opens `path`, closing any file open before; the problem when it cannot be
  // opened: errno, or EISDIR for a folder and EINVAL for any other kind of
  // file that is not regular, since opening those for reading can succeed.
  read_result open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // The size at the open.
  std::int64_t size() const { return size_; }

  // Reads up to `count` bytes with one read of the operating system; 0 only
  // at the end of the file. A failure throws io_error.
  std::size_t read_some(void* out, std::size_t count);
  // Reads `count` bytes, fewer only where the file ends. A failure throws
  // io_error.
  std::size_t read_fully(void* out, std::size_t count);

  void close();

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// Reads the whole file into `bytes`, whatever its size turns out to be while
// it is read; the problem when it cannot be read (EISDIR for a folder).
read_result read_whole_file(const std::string& path, std::string& bytes);

}  // namespace star290
