// An existing regular file opened for reading only and read strictly forward:
// the one way the readers of catalogues and databases get at file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

  // What open() takes: a regular file only, or any file but a folder (a
  // named pipe, a device), read to wherever its data ends.
  enum class accepting : std::uint8_t { regular_files, all_but_folders };

  // Opens `path`, closing any file open before; the problem when it cannot be
  // opened: errno, or EISDIR for a folder and EINVAL for any other kind of
  // file not accepted, since opening those for reading can succeed.
  read_problem open(const std::string& path, accepting kinds = accepting::regular_files);
  bool is_open() const { return fd_ >= 0; }
  // The size at the open.
  std::int64_t size() const { return size_; }

  // Reads up to `count` bytes with one read of the operating system; 0 only
  // at the end of the file. A failure throws io_error naming the file.
  std::size_t read_some(void* out, std::size_t count);
  // Reads `count` bytes, fewer only where the file ends. A failure throws
  // io_error naming the file.
  std::size_t read_fully(void* out, std::size_t count);

  void close();

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string path_;
};

// Whether `path` names a regular file (a link is followed to what it names);
// false for a folder, a device, or a path that cannot be looked at.
bool regular_file_exists(const std::string& path);
// The size of the regular file `path` names; nothing for anything else.
std::optional<std::int64_t> regular_file_size(const std::string& path);

// Reads the whole file into `bytes`, whatever its size turns out to be while
// it is read; the problem when it cannot be read (EISDIR for a folder). Any
// file but a folder is read, a named pipe as far as its writer goes.
read_problem read_whole_file(const std::string& path, std::string& bytes);

}  // namespace star290
