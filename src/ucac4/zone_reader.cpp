#include "ucac4/zone_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "io/binary_file.h"
#include "io/compressed_input.h"
#include "io/io_error.h"
#include "io/native_file.h"
#include "numbers/extended_cosine.h"

namespace star290 {

static_assert(std::numeric_limits<long double>::digits == 64,
              "positions need the 80-bit extended format");

namespace {

// Milliarcseconds to radians (pi / 648000000) and pi / 2, the extended values
// nearest to them.
constexpr long double mas_to_rad = 4.8481368110953599358e-9L;
constexpr long double half_pi = 1.5707963267948966192564L;
// Subtracted from the south pole distance in milliarcseconds.
constexpr long double spd_correction = 0.00025L;

constexpr std::int32_t tycho2_label_flag = 100000000;

// Leaves the open state: the buffered reader goes first, then the file.
// Compressed data found damaged ends the zone as an unreadable file.
void finish_zone(ucac4_reader& reader) {
  if (reader.stream.open_error() != 0) reader.open_failed = true;
  reader.stream.close();
  reader.ucac4_index = 0;
  reader.ucac4_state = 0;
}

// Whether the open zone has no record left: counted from the file size for a
// plain file; compressed data is decompressed ahead to see whether a whole
// record follows.
bool zone_exhausted(ucac4_reader& reader) {
  if (reader.stream.compressed()) return !reader.stream.can_read(ucac4_record_size);
  return reader.ucac4_index >= reader.ucac4_count;
}

}  // namespace

ucac4_star decode_ucac4_star(const ucac4_fields& fields, double epoch) {
  ucac4_star star;
  const long double dt = static_cast<long double>(epoch) - 2000.0L;

  const long double d =
      ((fields.spd - spd_correction) + (fields.pmdc * dt) / 10.0L) * mas_to_rad - half_pi;
  star.dec = static_cast<double>(d);
  // The motion in right ascension is divided by the cosine of the declination
  // already stored as a double, correctly rounded.
  const long double a =
      (dt * (fields.pmrac / extended_cos(star.dec)) / 10.0L + fields.ra) * mas_to_rad;
  star.ra = static_cast<double>(a);

  std::int16_t m = fields.magm;
  if (fields.apasm_v < m) m = fields.apasm_v;
  if (fields.maga < m) m = fields.maga;
  star.mag10 = static_cast<std::int32_t>(std::llrint(m / 100.0L));

  star.tycho2_label = fields.icf >= tycho2_label_flag;
  return star;
}

zone_file_stream::~zone_file_stream() { close(); }

bool zone_file_stream::open(const std::string& path) {
  close();
  path_ = path;
  std::int64_t size = 0;
  const int fd = open_regular_for_reading(path, open_error_, size);
  if (fd < 0) return open_error_ == ENOENT && open_compressed(path);
  fd_ = fd;
  size_ = size;
  buffer_.resize(ucac4_buffer_size);
  buffer_pos_ = 0;
  buffer_end_ = 0;
  return true;
}

bool zone_file_stream::open_compressed(const std::string& path) {
  const auto form = find_compressed_form(path);
  if (!form) return false;  // open_error_ stays ENOENT
  auto source = std::make_unique<compressed_input>();
  if (!source->open(form->path, form->kind)) {
    open_error_ = source->open_error();
    return false;
  }
  open_error_ = 0;
  std::error_code ignored;
  size_ = static_cast<std::int64_t>(std::filesystem::file_size(form->path, ignored));
  compressed_ = std::move(source);
  buffer_.resize(ucac4_buffer_size);
  buffer_pos_ = 0;
  buffer_end_ = 0;
  // Data that is not compressed data at all shows on the first fill: a file
  // damaged before its first whole record counts as one that cannot be opened.
  buffer_end_ = decompress_into_buffer();
  if (open_error_ != 0 && buffer_end_ < ucac4_record_size) {
    close();
    return false;
  }
  return true;
}

// Fills the buffer from buffer_end_ on; returns the new end. Damage found
// sets open_error_ to EBADMSG.
std::size_t zone_file_stream::decompress_into_buffer() {
  const std::size_t end =
      buffer_end_ + compressed_->read(buffer_.data() + buffer_end_, buffer_.size() - buffer_end_);
  if (compressed_->corrupt()) open_error_ = EBADMSG;
  return end;
}

bool zone_file_stream::can_read(std::size_t count) {
  if (buffer_end_ - buffer_pos_ >= count) return true;
  if (!compressed_ || open_error_ != 0) return false;
  // Keep the unread bytes and decompress behind them.
  std::memmove(buffer_.data(), buffer_.data() + buffer_pos_, buffer_end_ - buffer_pos_);
  buffer_end_ -= buffer_pos_;
  buffer_pos_ = 0;
  buffer_end_ = decompress_into_buffer();
  return buffer_end_ >= count;
}

void zone_file_stream::read(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    if (buffer_pos_ == buffer_end_ && compressed_) {
      buffer_pos_ = 0;
      buffer_end_ = 0;
      buffer_end_ = decompress_into_buffer();
      if (buffer_end_ == 0) throw io_error(0, "Stream read error", path_);
    } else if (buffer_pos_ == buffer_end_) {
      native::io_result n;
      do {
        n = native::read_some(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) throw_io_error(errno, path_);
      if (n == 0) throw io_error(0, "Stream read error", path_);
      buffer_pos_ = 0;
      buffer_end_ = static_cast<std::size_t>(n);
    }
    const std::size_t take = std::min(count, buffer_end_ - buffer_pos_);
    std::memcpy(out, buffer_.data() + buffer_pos_, take);
    buffer_pos_ += take;
    out += take;
    count -= take;
  }
}

void zone_file_stream::close() {
  compressed_.reset();
  std::vector<std::uint8_t>().swap(buffer_);
  buffer_pos_ = 0;
  buffer_end_ = 0;
  if (fd_ >= 0) {
    // Nothing was written, so a failing close loses nothing.
    native::close_file(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

void read_ucac4_star(ucac4_reader& reader, const std::string& path, double& star_ra,
                     double& star_dec, double epoch, std::int32_t& star_mag10,
                     std::int32_t& star_number, const magnitude_window& window,
                     const std::function<bool()>& tycho2_selected) {
  if (reader.ucac4_state != 0 && zone_exhausted(reader)) {
    finish_zone(reader);
    return;
  }
  if (reader.ucac4_state == 0) {
    reader.open_failed = !reader.stream.open(path);
    if (reader.open_failed) {
      reader.ucac4_state = 0;
      star_mag10 = mag10_zone_not_open;
      return;
    }
    // Compressed data has no size ahead: its end is found by reading.
    reader.ucac4_count =
        reader.stream.compressed()
            ? std::numeric_limits<std::int32_t>::max()
            : static_cast<std::int32_t>(reader.stream.size() /
                                        static_cast<std::int64_t>(ucac4_record_size));
    reader.ucac4_state = 2;
  }
  for (;;) {
    // A file shorter than one record still has its first record read, which
    // fails with "Stream read error".
    reader.stream.read(reader.ucac4_record.data(), ucac4_record_size);
    const ucac4_star star =
        decode_ucac4_star(decode_ucac4_fields(reader.ucac4_record.data()), epoch);
    star_dec = star.dec;
    star_ra = star.ra;
    star_mag10 = star.mag10;
    star_number = reader.ucac4_index + 1;
    if (star.tycho2_label && tycho2_selected()) star_mag10 = mag10_tycho2_label;
    ++reader.ucac4_index;

    if (window.contains(star_mag10)) return;
    if (zone_exhausted(reader)) {
      finish_zone(reader);
      return;
    }
  }
}

}  // namespace star290
