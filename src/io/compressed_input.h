// Reading catalogue files kept compressed with gzip or bzip2 as the bytes
// they hold, streaming through fixed buffers: no temporary copy on disk, and
// memory bounded by the buffers whatever the size of the file.
//
// An input file `name` may be present as `name.gz` or `name.bz2` instead;
// readers look for these forms only when the plain file is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "io/io_error.h"

namespace star290 {

enum class compression : std::uint8_t { gzip, bzip2 };

struct compressed_form {
  std::string path;  // plain path + ".gz" or ".bz2"
  compression kind = compression::gzip;
};

// The first of plain_path + ".gz" and plain_path + ".bz2" that exists as a
// regular file; nothing when neither does.
std::optional<compressed_form> find_compressed_form(const std::string& plain_path);

// Whether this build reads bzip2 files (the Windows build does not).
#ifdef STAR290_WITH_BZIP2
inline constexpr bool reads_bzip2 = true;
#else
inline constexpr bool reads_bzip2 = false;
#endif

// The bzip2 file a run would read for the input `plain_path` in a build that
// cannot read it: plain_path + ".bz2", when neither the plain file nor its
// gzip form is there. Nothing otherwise, and always nothing where bzip2 is
// read.
std::optional<std::string> unread_bzip2_form(const std::string& plain_path);

// One compressed file, decompressed on the fly. gzip data may also be zlib
// data; several gzip members or bzip2 streams one after another read as one.
class compressed_input {
 public:
  compressed_input();
  ~compressed_input();
  compressed_input(const compressed_input&) = delete;
  compressed_input& operator=(const compressed_input&) = delete;

  // Opens the file; the problem when it cannot be opened. Whether the
  // content is valid shows on reading.
  read_problem open(const std::string& path, compression kind);

  // Decompresses up to `capacity` bytes into `out` and returns how many. 0
  // means the end: of the data, or of what could be decompressed when
  // corrupt() is set (data that is not of the kind, damaged, or cut short).
  // An operating-system read failure throws io_error.
  std::size_t read(std::uint8_t* out, std::size_t capacity);
  bool corrupt() const;

  void close();

 private:
  struct decoder;
  std::unique_ptr<decoder> decoder_;
};

// Reads all the data of a compressed file into `bytes`. The problem when it
// fails names the compressed file; its reason is the text of the open or read
// error, or that the named file is damaged.
read_problem read_compressed_file(const compressed_form& form, std::string& bytes);

}  // namespace star290
