/*
 * Gives tests folders of their own, whole-file reads and writes, the place of the test data and a
 * count of open descriptors. Failures to make, read or write are thrown as exceptions, while a
 * failed removal is ignored.
 */
#include "support/temp_dir.h"

#ifdef _WIN32
#include <io.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace star290::testing {

// A name no other folder has: create_directory makes the folder only where
// none is, so two tests (or two test programs) never share one.
temp_dir::temp_dir() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("star290-test-" + std::to_string(random()));
    // False means that the folder was there already, so another number is tried; other failures
    // throw from here.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no new folder in " + base.string());
}

temp_dir::~temp_dir() {
  // With an error_code remove_all reports a failure there instead of throwing, which in a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Stream buffer iterators take the bytes as they are, white space included; an empty file gives
  // an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  write_bytes(path, {text.begin(), text.end()});
}

std::filesystem::path test_data_dir() {
  if (const char* dir = std::getenv("STAR290_TEST_DATA")) return dir;
  // Two steps up from tests/support/temp_dir.cpp is tests, which gives tests/data.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

std::size_t open_descriptors() {
#ifdef _WIN32
  std::size_t open = 0;
  for (int fd = 0; fd < 2048; ++fd) open += _get_osfhandle(fd) != -1 ? 1 : 0;
  return open;
#else
  // The listing holds a descriptor of its own while it runs and counts it too, so compare two
  // counts rather than rely on one.
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
#endif
}

}  // namespace star290::testing
