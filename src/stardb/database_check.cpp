#include "stardb/database_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "io/folder.h"
#include "io/io_error.h"
#include "numbers/numbers.h"
#include "numbers/pass_plan.h"
#include "stardb/database_reader.h"
#include "stardb/partition.h"

namespace star290 {
namespace {

constexpr std::int32_t ra_units = 16777215;
constexpr std::int32_t dec_lowest = -8388608;
constexpr std::int32_t dec_highest = 8388607;
constexpr double faintest_writable = 23.4;

std::string magnitude_of(std::int32_t mag10) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", mag10 / 10.0);
  return text;
}

std::string degrees(double radians) {
  char text[24];
  std::snprintf(text, sizeof text, "%.5f", radians * 180.0 / std::numbers::pi);
  return text;
}

std::string area_code(const area_cell& cell) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", cell.zone, cell.cell);
  return text;
}

// The problems of one file, listed up to the limit and counted beyond it.
class file_problems {
 public:
  file_problems(std::string file, std::size_t limit, database_report& report)
      : file_(std::move(file)), limit_(limit), report_(report) {}
  ~file_problems() {
    if (unlisted_ > 0) {
      report_.problems.push_back(
          {file_, -1, std::to_string(unlisted_) + " more problems in this file not listed"});
    }
  }
  file_problems(const file_problems&) = delete;
  file_problems& operator=(const file_problems&) = delete;

  void add(std::int64_t record, std::string text) {
    ++report_.problem_count;
    if (limit_ != 0 && listed_ >= limit_) {
      ++unlisted_;
      return;
    }
    report_.problems.push_back({file_, record, std::move(text)});
    ++listed_;
  }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::size_t limit_;
  database_report& report_;
  std::size_t listed_ = 0;
  std::int64_t unlisted_ = 0;
};

// Whether a record may stand in the file of `cell`: its position lies in
// the cell, or within one field unit of it (a position on a boundary may
// round across it), or the file is cell 01 of the position's zone.
bool position_fits(const decoded_record& r, const area_cell& cell) {
  for (int dd = -1; dd <= 1; ++dd) {
    for (int dr = -1; dr <= 1; ++dr) {
      std::int32_t ra = static_cast<std::int32_t>(r.ra_field) + dr;
      if (ra < 0) ra += ra_units;
      if (ra > ra_units) ra -= ra_units;
      const std::int32_t dec = std::clamp(r.dec_field + dd, dec_lowest, dec_highest);
      const area_cell at =
          area_of(ra_from_field(static_cast<std::uint32_t>(ra)), dec_from_field(dec));
      if (at.zone == cell.zone && (at.cell == cell.cell || cell.cell == 1)) return true;
    }
  }
  return false;
}

// Why an identifier names no star of either catalogue; empty when it does.
std::string identifier_problem(std::int32_t id) {
  if (id > 0) {
    const ucac4_id_parts p = split_ucac4_id(id);
    if (p.zone >= 1 && p.zone <= 900 && p.star_number >= 1) return {};
    return "UCAC4 identifier " + std::to_string(id) + " names zone " + std::to_string(p.zone) +
           ", star " + std::to_string(p.star_number);
  }
  if (id < 0) {
    const tycho2_id_parts p = split_tycho2_id(id);
    if (tycho2_star_id(p.tyc1, p.tyc2, p.tyc3) != id)
      return "Tycho-2 identifier " + std::to_string(id) + " has bits that no TYC number sets";
    if (names_tycho2_star(p.tyc1, p.tyc2)) return {};
    return "Tycho-2 identifier " + std::to_string(id) + " names TYC " + std::to_string(p.tyc1) +
           "-" + std::to_string(p.tyc2) + "-" + std::to_string(p.tyc3);
  }
  return "identifier 0 names no star";
}

// What is known of every file before its records are read.
struct file_head {
  bool present = false;
  std::string missing_reason;  // why it could not be opened
  std::uint64_t size = 0;
  std::size_t header_length = 0;
  header_bytes header{};
};

// The folder is listed once and only the files it holds are opened: a
// database of few files is checked without 290 failed opens.
std::vector<file_head> read_heads(const std::string& dir, const std::string& abb) {
  std::vector<file_head> heads(area_names.size());
  const folder_listing listing(dir);
  const std::string not_found = io_error_text(ENOENT);
  std::string name = abb + "_";
  const std::size_t area_at = name.size();
  area_file_reader reader;
  for (std::size_t i = 0; i < area_names.size(); ++i) {
    file_head& h = heads[i];
    name.replace(area_at, std::string::npos, area_names[i]);
    if (!listing.may_hold(name)) {
      h.missing_reason = not_found;
      continue;
    }
    const read_problem problem = reader.open(area_file_path(dir, abb, area_names[i]));
    h.present = !problem;
    if (problem) {
      h.missing_reason = problem->reason;
      continue;
    }
    h.size = reader.size();
    h.header_length = reader.header_length();
    h.header = reader.header();
  }
  return heads;
}

// The header most complete headers are, and the record size of the database.
void settle_header(const std::vector<file_head>& heads, database_summary& s) {
  std::map<header_bytes, int> headers;
  std::map<std::size_t, int> sizes;
  for (const file_head& h : heads) {
    if (!h.present || h.header_length < header_size) continue;
    ++headers[h.header];
    const std::uint8_t size = h.header[record_size_offset];
    if (size == 7 || size == 11) ++sizes[size];
  }
  const auto most = [](const auto& counts) {
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
  };
  if (!headers.empty()) s.header = most(headers)->first;
  if (!sizes.empty()) s.record_bytes = most(sizes)->first;
}

std::string header_difference(const header_bytes& h, const header_bytes& reference) {
  if (h[record_size_offset] != reference[record_size_offset]) {
    return "record size byte " + std::to_string(h[record_size_offset]) +
           " where the other files have " + std::to_string(reference[record_size_offset]);
  }
  const auto at = std::mismatch(h.begin(), h.end(), reference.begin()).first - h.begin();
  return "header differs from the other files' at byte " + std::to_string(at);
}

// The problems of a file as a whole; false when its records cannot be read.
bool check_head(const file_head& h, const database_summary& s, bool reference_reported,
                file_problems& problems) {
  if (!h.present) {
    // Only a file that is not there is missing; one that is there but
    // cannot be opened says why.
    const bool missing = h.missing_reason == io_error_text(ENOENT);
    problems.add(-1, (missing ? "missing (" : "cannot be opened (") + h.missing_reason + ")");
    return false;
  }
  if (h.header_length < header_size) {
    problems.add(-1, "only " + std::to_string(h.size) + " bytes: the header is cut short");
    return false;
  }
  if (h.header != s.header) {
    problems.add(-1, header_difference(h.header, s.header));
  } else if (!reference_reported) {
    std::string problem;
    decode_header(h.header, problem);
    if (!problem.empty()) problems.add(-1, "header: " + problem);
  }
  if (s.record_bytes == 0) return false;
  if (const std::size_t cut = static_cast<std::size_t>((h.size - header_size) % s.record_bytes)) {
    problems.add(static_cast<std::int64_t>((h.size - header_size) / s.record_bytes),
                 "the last record is cut short: " + std::to_string(cut) + " of " +
                     std::to_string(s.record_bytes) + " bytes");
  }
  return true;
}

class record_checker {
 public:
  record_checker(database_summary& s, const std::vector<magnitude_window>& plan) : s_(s) {
    if (plan.empty()) return;
    // The pass of every magnitude a byte can hold: the first window holding
    // it; brighter than the first window counts as the first pass, fainter
    // than the last as a pass after it.
    for (std::int32_t mag10 = lowest_mag10; mag10 < lowest_mag10 + 256; ++mag10) {
      std::size_t p = 0;
      while (p < plan.size() && !plan[p].contains(mag10)) ++p;
      if (p == plan.size() && mag10 <= plan.front().low_bound()) p = 0;
      pass_of_.push_back(static_cast<int>(p));
    }
  }

  void check_file(area_file_reader& reader, const area_cell& cell, file_problems& problems) {
    file_sortedness sorted;
    sorted.file = problems.file();
    std::int32_t previous = 0;
    std::int64_t index = 0;
    const auto type = static_cast<record_type>(s_.record_bytes);
    for (const std::uint8_t* p; (p = reader.next_record(s_.record_bytes)) != nullptr; ++index) {
      const decoded_record r = decode_record(type, p);
      check_record(r, index, cell, problems);
      if (index > 0) check_order(r.mag10, previous, index, sorted, problems);
      if (index == 0) ++sorted.in_order;
      previous = r.mag10;
    }
    sorted.records = index;
    s_.sortedness.push_back(std::move(sorted));
  }

 private:
  void check_record(const decoded_record& r, std::int64_t index, const area_cell& cell,
                    file_problems& problems) {
    ++s_.stars;
    ++s_.stars_per_zone[static_cast<std::size_t>(cell.zone - 1)];
    ++s_.stars_per_mag10[static_cast<std::size_t>(r.mag10 - lowest_mag10)];
    if (s_.brightest.file.empty() || r.mag10 < s_.brightest.mag10)
      s_.brightest = {r.mag10, problems.file(), index};
    if (s_.faintest.file.empty() || r.mag10 > s_.faintest.mag10)
      s_.faintest = {r.mag10, problems.file(), index};

    if (r.mag10 == 235) problems.add(index, "magnitude byte EB, which no magnitude gives");
    if (!position_fits(r, cell)) {
      const double ra = ra_from_field(r.ra_field);
      const double dec = dec_from_field(r.dec_field);
      problems.add(index, "position (ra " + degrees(ra) + ", dec " + degrees(dec) +
                              " degrees) lies in area " + area_code(area_of(ra, dec)) +
                              ", not in " + area_code(cell));
    }
    if (!r.has_id) return;
    if (std::string why = identifier_problem(r.id); !why.empty()) {
      problems.add(index, std::move(why));
    } else {
      ++(r.id > 0 ? s_.ucac4_stars : s_.tycho2_stars);
    }
  }

  void check_order(std::int32_t mag10, std::int32_t previous, std::int64_t index,
                   file_sortedness& sorted, file_problems& problems) {
    const std::int32_t drop = previous - mag10;
    if (drop <= 0) ++sorted.in_order;
    if (drop > 1) ++sorted.descents[0];
    if (drop > 10) ++sorted.descents[1];
    if (drop > 30) ++sorted.descents[2];
    if (pass_of_.empty()) return;
    const int pass = pass_of_[static_cast<std::size_t>(mag10 - lowest_mag10)];
    const int before = pass_of_[static_cast<std::size_t>(previous - lowest_mag10)];
    if (pass < before) {
      problems.add(index, "magnitude " + magnitude_of(mag10) + " (pass " +
                              std::to_string(pass + 1) + ") after magnitude " +
                              magnitude_of(previous) + " (pass " + std::to_string(before + 1) +
                              "): the passes are out of order");
    }
  }

  database_summary& s_;
  std::vector<int> pass_of_;  // by mag10 - lowest_mag10; empty when the sorting is unknown
};

// The faintest magnitude the header names, or the faintest a database holds.
// A run's passes never go beyond the faintest writable magnitude, whatever
// the header's text says (it is the magnitude box as typed); beyond it a
// damaged header would ask for a plan of millions of passes, or of passes
// that no longer advance.
double header_magnitude(const header_fields& fields) {
  const auto value = parse_real(fields.magnitude_text);
  if (fields.magnitude_text.empty() || !value.ok) return faintest_writable;
  return std::min(static_cast<double>(value.value), faintest_writable);
}

}  // namespace

database_report check_database(const utf8_path& dir, const std::string& abbreviation,
                               const check_options& options) {
  database_report report;
  database_summary& s = report.summary;
  s.abbreviation = abbreviation;
  const std::vector<file_head> heads = read_heads(dir.text(), abbreviation);
  settle_header(heads, s);
  std::string ignored;
  s.fields = decode_header(s.header, ignored);

  std::vector<magnitude_window> plan;
  if (options.sort_step)
    plan =
        pass_plan(*options.sort_step, options.max_magnitude.value_or(header_magnitude(s.fields)));
  record_checker records(s, plan);
  bool reference_reported = false;
  area_file_reader reader;
  for (std::size_t i = 0; i < area_names.size(); ++i) {
    const file_head& h = heads[i];
    s.files_present += h.present ? 1 : 0;
    file_problems problems(abbreviation + "_" + area_names[i], options.problems_per_file, report);
    const bool readable = check_head(h, s, reference_reported, problems);
    reference_reported = reference_reported || (h.present && h.header == s.header);
    if (!readable) continue;
    area_cell cell;
    decode_area_name(area_names[i], cell);
    if (const read_problem problem =
            reader.open(area_file_path(dir.text(), abbreviation, area_names[i]))) {
      problems.add(-1, "cannot be read again (" + problem->reason + ")");
      continue;
    }
    records.check_file(reader, cell, problems);
  }
  return report;
}

}  // namespace star290
