#include "tycho2/tycho_reader.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "numbers/extended_cosine.h"
#include "numbers/extended_precision.h"
#include "numbers/magnitude_window.h"
#include "numbers/numbers.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "tycho2/tycho2_catalogue.h"
#include "tycho2/tycho_fields.h"

namespace star290 {
namespace {

constexpr long double degrees_to_radians = 0.0174532925199432957692369076848861L;
constexpr long double mas_per_degree = 3600000.0L;

// Columns (1-based) of the fields a line kind is read from.
struct tycho_layout {
  long double catalogue_epoch;
  std::size_t bt_column;
  std::size_t vt_column;
  bool has_position_flag;  // main files: "X" in column 14 means no mean position
};

constexpr tycho_layout main_layout{2000.0L, 111, 124, true};
constexpr tycho_layout supplement_layout{1991.25L, 84, 97, false};

// TYC 4628-237-1, the pole star: its catalogue entry is replaced by these
// values.
constexpr std::int32_t fixed_tyc1 = 4628;
constexpr std::int32_t fixed_tyc2 = 237;
constexpr double fixed_ra_degrees = 37.954560666666666;  // 2h 31m 49.09456s
constexpr double fixed_dec_degrees = 89.26410897222222;  // +89 15' 50.7923"
constexpr long double fixed_pm_ra = 44.48L;
constexpr long double fixed_pm_dec = -11.85L;
constexpr std::int32_t fixed_mag10 = 20;

// The text of `width` characters from 1-based `column`, cut where the line ends.
std::string_view field(std::string_view line, std::size_t column, std::size_t width) {
  if (column - 1 >= line.size()) return {};
  return line.substr(column - 1, width);
}

// V in tenths; nothing when the line gives no usable magnitude.
std::optional<std::int32_t> mag10_from_magnitudes(std::string_view line,
                                                  const tycho_layout& layout) {
  const parsed_number<long double> bt = read_real_field(field(line, layout.bt_column, 6));
  const parsed_number<long double> vt = read_real_field(field(line, layout.vt_column, 6));
  long double v_ext = 0.0L;
  if (bt.ok && vt.ok) {
    v_ext = vt.value - 0.09L * (bt.value - vt.value);
  } else if (bt.ok) {
    v_ext = bt.value;
  } else if (vt.ok) {
    v_ext = vt.value;
  } else {
    return std::nullopt;
  }
  const double v = static_cast<double>(v_ext);
  const long double tenths = static_cast<long double>(v) * 10.0L;
  // A magnitude no star can have (such as "1e19", whose tenths do not fit a
  // mag10) counts as no usable magnitude instead of wrapping to a bright star.
  if (!(tenths > -2147483648.0L && tenths < 2147483647.0L)) return std::nullopt;
  return static_cast<std::int32_t>(nearest_int64(tenths));
}

}  // namespace

tycho_decoder::tycho_decoder(double epoch)
    : main_years_(static_cast<long double>(epoch) - main_layout.catalogue_epoch),
      supplement_years_(static_cast<long double>(epoch) - supplement_layout.catalogue_epoch) {}

template <typename Wanted>
bool tycho_decoder::parse_line_if(std::string_view line, tycho_file_kind kind, tycho_star& star,
                                  Wanted wanted) const {
  const tycho_layout& layout = kind == tycho_file_kind::main ? main_layout : supplement_layout;
  const parsed_number<std::int32_t> tyc1 = read_int_field(field(line, 1, 4));
  const parsed_number<std::int32_t> tyc2 = read_int_field(field(line, 6, 5));
  const parsed_number<std::int32_t> tyc3 = read_int_field(field(line, 12, 1));
  star.tyc1 = tyc1.value;
  star.tyc2 = tyc2.value;
  star.tyc3 = tyc3.value;

  parsed_number<long double> ra;
  parsed_number<long double> dec;
  // A proper motion that does not parse counts as 0 and never spoils the line.
  long double pm_ra = 0.0L;
  long double pm_dec = 0.0L;
  if (layout.has_position_flag && field(line, 14, 1) == "X") {
    // Only the observed position exists; the star does not move.
    ra = read_real_field(field(line, 153, 12));
    dec = read_real_field(field(line, 166, 12));
  } else {
    ra = read_real_field(field(line, 16, 12));
    dec = read_real_field(field(line, 29, 12));
    pm_ra = read_real_field(field(line, 42, 7)).value;
    pm_dec = read_real_field(field(line, 50, 7)).value;
  }
  // Numbers that name no Tycho-2 star would give the star another's
  // identifier, or a UCAC4 one.
  bool usable =
      tyc1.ok && tyc2.ok && tyc3.ok && names_tycho2_star(star.tyc1, star.tyc2) && ra.ok && dec.ok;
  double ra_degrees = static_cast<double>(ra.value);
  double dec_degrees = static_cast<double>(dec.value);
  star.mag10 = mag10_from_magnitudes(line, layout);

  if (kind == tycho_file_kind::main && star.tyc1 == fixed_tyc1 && star.tyc2 == fixed_tyc2) {
    ra_degrees = fixed_ra_degrees;
    dec_degrees = fixed_dec_degrees;
    pm_ra = fixed_pm_ra;
    pm_dec = fixed_pm_dec;
    star.mag10 = fixed_mag10;
    usable = true;
  }
  if (!usable) {
    star.mag10.reset();
    return false;
  }
  if (!wanted(star.mag10)) return true;

  const long double years = kind == tycho_file_kind::main ? main_years_ : supplement_years_;
  star.dec =
      static_cast<double>((years * pm_dec / mas_per_degree + dec_degrees) * degrees_to_radians);
  // The motion in right ascension is scaled by the cosine of the declination
  // just stored, a double, correctly rounded.
  star.ra =
      static_cast<double>((years * (pm_ra / extended_cos(star.dec)) / mas_per_degree + ra_degrees) *
                          degrees_to_radians);
  return true;
}

bool tycho_decoder::parse_line(std::string_view line, tycho_file_kind kind,
                               tycho_star& star) const {
  return parse_line_if(line, kind, star, [](const std::optional<std::int32_t>&) { return true; });
}

read_problem tycho_reader::decode(std::size_t input, const std::string& path, record_type type,
                                  star_sink& sink) {
  shortfall_ = {};
  if (read_problem problem = load_tycho_file(path, lines_)) return problem;
  const tycho_file_kind kind = tycho2_input_kind(input);
  // Only a star that is handed over needs its position at the epoch.
  const auto handed_over = [&sink](const std::optional<std::int32_t>& mag10) {
    return mag10 && magnitude_writable(*mag10) && sink.wants(*mag10);
  };
  tycho_star parsed;
  std::int64_t line_number = 0;
  for (const std::string_view line : lines_) {
    ++line_number;
    if (!decoder_.parse_line_if(line, kind, parsed, handed_over)) {
      // Counted, the first by its 1-based line number.
      if (shortfall_.unusable_lines++ == 0) shortfall_.first_unusable_line = line_number;
      continue;
    }
    if (!handed_over(parsed.mag10)) continue;
    const std::int32_t mag10 = *parsed.mag10;
    if (!sink.take(
            decoded_star{mag10, area_index(parsed.ra, parsed.dec),
                         make_record(type, tycho2_star_id(parsed.tyc1, parsed.tyc2, parsed.tyc3),
                                     normalize_angle(parsed.ra), parsed.dec, mag10)}))
      break;
  }
  return std::nullopt;
}

}  // namespace star290
