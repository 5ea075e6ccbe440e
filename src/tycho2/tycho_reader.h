// Parsing Tycho-2 catalogue lines (main files and supplements) into stars.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numbers/magnitude_window.h"
#include "tycho2/tycho_file.h"

namespace star290 {

enum class tycho_file_kind { supplement, main };

// The result of parsing one line at the target epoch.
struct tycho_star {
  double ra = 0.0;                    // radians, not normalized (unconverted when unusable)
  double dec = 0.0;                   // radians
  std::optional<std::int32_t> mag10;  // nothing: no usable line or no magnitude
  std::int32_t tyc1 = 0, tyc2 = 0, tyc3 = 0;
};

// Turns lines into stars carried to one target epoch, given once: the years of
// motion since each catalogue epoch are formed when it is made.
class tycho_decoder {
 public:
  explicit tycho_decoder(double epoch);

  // Parses one line as the reader of its kind does (fields, X flag, V from VT
  // and BT, the fixed values of TYC 4628-237 in main files, propagation from
  // 2000.0 or 1991.25). star.ra and star.dec keep the values they held when
  // the line is unusable. Returns whether the line is usable: one without a
  // magnitude is, yet holds no star.
  bool parse_line(std::string_view line, tycho_file_kind kind, tycho_star& star) const;

 private:
  long double main_years_;        // epoch - 2000, in extended precision
  long double supplement_years_;  // epoch - 1991.25
};

// The line reader: the lines of the file being converted, and the decoder
// that carries its stars to the run's epoch.
struct tycho_reader {
  explicit tycho_reader(const tycho_decoder& at_epoch) : decoder(at_epoch) {}

  const tycho_decoder decoder;
  tycho_line_list list;
};

// Counts the unusable line at 1-based `line` in the shortfall of its file.
inline void count_unusable_line(read_shortfall& shortfall, std::int64_t line) {
  if (shortfall.unusable_lines++ == 0) shortfall.first_unusable_line = line;
}

// Parse lines from tycho_line_index on until one whose mag10 lies in the
// window; returns true with that line's results, or false when the list ran
// out (mag10 then untouched); the unusable lines go to the list's shortfall.
// Must be called only while lines remain.
bool read_tycho_supplement_star(tycho_reader& reader, double& ra, double& dec, std::int32_t& mag10,
                                std::int32_t& tyc1, std::int32_t& tyc2, std::int32_t& tyc3,
                                const magnitude_window& window);
bool read_tycho_main_star(tycho_reader& reader, double& ra, double& dec, std::int32_t& mag10,
                          std::int32_t& tyc1, std::int32_t& tyc2, std::int32_t& tyc3,
                          const magnitude_window& window);

}  // namespace star290
