#include "stardb/area_format.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "numbers/extended_precision.h"
#include "numbers/little_endian.h"
#include "numbers/numbers.h"
#include "stardb/partition.h"

namespace star290 {
namespace {

constexpr std::int32_t ra_scale = 16777215;  // 2^24 - 1 per full turn
constexpr std::int32_t dec_scale = 8388607;  // 2^23 - 1 per quarter turn

// The pieces of a header's description.
constexpr std::string_view both_lead = "TYCHO2 and supplementary UCAC4 stars up to magnitude ";
constexpr std::string_view tycho2_lead = "TYCHO2 stars up to magnitude ";
constexpr std::string_view ucac4_lead = "UCAC4 stars up to magnitude ";
constexpr std::string_view epoch_label = ", Epoch=";
constexpr std::string_view short_record_text = ", Record size 7 bytes, no star ID.";
constexpr std::string_view standard_record_text = ", Record size 11 bytes, standard version.";
constexpr std::size_t padding_blanks = 202;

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
  field24 field;
  store_le(field.data(), v, field.size());
  return field;
}

std::uint32_t read24(const std::uint8_t* p) { return static_cast<std::uint32_t>(load_le(p, 3)); }

// Whether `rest` is `tail` followed by blanks, cut to the length of rest.
bool is_cut_tail(std::string_view rest, std::string_view tail) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != (i < tail.size() ? tail[i] : ' ')) return false;
  }
  return true;
}

// Where the record text begins in the description after the epoch label.
std::size_t record_text_start(std::string_view rest, std::string_view record_text) {
  for (std::size_t at = 0; at < rest.size(); ++at) {
    if (rest[at] == ',' && is_cut_tail(rest.substr(at), record_text)) return at;
  }
  return std::string_view::npos;
}

// The description after the lead text: magnitude, epoch and record text.
void decode_description_rest(std::string_view rest, header_fields& fields, std::string& problem) {
  const std::size_t epoch_at = rest.find(epoch_label);
  if (epoch_at == std::string_view::npos) {
    fields.magnitude_text = rest;  // a magnitude text so long that it was cut
    fields.epoch_complete = false;
  } else {
    fields.magnitude_text = rest.substr(0, epoch_at);
    rest = rest.substr(epoch_at + epoch_label.size());
    const bool short_type = fields.type == record_type::short_record;
    const std::size_t at =
        record_text_start(rest, short_type ? short_record_text : standard_record_text);
    if (at == std::string_view::npos &&
        record_text_start(rest, short_type ? standard_record_text : short_record_text) !=
            std::string_view::npos) {
      problem = "the description names the other record size than byte 109 (" +
                std::to_string(record_size(fields.type)) + ")";
      return;
    }
    fields.epoch_text = rest.substr(0, at);
    fields.epoch_complete = at != std::string_view::npos;
  }
  // A cut text only needs to be the start of a number.
  const auto number_like = [](std::string_view text, bool complete) {
    if (complete) return parse_real(text).ok;
    return text.find_first_not_of("0123456789+-.eE ") == std::string_view::npos;
  };
  if (!fields.magnitude_text.empty() &&
      !number_like(fields.magnitude_text, epoch_at != std::string_view::npos)) {
    problem = "the magnitude \"" + fields.magnitude_text + "\" in the description is no number";
  } else if (!number_like(fields.epoch_text, fields.epoch_complete)) {
    const std::size_t end = fields.epoch_text.find_last_not_of(' ');
    problem = "the epoch \"" + fields.epoch_text.substr(0, end + 1) +
              "\" in the description is no number";
  }
}

}  // namespace

const std::array<std::string, 290> area_names = make_area_names();

bool decode_area_name(std::string_view name, area_cell& cell) {
  if (name.size() == 4) {
    const auto found = std::find_if(area_names.begin(), area_names.end(),
                                    [&](const std::string& n) { return n.starts_with(name); });
    if (found == area_names.end()) return false;
    name = *found;
  }
  if (std::find(area_names.begin(), area_names.end(), name) == area_names.end()) return false;
  cell.zone = (name[0] - '0') * 10 + (name[1] - '0');
  cell.cell = (name[2] - '0') * 10 + (name[3] - '0');
  return true;
}

header_fields decode_header(const header_bytes& header, std::string& problem) {
  header_fields fields;
  problem.clear();
  const std::uint8_t size = header[record_size_offset];
  if (size != record_size(record_type::short_record) &&
      size != record_size(record_type::standard_record)) {
    problem = "record size byte " + std::to_string(size) + " is neither 7 nor 11";
    return fields;
  }
  fields.type = static_cast<record_type>(size);
  const std::string_view text(reinterpret_cast<const char*>(header.data()), description_size);
  if (text.find_first_not_of('\0') == std::string_view::npos) return fields;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7E) {
      problem = "description byte " + std::to_string(i) + " is not printable ASCII";
      return fields;
    }
  }
  std::string_view lead;
  for (const std::string_view candidate : {both_lead, tycho2_lead, ucac4_lead}) {
    if (text.starts_with(candidate)) lead = candidate;
  }
  if (lead.empty()) {
    problem = "the description does not start with a catalogue text";
    return fields;
  }
  fields.tycho2_selected = lead != ucac4_lead;
  fields.ucac4_selected = lead != tycho2_lead;
  decode_description_rest(text.substr(lead.size()), fields, problem);
  return fields;
}

header_bytes build_header(bool tycho2_selected, bool ucac4_selected, std::string_view magedit_text,
                          std::string_view epoch_text, record_type type) {
  header_bytes header{};
  header[record_size_offset] = static_cast<std::uint8_t>(record_size(type));
  if (!tycho2_selected && !ucac4_selected) return header;

  std::string text(tycho2_selected && ucac4_selected ? both_lead
                   : tycho2_selected                 ? tycho2_lead
                                                     : ucac4_lead);
  text += magnitude_text(magedit_text);
  text += epoch_label;
  append_one_byte_per_character(text, epoch_text);
  text += type == record_type::short_record ? short_record_text : standard_record_text;
  text.append(padding_blanks, ' ');
  for (std::size_t i = 0; i < description_size; ++i) {
    header[i] = static_cast<std::uint8_t>(text[i]);
  }
  return header;
}

namespace {

// The fields as defined, in extended precision.
[[gnu::noinline]] std::uint32_t extended_ra_field(double a) {
  const long double q = static_cast<long double>(a) * ra_scale / two_pi_l;
  // Clamping before rounding gives the same field as after it, and keeps
  // NaN and out-of-range values away from llrintl.
  if (!(q > 0.0L)) return 0;
  if (q >= ra_scale) return ra_scale;
  return static_cast<std::uint32_t>(nearest_int64(q));
}

[[gnu::noinline]] std::uint32_t extended_dec_field(double dec) {
  const long double q = static_cast<long double>(dec_scale) * dec / half_pi_l;
  if (std::isnan(q)) return 0;
  // Beyond a pole the formula leaves the 24-bit range; the nearest
  // representable value keeps the star on its own side of the equator.
  std::int64_t field = 0;
  if (q <= -(dec_scale + 1.0L)) {
    field = -(dec_scale + 1);
  } else if (q >= dec_scale) {
    field = dec_scale;
  } else {
    field = nearest_int64(q);
  }
  return static_cast<std::uint32_t>(field) & 0xFFFFFFu;
}

// The same fields from one product of doubles where it cannot be mistaken.
//
// The extended quotient q = (x * s) / c, each step rounded to 64 bits, lies
// within 2^-63 of the real v = x s / c, relatively; the double product
// x * k, k = s / c rounded to a double (in two steps), within 2^-52 + 2^-64.
// With |v| below 2^24 the two are less than 2^24 (2^-52 + 2^-63 + 2^-64)
// < 2^-27 apart. Unless the product's fraction lies within twice that of a
// half, q rounds to the same integer as the product; a product that near a
// half takes the extended way.
constexpr double half_margin = 0x1p-26;
constexpr double ra_per_radian = static_cast<double>(ra_scale / two_pi_l);
constexpr double dec_per_radian = static_cast<double>(dec_scale / half_pi_l);

// The integer nearest to a product 0 <= p < 2^24, or -1 when it lies too
// near a half to tell.
std::int32_t nearest_when_clear(double p) {
  const auto whole = static_cast<std::int32_t>(p);
  const double fraction = p - whole;  // exact
  if (std::fabs(fraction - 0.5) < half_margin) return -1;
  return whole + (fraction > 0.5 ? 1 : 0);
}

// Right ascensions in [0, 2pi) and declinations within the poles never meet a
// clamp of the definitions: the product decides them.

std::uint32_t ra_field(double a) {
  if (a >= 0.0 && a <= two_pi_d) {
    const std::int32_t n = nearest_when_clear(a * ra_per_radian);
    if (n >= 0) [[likely]]
      return static_cast<std::uint32_t>(n);
  }
  return extended_ra_field(a);
}

// In the low 24 bits, two's complement.
std::uint32_t dec_field(double dec) {
  const double magnitude = std::fabs(dec);
  if (magnitude <= half_pi_d) {
    // Both roundings are symmetric about zero.
    const std::int32_t n = nearest_when_clear(magnitude * dec_per_radian);
    if (n >= 0) [[likely]]
      return static_cast<std::uint32_t>(dec < 0.0 ? -n : n) & 0xFFFFFFu;
  }
  return extended_dec_field(dec);
}

}  // namespace

field24 encode_ra(double a) { return low_three_bytes(ra_field(a)); }

field24 encode_dec(double dec) { return low_three_bytes(dec_field(dec)); }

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

bool names_tycho2_star(std::int32_t tyc1, std::int32_t tyc2) {
  return tyc1 >= 1 && tyc1 <= 9537 && tyc2 >= 1 && tyc2 <= 32767;
}

star_record make_record(record_type type, std::int32_t id, double normalized_ra, double dec,
                        std::int32_t mag10) {
  // The record, its size byte included, is put together in two integers,
  // lowest byte first as on every x86, and copied in whole: stores of the
  // single fields would be read back as one by the caller, which the
  // processor cannot forward.
  static_assert(sizeof(star_record) == 12 && offsetof(star_record, size) == 11);
  const std::uint64_t fields = ra_field(normalized_ra) |
                               static_cast<std::uint64_t>(dec_field(dec)) << 24 |
                               static_cast<std::uint64_t>(magnitude_byte(mag10)) << 48;
  std::uint64_t low = fields;
  std::uint64_t high = 0;
  if (type == record_type::standard_record) {
    low = static_cast<std::uint32_t>(id) | fields << 32;
    high = fields >> 32;
  }
  const auto high_and_size = static_cast<std::uint32_t>(high | record_size(type) << 24);
  star_record record;
  auto* bytes = static_cast<unsigned char*>(static_cast<void*>(&record));
  std::memcpy(bytes, &low, sizeof low);
  std::memcpy(bytes + sizeof low, &high_and_size, sizeof high_and_size);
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
    record.id = load_int32_le(p);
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
