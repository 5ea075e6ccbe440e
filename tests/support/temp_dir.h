// Small helpers shared by the tests.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace star290::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

// How many files this process holds open through the C runtime's descriptors,
// which the file layer opens files with. On Linux that is /proc/self/fd; under
// Wine that folder lists Wine's own descriptors too, which come and go.
std::size_t open_descriptors();

// What the file layer says where a file is a folder: Linux opens it and the
// layer refuses it (EISDIR, "I/O error 21"); Windows refuses the open with
// its code 5. A file in a folder that is not there: Windows has a code of its
// own for that (3), Linux does not.
#ifdef _WIN32
inline constexpr int folder_as_file_code = EACCES;
inline constexpr const char* folder_as_file_text = "File access denied";
inline constexpr const char* missing_folder_text = "Invalid file name - %s";
#else
inline constexpr int folder_as_file_code = EISDIR;
inline constexpr const char* folder_as_file_text = "I/O error 21";
inline constexpr const char* missing_folder_text = "The specified file was not found";
#endif

// The folder of the checked-in test data (tests/data).
std::filesystem::path test_data_dir();

}  // namespace star290::testing
