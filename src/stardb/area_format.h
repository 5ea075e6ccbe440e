// The bytes of the star database: area names, the 110-byte header, the two
// record types and their field encodings.
//
//   header (110 bytes):  [0..108] description text, ASCII, no terminator
//                        [109]    record size: 7 or 11
//   short record (7):    ra:u24le  dec:s24le  mag:u8
//   standard record (11):id:s32le  ra:u24le   dec:s24le  mag:u8
//
// Encode and decode sit side by side; a reader of the database uses the
// decode functions here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stardb/partition.h"

namespace star290 {

inline constexpr std::size_t header_size = 110;
inline constexpr std::size_t description_size = 109;
inline constexpr std::size_t record_size_offset = 109;

enum class record_type : std::uint8_t { short_record = 7, standard_record = 11 };

constexpr std::size_t record_size(record_type type) { return static_cast<std::size_t>(type); }

using header_bytes = std::array<std::uint8_t, header_size>;
using field24 = std::array<std::uint8_t, 3>;

// The 290 area names in creation order: zone 01..18, within a zone cell 01..n.
extern const std::array<std::string, 290> area_names;

// The zone and cell an area name ("0808.290", or "0808" alone) stands for;
// false for a text that is none of the 290 names.
bool decode_area_name(std::string_view name, area_cell& cell);

// The header of a run: the description composed from the selected catalogues,
// magnitude_text of the magnitude box text and the epoch text as typed, then
// the record text and 202 spaces, cut to 109 bytes; all zero when neither
// catalogue is selected. Byte 109 is the record size.
header_bytes build_header(bool tycho2_selected, bool ucac4_selected, std::string_view magedit_text,
                          std::string_view epoch_text, record_type type);

// The settings a header was composed from, read back.
struct header_fields {
  bool tycho2_selected = false;
  bool ucac4_selected = false;
  std::string magnitude_text;  // as composed ("18.0"); empty when the box held no number
  std::string epoch_text;      // as typed
  bool epoch_complete = true;  // false when the description was cut inside the epoch
  record_type type = record_type::short_record;
};
// Reads back what build_header wrote. `problem` is left empty, or tells why
// build_header cannot have written these bytes: a record size byte other
// than 7 or 11, a description neither all zero nor printable ASCII starting
// with a catalogue text, or a record text that names the other record size.
header_fields decode_header(const header_bytes& header, std::string& problem);

// Right ascension field: Round(a * 16777215 / 2pi) for a in [0, 2pi].
field24 encode_ra(double a);
// Declination field: Round(dec * 8388607 / (pi/2)), two's complement; beyond
// the 24-bit range (a star carried across a pole) the nearest representable
// value is written.
field24 encode_dec(double dec);
// Low 8 bits of mag10 (-20..234) in two's complement.
std::uint8_t magnitude_byte(std::int32_t mag10);

// zone * 1048576 + star_number, as a wrapping signed 32-bit sum.
std::int32_t ucac4_star_id(std::int32_t zone, std::int32_t star_number);
// -(tyc1 * 65536 + f + tyc2), f = 2^30 for tyc3 2, 2^15 for tyc3 3, else 0.
std::int32_t tycho2_star_id(std::int32_t tyc1, std::int32_t tyc2, std::int32_t tyc3);
// Whether TYC1 and TYC2 can name a Tycho-2 star: TYC1 one of the 9537 regions,
// TYC2 from 1 to 32767, the most its 15 bits of the identifier hold. Other
// numbers would give an identifier of another star, or a positive one, which
// names a UCAC4 star.
bool names_tycho2_star(std::int32_t tyc1, std::int32_t tyc2);

// A record ready to append: up to 11 bytes, of which size() are used.
struct star_record {
  std::array<std::uint8_t, 11> bytes{};
  std::uint8_t size = 0;
  const std::uint8_t* data() const { return bytes.data(); }
};

// Builds a record of the given type; id is ignored for short records.
// ra must already be normalized (normalize_angle).
star_record make_record(record_type type, std::int32_t id, double normalized_ra, double dec,
                        std::int32_t mag10);

// Decoding, for readers of the database.
std::uint32_t decode_ra_field(const std::uint8_t* p);  // 0..16777215
std::int32_t decode_dec_field(const std::uint8_t* p);  // sign-extended
std::int32_t decode_mag10(std::uint8_t byte);          // 236..255 are -20..-1
double ra_from_field(std::uint32_t field);             // radians
double dec_from_field(std::int32_t field);             // radians

struct decoded_record {
  bool has_id = false;
  std::int32_t id = 0;
  std::uint32_t ra_field = 0;
  std::int32_t dec_field = 0;
  std::int32_t mag10 = 0;
};
decoded_record decode_record(record_type type, const std::uint8_t* p);

// The catalogue identifier told from its sign.
struct tycho2_id_parts {
  std::int32_t tyc1 = 0, tyc2 = 0, tyc3 = 0;  // tyc3 is 2, 3 or 1 (any other)
};
tycho2_id_parts split_tycho2_id(std::int32_t id);
struct ucac4_id_parts {
  std::int32_t zone = 0, star_number = 0;
};
ucac4_id_parts split_ucac4_id(std::int32_t id);

}  // namespace star290
