// A checked binary file: every failing operation throws io_error naming the
// file's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "io/path_text.h"

namespace star290 {

class binary_file {
 public:
  binary_file() = default;
  ~binary_file();  // closes quietly; call close() to see a failure
  binary_file(binary_file&& other) noexcept;
  binary_file& operator=(binary_file&& other) noexcept;
  binary_file(const binary_file&) = delete;
  binary_file& operator=(const binary_file&) = delete;

  // Creates the file for reading and writing, replacing an existing one.
  static binary_file create(const utf8_path& path);
  // Creates a scratch file only this user can read, replacing an existing one.
  static binary_file create_private(const utf8_path& path);
  // Opens an existing file for reading and writing, without truncation.
  static binary_file open_existing(const utf8_path& path);

  bool is_open() const { return fd_ >= 0; }
  std::int64_t size() const;
  void seek(std::int64_t position);
  // Writes all `count` bytes at the current position; returns the count.
  std::size_t write(const void* data, std::size_t count);
  // Writes all `count` bytes at the current position as whole records of
  // `record_size` bytes. A write that fails part-way is cut back to the last
  // whole record it wrote, so a full disk never leaves part of a record in
  // the file; the write's error is the one thrown.
  void write_records(const void* data, std::size_t count, std::size_t record_size);
  // Writes all `count` bytes at `offset`, leaving the position alone.
  void write_at(std::int64_t offset, const void* data, std::size_t count);
  // Reads exactly `count` bytes at `offset`; a file that ends before them is
  // an I/O error (EIO). Its failures are failures of reading.
  void read_at(std::int64_t offset, void* data, std::size_t count) const;
  // Cuts the file to `size` bytes.
  void truncate(std::int64_t size);
  void close();

 private:
  binary_file(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // write(), counting in `written` the bytes that reached the file.
  void write_counted(const void* data, std::size_t count, std::size_t& written);
  int fd_ = -1;
  std::string path_;
};

}  // namespace star290
