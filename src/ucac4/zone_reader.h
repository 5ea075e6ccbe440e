// Reading UCAC4 zone files: 78-byte little-endian records without header,
// each decoded into a star carried to the epoch the reader was made for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "io/compressed_input.h"
#include "io/input_file.h"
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

// A record's position at the target epoch, in radians (ra not normalized).
struct ucac4_position {
  double ra = 0.0;
  double dec = 0.0;
};

// Decodes records with their positions carried from J2000.0 to one target
// epoch, given once: the years of motion are formed when it is made.
class ucac4_decoder {
 public:
  explicit ucac4_decoder(double epoch);
  // The whole star: position, magnitude and label.
  ucac4_star decode(const ucac4_fields& fields) const;
  // The magnitude alone, mag10 before the label is applied: a star that is
  // not wanted costs no more than this.
  static std::int32_t mag10(const ucac4_fields& fields);
  // The position alone.
  ucac4_position position(const ucac4_fields& fields) const;
  // The same position in two halves, for stars taken a batch at a time: the
  // declination, then the right ascension given extended_cos of that
  // declination.
  double declination(const ucac4_fields& fields) const;
  double right_ascension(const ucac4_fields& fields, long double cos_dec) const;
  // Whether the target epoch is J2000.0 itself: every position is then the
  // catalogue's, as unmoved_position gives it.
  bool at_j2000() const { return at_j2000_; }
  // The position at J2000.0, with the same bits as position() gives there:
  // the motions it leaves out are zeros, which add nothing.
  static ucac4_position unmoved_position(const ucac4_fields& fields);

 private:
  long double years_;  // epoch - 2000, in extended precision
  bool at_j2000_;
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
  // Compressed data only: the bytes decompressed and not read yet.
  std::size_t buffered() const { return buffer_end_ - buffer_pos_; }
  // Reads exactly `count` bytes; a read beyond the end throws io_error
  // "Stream read error", an operating system failure its own io_error.
  void read(std::uint8_t* out, std::size_t count);
  // Reads as read() does, but hands the bytes over where they lie when the
  // buffer holds them whole: the pointer is into the buffer, valid until the
  // next read, or else `spare`, read into.
  const std::uint8_t* next(std::size_t count, std::uint8_t* spare) {
    if (buffer_end_ - buffer_pos_ >= count) [[likely]] {
      const std::uint8_t* bytes = buffer_.data() + buffer_pos_;
      buffer_pos_ += count;
      return bytes;
    }
    read(spare, count);
    return spare;
  }
  void close();

 private:
  input_file file_;
  std::string path_;
  std::string compressed_path_;  // the compressed form being read, by its own name
  std::int64_t size_ = 0;
  read_problem damage_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
  std::unique_ptr<compressed_input> compressed_;

  read_problem open_compressed(const std::string& path);
  std::size_t decompress_into_buffer();
};

// The zone reader of one thread: the decoder that carries its stars to the
// run's epoch, the stream and the one record buffer, reused zone after zone.
class ucac4_reader final : public input_decoder {
 public:
  explicit ucac4_reader(const ucac4_decoder& at_epoch) : decoder_(at_epoch) {}

  // Reads the zone file of input `input` (zone input + 1) record by record
  // and hands every star with a writable magnitude to `sink`, its identifier
  // made from the zone and its running number in the file, and label_bit
  // set for a star carrying the Tycho-2 label. The stars go over a few at a
  // time, but a read that fails finds all those before it with the sink.
  // The records are counted from the file's size; the bytes of a record cut
  // short at its end are left out and counted in shortfall(), yet a file
  // shorter than one record has its first record read, which throws
  // io_error "Stream read error". A compressed zone holds as many records as
  // its data has whole records; one found damaged part way ends after its
  // last whole record before the damage, with the damage as its problem
  // (part_way, naming the compressed file).
  read_problem decode(std::size_t input, const std::string& path, record_type type,
                      star_sink& sink) override;

 private:
  const ucac4_decoder decoder_;
  zone_file_stream stream_;
  // A record that straddles two fills of the buffer, put together.
  std::array<std::uint8_t, ucac4_record_size> ucac4_record_{};
};

}  // namespace star290
