// Reading UCAC4 zone files: 78-byte little-endian records without header.
//
// read_ucac4_star hands back, one per call, the next star of the zone whose
// mag10 lies in the magnitude window, its position carried to the epoch the
// reader was made for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/compressed_input.h"
#include "io/input_file.h"
#include "numbers/magnitude_window.h"
#include "ucac4/zone_record.h"

namespace star290 {

inline constexpr std::size_t ucac4_buffer_size = 12288;

// A record decoded at the target epoch: position in radians (ra not
// normalized), mag10 before the Tycho-2 label is applied, and whether it has
// the label.
struct ucac4_star {
  double ra = 0.0;
  double dec = 0.0;
  std::int32_t mag10 = 0;
  bool tycho2_label = false;
};

// Decodes records with their positions carried from J2000.0 to one target
// epoch, given once: the years of motion are formed when it is made.
class ucac4_decoder {
 public:
  explicit ucac4_decoder(double epoch);
  ucac4_star decode(const ucac4_fields& fields) const;

 private:
  long double years_;  // epoch - 2000, in extended precision
};

// A sequential reader over one zone file with a 12288-byte buffer. When the
// zone file itself is missing, its gzip or bzip2 form (z001.gz, z001.bz2) is
// read instead, decompressed through the same buffer.
class zone_file_stream {
 public:
  zone_file_stream() = default;
  ~zone_file_stream();
  zone_file_stream(const zone_file_stream&) = delete;
  zone_file_stream& operator=(const zone_file_stream&) = delete;
  // Opens an existing regular file for reading, or its compressed form when
  // it is missing; the problem, naming `path`, when it cannot be opened.
  // Compressed data that cannot be decompressed from its start fails with
  // EBADMSG.
  read_problem open(const std::string& path);
  bool is_open() const { return file_.is_open() || compressed_ != nullptr; }
  // The size of the file on disk (of the compressed file, for one).
  std::int64_t size() const { return size_; }
  // Compressed data that turned out damaged after the open (EBADMSG), kept
  // after close until the next open.
  const read_problem& damage() const { return damage_; }
  // Whether the data is decompressed; its length is then unknown ahead.
  bool compressed() const { return compressed_ != nullptr; }
  // Compressed data only: whether `count` (at most the buffer size) more
  // bytes can be read. false at the end of the data and where it is damaged.
  bool can_read(std::size_t count);
  // Reads exactly `count` bytes; a read beyond the end throws io_error
  // "Stream read error", an operating system failure its own io_error.
  void read(std::uint8_t* out, std::size_t count);
  void close();

 private:
  input_file file_;
  std::string path_;
  std::int64_t size_ = 0;
  read_problem damage_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
  std::unique_ptr<compressed_input> compressed_;

  read_problem open_compressed(const std::string& path);
  std::size_t decompress_into_buffer();
};

// The reader's state: ucac4_state 0 (no zone file open) or 2 (open), and the
// decoder that carries its stars to the run's epoch.
struct ucac4_reader {
  explicit ucac4_reader(const ucac4_decoder& at_epoch) : decoder(at_epoch) {}

  const ucac4_decoder decoder;
  std::int32_t ucac4_state = 0;
  std::int32_t ucac4_index = 0;
  std::int32_t ucac4_count = 0;
  zone_file_stream stream;
  std::array<std::uint8_t, ucac4_record_size> ucac4_record{};
  // Why the zone last read could not be opened or was found damaged (the
  // caller beeps); nothing when it was read through.
  read_problem problem;
};

// One call: opens the file on the first call for a zone, skips records outside
// the window and those carrying the Tycho-2 label while tycho2_selected says
// so (asked for every labelled record), and returns true with ucac4_state 2
// and a star, or false with ucac4_state 0 when the zone is finished or could
// not be opened (then the reader's problem is set and the outputs are left
// alone).
// A compressed zone holds as many records as its data has whole records; one
// found damaged part way ends after its last whole record before the damage,
// with the problem set as for a file that could not be opened.
bool read_ucac4_star(ucac4_reader& reader, const std::string& path, double& star_ra,
                     double& star_dec, std::int32_t& star_mag10, std::int32_t& star_number,
                     const magnitude_window& window, const std::function<bool()>& tycho2_selected);

}  // namespace star290
