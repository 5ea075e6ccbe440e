#include "ucac4/zone_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "io/binary_file.h"
#include "io/compressed_input.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "io/native_file.h"
#include "numbers/extended_cosine.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"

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

// A zone that ends inside a record fails as designed, with a kind of its own.
[[noreturn]] void throw_cut_record(const std::string& path) {
  throw io_error::cut_record("Stream read error", path, "UCAC4", ucac4_record_size);
}

// Round(m / 100), ties to even, in integers: the extended quotient is
// correctly rounded and the halfway values are exact in it, so it rounds the
// same way.
std::int32_t tenths_of_millimagnitudes(std::int16_t m) {
  const std::int32_t shifted = m + 32800;  // 328 hundreds: never negative
  const std::int32_t q = shifted / 100;
  const std::int32_t r = shifted % 100;
  // Up beyond a half, and at a half to the even neighbour. Without a branch:
  // the remainders come in no order a predictor could learn.
  const std::int32_t up =
      static_cast<std::int32_t>(r > 50) | (static_cast<std::int32_t>(r == 50) & q);
  return q + (up & 1) - 328;
}

}  // namespace

ucac4_decoder::ucac4_decoder(double epoch)
    : years_(static_cast<long double>(epoch) - 2000.0L), at_j2000_(years_ == 0.0L) {}

double ucac4_decoder::declination(const ucac4_fields& fields) const {
  return static_cast<double>(
      ((fields.spd - spd_correction) + (fields.pmdc * years_) / 10.0L) * mas_to_rad - half_pi);
}

// The motion in right ascension is divided by the cosine of the declination
// already stored as a double, correctly rounded.
double ucac4_decoder::right_ascension(const ucac4_fields& fields, long double cos_dec) const {
  return static_cast<double>((years_ * (fields.pmrac / cos_dec) / 10.0L + fields.ra) * mas_to_rad);
}

ucac4_position ucac4_decoder::position(const ucac4_fields& fields) const {
  ucac4_position at;
  at.dec = declination(fields);
  at.ra = right_ascension(fields, extended_cos(at.dec));
  return at;
}

// With no years both motion terms are zeros of either sign: the cosine is
// finite and never zero. Adding a zero leaves the south pole distance less
// the correction as it is (never zero itself), and ra too, 0 as +0.
ucac4_position ucac4_decoder::unmoved_position(const ucac4_fields& fields) {
  ucac4_position at;
  at.dec = static_cast<double>((fields.spd - spd_correction) * mas_to_rad - half_pi);
  at.ra = static_cast<double>(fields.ra * mas_to_rad);
  return at;
}

std::int32_t ucac4_decoder::mag10(const ucac4_fields& fields) {
  std::int16_t m = fields.magm;
  if (fields.apasm_v < m) m = fields.apasm_v;
  if (fields.maga < m) m = fields.maga;
  return tenths_of_millimagnitudes(m);
}

ucac4_star ucac4_decoder::decode(const ucac4_fields& fields) const {
  const ucac4_position at = position(fields);
  return {at.ra, at.dec, mag10(fields), fields.icf >= tycho2_label_flag};
}

zone_file_stream::~zone_file_stream() { close(); }

read_problem zone_file_stream::open(const std::string& path) {
  close();
  damage_.reset();
  path_ = path;
  read_problem problem = file_.open(path);
  if (problem && problem->code == ENOENT) problem = open_compressed(path);
  if (problem) return problem;
  if (compressed_) return std::nullopt;
  size_ = file_.size();
  buffer_.resize(ucac4_buffer_size);
  buffer_pos_ = 0;
  buffer_end_ = 0;
  return std::nullopt;
}

read_problem zone_file_stream::open_compressed(const std::string& path) {
  const auto form = find_compressed_form(path);
  if (!form) return unreadable_input(ENOENT, path);
  auto source = std::make_unique<compressed_input>();
  if (read_problem problem = source->open(form->path, form->kind)) {
    problem->path = path;
    problem->read_path = form->path;
    return problem;
  }
  size_ = regular_file_size(form->path).value_or(0);
  compressed_path_ = form->path;
  compressed_ = std::move(source);
  buffer_.resize(ucac4_buffer_size);
  buffer_pos_ = 0;
  buffer_end_ = 0;
  // Data that is not compressed data at all shows on the first fill: a file
  // damaged before its first whole record counts as one that cannot be opened.
  buffer_end_ = decompress_into_buffer();
  if (damage_ && buffer_end_ < ucac4_record_size) {
    close();
    return std::exchange(damage_, std::nullopt);
  }
  return std::nullopt;
}

// Fills the buffer from buffer_end_ on; returns the new end. Damage found
// is kept in damage_.
std::size_t zone_file_stream::decompress_into_buffer() {
  const std::size_t end =
      buffer_end_ + compressed_->read(buffer_.data() + buffer_end_, buffer_.size() - buffer_end_);
  if (compressed_->corrupt()) {
    damage_ = unreadable_input(EBADMSG, path_);
    damage_->read_path = compressed_path_;
  }
  return end;
}

bool zone_file_stream::can_read(std::size_t count) {
  if (buffer_end_ - buffer_pos_ >= count) return true;
  if (!compressed_ || damage_) return false;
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
      if (buffer_end_ == 0) throw_cut_record(path_);
    } else if (buffer_pos_ == buffer_end_) {
      const std::size_t n = file_.read_some(buffer_.data(), buffer_.size());
      if (n == 0) throw_cut_record(path_);
      buffer_pos_ = 0;
      buffer_end_ = n;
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
  file_.close();
  size_ = 0;
}

namespace {

// A wanted star waiting for its position: its fields, its magnitude and its
// running number in the zone.
struct waiting_star {
  ucac4_fields fields;
  std::int32_t mag10 = 0;
  std::int32_t number = 0;
};

// Positions are formed for this many wanted stars at a time: each is a long
// chain of extended arithmetic, and chains that follow one another without
// the records' encoding between them are overlapped by the processor.
constexpr std::size_t batch_size = 8;

}  // namespace

read_problem ucac4_reader::decode(std::size_t input, const std::string& path, record_type type,
                                  star_sink& sink) {
  const auto zone = static_cast<std::int32_t>(input + 1);
  // The zone file is released however the zone ends, a read error included:
  // the buffered reader goes first, then the file.
  struct closer {
    zone_file_stream& stream;
    ~closer() { stream.close(); }
  } release{stream_};
  shortfall_ = {};
  if (read_problem problem = stream_.open(path)) return problem;
  // Compressed data has no size ahead: its end is found by reading, a whole
  // record at a time.
  const bool compressed = stream_.compressed();
  const auto ucac4_count = compressed
                               ? 0
                               : static_cast<std::int32_t>(
                                     stream_.size() / static_cast<std::int64_t>(ucac4_record_size));
  std::array<waiting_star, batch_size> waiting;
  std::size_t waiting_count = 0;
  // Hands the waiting stars over in file order; false when the sink wants no
  // more.
  const auto hand_over = [&] {
    std::array<ucac4_position, batch_size> at;
    if (decoder_.at_j2000()) {
      for (std::size_t i = 0; i < waiting_count; ++i) {
        at[i] = ucac4_decoder::unmoved_position(waiting[i].fields);
      }
    } else {
      // In three rounds: no chain waits for the one before it.
      std::array<double, batch_size> dec;
      std::array<long double, batch_size> cos_dec;
      for (std::size_t i = 0; i < waiting_count; ++i)
        dec[i] = decoder_.declination(waiting[i].fields);
      extended_cos_each(dec.data(), cos_dec.data(), waiting_count);
      for (std::size_t i = 0; i < waiting_count; ++i) {
        at[i] = {decoder_.right_ascension(waiting[i].fields, cos_dec[i]), dec[i]};
      }
    }
    for (std::size_t i = 0; i < waiting_count; ++i) {
      const waiting_star& star = waiting[i];
      const bool labelled = star.fields.icf >= tycho2_label_flag;
      const auto tag =
          static_cast<std::uint16_t>(area_index(at[i].ra, at[i].dec) | (labelled ? label_bit : 0));
      if (!sink.take(decoded_star{star.mag10, tag,
                                  make_record(type, ucac4_star_id(zone, star.number),
                                              normalize_angle(at[i].ra), at[i].dec, star.mag10)}))
        return false;
    }
    waiting_count = 0;
    return true;
  };
  // A read that refills the buffer may fail: every star read before it is
  // handed over first, so that a failure finds the sink as it would one star
  // at a time.
  const auto hand_over_before_refill = [&] {
    return stream_.buffered() >= ucac4_record_size || hand_over();
  };
  std::int32_t ucac4_index = 0;
  for (bool more = true; more;) {
    if (!hand_over_before_refill()) return std::nullopt;
    // A file shorter than one record still has its first record read, which
    // fails with "Stream read error".
    const ucac4_fields fields =
        decode_ucac4_fields(stream_.next(ucac4_record_size, ucac4_record_.data()));
    ++ucac4_index;
    // The magnitude first: a star that cannot be written or is not wanted
    // needs no position.
    const std::int32_t mag10 = ucac4_decoder::mag10(fields);
    if (magnitude_writable(mag10) && sink.wants(mag10)) {
      waiting[waiting_count++] = {fields, mag10, ucac4_index};
      if (waiting_count == batch_size && !hand_over()) return std::nullopt;
    }
    if (compressed) {
      if (!hand_over_before_refill()) return std::nullopt;
      more = stream_.can_read(ucac4_record_size);
    } else {
      more = ucac4_index < ucac4_count;
    }
  }
  if (!hand_over()) return std::nullopt;
  // Compressed data found damaged ends the zone as an unreadable file whose
  // records before the damage were read; a zone read through tells how many
  // bytes of a record cut short it left out.
  if (read_problem damage = stream_.damage()) {
    damage->part_way = true;
    return damage;
  }
  shortfall_.bytes_left_out =
      compressed ? static_cast<std::int64_t>(stream_.buffered())
                 : stream_.size() - static_cast<std::int64_t>(ucac4_count) *
                                        static_cast<std::int64_t>(ucac4_record_size);
  return std::nullopt;
}

}  // namespace star290
