/*
 * Turns a fuzz input into typed values and into files that can be opened by path. Both number
 * readers draw on next_byte, which moves one shared position, so call order decides which bytes
 * each value gets and what rest still shows. Failing to make a folder or memory file aborts, like
 * a violated property.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace star290::fuzz {

void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, condition);
  std::abort();
}

double input_reader::next_double() {
  std::uint8_t bytes[sizeof(double)] = {};
  for (auto& b : bytes) b = next_byte();
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::int32_t input_reader::next_int32() {
  std::uint32_t value = 0;
  // Lowest byte first: 01 02 00 00 gives 0x0201, or 513. Unsigned, so the last shift may reach the
  // top bit.
  for (int shift = 0; shift < 32; shift += 8) value |= std::uint32_t{next_byte()} << shift;
  return static_cast<std::int32_t>(value);
}

std::uint8_t input_reader::next_byte() {
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

std::string_view input_reader::rest() const {
  return {reinterpret_cast<const char*>(data_), size_};
}

namespace {

struct scratch {
  scratch() {
    // In memory where the system offers it: a file made, read and removed
    // on a disk's file system costs more than the rest of an execution.
    char pattern[] = "/dev/shm/star290-fuzz-XXXXXX";
    char fallback[] = "/tmp/star290-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence writable arrays.
    if (mkdtemp(pattern) != nullptr) {
      path = pattern;
      return;
    }
    if (mkdtemp(fallback) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = fallback;
  }
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratch_folder() {
  static const scratch folder;
  return folder.path;
}

memory_file::memory_file(std::string_view bytes) {
  fd_ = memfd_create("star290-fuzz", MFD_CLOEXEC);
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  std::size_t done = 0;
  // write may take only part of the bytes, so continue from done; empty input leaves an empty
  // file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      std::perror("write");
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
  // Valid only while fd_ stays open; opening it starts at offset 0.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

memory_file::~memory_file() { ::close(fd_); }

}  // namespace star290::fuzz
