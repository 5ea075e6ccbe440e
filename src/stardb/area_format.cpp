#include "stardb/area_format.h"

#include <cmath>

#include "numbers/numbers.h"
#include "stardb/partition.h"

namespace star290 {
namespace {

constexpr std::int32_t ra_scale = 16777215;  // 2^24 - 1 per full turn
constexpr std::int32_t dec_scale = 8388607;  // 2^23 - 1 per quarter turn

std::string two_digits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::array<std::string, 290> make_area_names() {
  std::array<std::string, 290> names;
  std::size_t next = 0;
  for (int zone = 1; zone <= 18; ++zone) {
    for (int cell = 1; cell <= cells_per_zone[static_cast<std::size_t>(zone - 1)]; ++cell) {
      names[next++] = two_digits(zone) + two_digits(cell) + ".290";
    }
  }
  return names;
}

// The header stores one byte per character. Every character the run lets
// through is ASCII; anything else (a UTF-8 sequence) becomes one '?'.
void append_one_byte_per_character(std::string& out, std::string_view text) {
  bool in_sequence = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (byte < 0x80) {
      out += c;
      in_sequence = false;
    } else if (!continuation || !in_sequence) {
      out += '?';
      in_sequence = true;
    }
  }
}

field24 low_three_bytes(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

std::uint32_t read24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

}  // namespace

const std::array<std::string, 290> area_names = make_area_names();

header_bytes build_header(bool tycho2_selected, bool ucac4_selected, std::string_view magedit_text,
                          std::string_view epoch_text, record_type type) {
  header_bytes header{};
  header[record_size_offset] = static_cast<std::uint8_t>(record_size(type));
  if (!tycho2_selected && !ucac4_selected) return header;

  std::string text;
  if (tycho2_selected && ucac4_selected) {
    text = "TYCHO2 and supplementary UCAC4 stars up to magnitude ";
  } else if (tycho2_selected) {
    text = "TYCHO2 stars up to magnitude ";
  } else {
    text = "UCAC4 stars up to magnitude ";
  }
  text += magnitude_text(magedit_text);
  text += ", Epoch=";
  append_one_byte_per_character(text, epoch_text);
  text += type == record_type::short_record ? ", Record size 7 bytes, no star ID."
                                            : ", Record size 11 bytes, standard version.";
  text.append(202, ' ');
  for (std::size_t i = 0; i < description_size; ++i) {
    header[i] = static_cast<std::uint8_t>(text[i]);
  }
  return header;
}

field24 encode_ra(double a) {
  const long double q = static_cast<long double>(a) * ra_scale / two_pi_l;
  // Clamping before rounding gives the same field as after it, and keeps
  // NaN and out-of-range values away from llrintl.
  if (!(q > 0.0L)) return low_three_bytes(0);
  if (q >= ra_scale) return low_three_bytes(ra_scale);
  return low_three_bytes(static_cast<std::uint32_t>(std::llrint(q)));
}

field24 encode_dec(double dec) {
  const long double q = static_cast<long double>(dec_scale) * dec / half_pi_l;
  if (std::isnan(q)) return low_three_bytes(0);
  // Beyond a pole the formula leaves the 24-bit range; the nearest
  // representable value keeps the star on its own side of the equator.
  std::int64_t field = 0;
  if (q <= -(dec_scale + 1.0L)) {
    field = -(dec_scale + 1);
  } else if (q >= dec_scale) {
    field = dec_scale;
  } else {
    field = std::llrint(q);
  }
  return low_three_bytes(static_cast<std::uint32_t>(field));
}

std::uint8_t magnitude_byte(std::int32_t mag10) { return static_cast<std::uint8_t>(mag10); }

std::int32_t ucac4_star_id(std::int32_t zone, std::int32_t star_number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(zone) * 1048576u +
                                   static_cast<std::uint32_t>(star_number));
}

std::int32_t tycho2_star_id(std::int32_t tyc1, std::int32_t tyc2, std::int32_t tyc3) {
  const std::uint32_t flag = tyc3 == 2 ? 1073741824u : tyc3 == 3 ? 32768u : 0u;
  const std::uint32_t sum =
      static_cast<std::uint32_t>(tyc1) * 65536u + flag + static_cast<std::uint32_t>(tyc2);
  return static_cast<std::int32_t>(0u - sum);
}

star_record make_record(record_type type, std::int32_t id, double normalized_ra, double dec,
                        std::int32_t mag10) {
  star_record record;
  std::size_t n = 0;
  if (type == record_type::standard_record) {
    const auto v = static_cast<std::uint32_t>(id);
    for (int shift = 0; shift < 32; shift += 8) {
      record.bytes[n++] = static_cast<std::uint8_t>(v >> shift);
    }
  }
  for (const std::uint8_t b : encode_ra(normalized_ra)) record.bytes[n++] = b;
  for (const std::uint8_t b : encode_dec(dec)) record.bytes[n++] = b;
  record.bytes[n++] = magnitude_byte(mag10);
  record.size = static_cast<std::uint8_t>(n);
  return record;
}

std::uint32_t decode_ra_field(const std::uint8_t* p) { return read24(p); }

std::int32_t decode_dec_field(const std::uint8_t* p) {
  const std::uint32_t v = read24(p);
  return static_cast<std::int32_t>(v & 0x800000u ? v | 0xFF000000u : v);
}

std::int32_t decode_mag10(std::uint8_t byte) { return byte > 235 ? byte - 256 : byte; }

double ra_from_field(std::uint32_t field) {
  return static_cast<double>(static_cast<long double>(field) * two_pi_l / ra_scale);
}

double dec_from_field(std::int32_t field) {
  return static_cast<double>(static_cast<long double>(field) * half_pi_l / dec_scale);
}

decoded_record decode_record(record_type type, const std::uint8_t* p) {
  decoded_record record;
  if (type == record_type::standard_record) {
    record.has_id = true;
    record.id = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    p += 4;
  }
  record.ra_field = decode_ra_field(p);
  record.dec_field = decode_dec_field(p + 3);
  record.mag10 = decode_mag10(p[6]);
  return record;
}

tycho2_id_parts split_tycho2_id(std::int32_t id) {
  const std::uint32_t v = 0u - static_cast<std::uint32_t>(id);
  tycho2_id_parts parts;
  parts.tyc2 = static_cast<std::int32_t>(v & 0x7FFFu);
  parts.tyc1 = static_cast<std::int32_t>((v >> 16) & 0x3FFFu);
  parts.tyc3 = v & 0x8000u ? 3 : v & 0x40000000u ? 2 : 1;
  return parts;
}

ucac4_id_parts split_ucac4_id(std::int32_t id) {
  const auto v = static_cast<std::uint32_t>(id);
  return {static_cast<std::int32_t>(v >> 20), static_cast<std::int32_t>(v & 0xFFFFFu)};
}

}  // namespace star290
