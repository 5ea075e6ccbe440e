// A checked binary file: every failing operation throws io_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace star290 {

// Opens an existing regular file for reading only and returns its descriptor
// (the caller closes it) with its size; -1 with `error` set when it cannot:
// errno, or EISDIR for a folder and EINVAL for any other kind of file, since
// opening those for reading can succeed.
int open_regular_for_reading(const std::string& path, int& error, std::int64_t& size);

class binary_file {
 public:
  binary_file() = default;
  ~binary_file();  // closes quietly; call close() to see a failure
  binary_file(binary_file&& other) noexcept;
  binary_file& operator=(binary_file&& other) noexcept;
  binary_file(const binary_file&) = delete;
  binary_file& operator=(const binary_file&) = delete;

  // Creates the file for reading and writing, replacing an existing one.
  static binary_file create(const std::filesystem::path& path);
  // Opens an existing file for reading and writing, without truncation.
  static binary_file open_existing(const std::filesystem::path& path);

  bool is_open() const { return fd_ >= 0; }
  std::int64_t size() const;
  void seek(std::int64_t position);
  // Writes all `count` bytes at the current position; returns the count.
  std::size_t write(const void* data, std::size_t count);
  // Cuts the file to `size` bytes.
  void truncate(std::int64_t size);
  void close();

 private:
  binary_file(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  [[noreturn]] void fail(int code) const;
  int fd_ = -1;
  std::string path_;  // named in the errors
};

}  // namespace star290
