// Checking a star database read back, and summing it up. The problems and
// the summary are data; a front end prints them.
//
// A database is sound when all 290 files are there with the same well-formed
// header, hold whole records only, every record's position lies in its
// file's area (or the file is cell 01 of the position's zone, where a right
// ascension outside 0 to 2pi files a star), no magnitude byte is EB, every
// identifier names a UCAC4 or Tycho-2 star, and, when the sorting is given,
// no record of an earlier pass follows one of a later pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"

namespace star290 {

struct database_problem {
  std::string file;          // the area file's name, such as tyc_0808.290
  std::int64_t record = -1;  // 0-based record index; -1 for the file as a whole
  std::string text;
};

// How far one file runs from bright to faint, star by star.
struct file_sortedness {
  std::string file;
  std::int64_t records = 0;
  // Records not brighter than the record before them (the first counts).
  std::int64_t in_order = 0;
  // Steps to a brighter record by more than 0.1, 1.0 and 3.0 magnitudes.
  std::array<std::int64_t, 3> descents{};
  double share_in_order() const {
    return records == 0 ? 1.0 : static_cast<double>(in_order) / static_cast<double>(records);
  }
};

struct star_location {
  std::int32_t mag10 = 0;
  std::string file;  // empty when the database holds no star
  std::int64_t record = -1;
};

inline constexpr std::int32_t lowest_mag10 = -20;  // magnitude bytes decode to -20..235

struct database_summary {
  std::string abbreviation;
  int files_present = 0;
  std::size_t record_bytes = 0;  // 7 or 11; 0 when no header names either
  header_bytes header{};         // the header most files carry
  header_fields fields;          // read back from it
  std::int64_t stars = 0;        // whole records read
  std::array<std::int64_t, 18> stars_per_zone{};
  std::array<std::int64_t, 256> stars_per_mag10{};  // index mag10 - lowest_mag10
  std::int64_t ucac4_stars = 0;                     // counted in standard records only
  std::int64_t tycho2_stars = 0;
  star_location brightest;
  star_location faintest;
  std::vector<file_sortedness> sortedness;  // every file read, in area order
};

struct check_options {
  // The sorting step the database was written with, when known: the run's
  // passes for it, up to the header's faintest magnitude (23.4 when it names
  // none), must follow one another in every file.
  std::optional<double> sort_step;
  // The run's faintest magnitude, when known; otherwise the header's, which
  // names what the magnitude box held and may differ from the spinner's.
  std::optional<double> max_magnitude;
  // Problems listed per file; the rest are counted in one more problem.
  // 0 lists every problem.
  std::size_t problems_per_file = 20;
};

struct database_report {
  database_summary summary;
  std::vector<database_problem> problems;  // in area order
  std::int64_t problem_count = 0;          // those listed and those only counted
  bool sound() const { return problem_count == 0; }
};

// Reads the database dir/ABB_*.290 and checks it. Read failures throw
// io_error; a file that cannot be opened is a problem.
database_report check_database(const utf8_path& dir, const std::string& abbreviation,
                               const check_options& options = {});

}  // namespace star290
