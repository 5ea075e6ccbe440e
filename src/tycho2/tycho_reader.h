// Parsing Tycho-2 catalogue lines (main files and supplements) into stars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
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
  friend class tycho_reader;

  // parse_line, the star carried to the epoch only when `wanted(star.mag10)`
  // holds for its usable line; else star.ra and star.dec keep their values.
  template <typename Wanted>
  bool parse_line_if(std::string_view line, tycho_file_kind kind, tycho_star& star,
                     Wanted wanted) const;

  long double main_years_;        // epoch - 2000, in extended precision
  long double supplement_years_;  // epoch - 1991.25
};

// The Tycho-2 reader of one thread: the decoder that carries its stars to
// the run's epoch, and the lines of the file being decoded.
class tycho_reader final : public input_decoder {
 public:
  explicit tycho_reader(const tycho_decoder& at_epoch) : decoder_(at_epoch) {}

  // Loads the file of input `input` (load_tycho_file) and parses every line
  // with the parser of the file's kind (tycho2_input_kind): each line that
  // gives a star with a writable magnitude goes to `sink` with its
  // identifier from TYC1, TYC2 and TYC3; the lines that cannot be used are
  // counted in shortfall() (not a line without a magnitude, which is usable
  // and holds no star). Returns the load's problem, with no star handed over. The lines stay until
  // the next decode, which lets them go before it loads, or the reader's end: one reader holds one
  // file's lines at most.
  read_problem decode(std::size_t input, const std::string& path, record_type type,
                      star_sink& sink) override;

 private:
  const tycho_decoder decoder_;
  tycho_lines lines_;
};

}  // namespace star290
