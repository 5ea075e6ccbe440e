// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace star290::fuzz {

// Stops the fuzzer with a message when a property that must hold for every
// input does not: libFuzzer then saves the input as a reproducer.
#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) ::star290::fuzz::check_failed(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] void check_failed(const char* condition, const char* file, int line);

// Takes `T`-sized values off the front of the input, zero once it runs out.
class input_reader {
 public:
  input_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  double next_double();
  std::int32_t next_int32();
  std::uint8_t next_byte();
  std::string_view rest() const;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A folder of the fuzzer process's own (in memory under /dev/shm where there
// is one), made on first use and removed with its contents when the process
// exits.
const std::string& scratch_folder();

// An anonymous in-memory file holding `bytes`, open for as long as the
// object lives; path() names it for functions that open files by name.
class memory_file {
 public:
  explicit memory_file(std::string_view bytes);
  ~memory_file();
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace star290::fuzz
