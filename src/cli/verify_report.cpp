/*
 * Prints the result of a database check as a plain text report: the header, the star counts with a
 * histogram by magnitude, how well the records are ordered, and the verdict with the problems
 * found. print_database_report calls the section printers in that order, and they only read the
 * finished summary. The histogram depends on magnitude_bin and magnitude_bin_label using the same
 * numbering, in which bin 3 starts at magnitude 0.
 */
#include "cli/verify_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/terminal_text.h"
#include "io/grouped_digits.h"

namespace star290::cli {
namespace {

std::string percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f %%", share * 100.0);
  return text;
}

std::string where(const star_location& at, std::size_t record_bytes) {
  // Records count from 0, so record 0 lies directly behind the header. The cast comes before the
  // multiplication so that the product is computed in the wider type.
  return at.file + ", record " + std::to_string(at.record) + " at byte " +
         std::to_string(header_size + static_cast<std::size_t>(at.record) * record_bytes);
}

void print_header(std::FILE* out, const database_summary& s) {
  const std::string description(s.header.begin(), s.header.begin() + description_size);
  if (description.find_first_not_of('\0') == std::string::npos) {
    console::print(out, "Header: no catalogue named (description all zero)\n");
  } else {
    // Wrapped within 80 columns, going on under the quote.
    const std::size_t end = description.find_last_not_of(' ');
    // For a description of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0,
    // which prints empty quotes. The two blanks after "Header:" matter: wrapped_help takes them
    // for the gap before a description and so continues at column 9, under the quote.
    console::write(out,
                   wrapped_help("Header:  \"" + description.substr(0, end + 1) + "\"", 80) + "\n");
  }
  if (s.record_bytes == 0) {
    console::print(out, "Record size: none named (byte 109 is %u)\n", s.header[record_size_offset]);
  } else {
    console::print(out, "Record size: %zu bytes (%s)\n", s.record_bytes,
                   s.record_bytes == 7 ? "short records, no identifiers"
                                       : "standard records with identifiers");
  }
}

void print_counts(std::FILE* out, const database_summary& s) {
  console::print(out, "Stars: %s", grouped_digits(s.stars).c_str());
  // The split by catalogue is shown only for 11-byte records; the 7-byte ones carry no
  // identifiers.
  if (s.record_bytes == 11) {
    console::print(out, " (UCAC4 %s, Tycho-2 %s)", grouped_digits(s.ucac4_stars).c_str(),
                   grouped_digits(s.tycho2_stars).c_str());
  }
  console::print(out, "\n");
  // Without stars there is no brightest or faintest record to name, and the histogram would have
  // nothing to scale its bars by.
  if (s.stars == 0) return;
  // mag10 holds tenths of a magnitude: 123 prints as 12.3.
  console::print(out, "Brightest: magnitude %.1f in %s\n", s.brightest.mag10 / 10.0,
                 where(s.brightest, s.record_bytes).c_str());
  console::print(out, "Faintest:  magnitude %.1f in %s\n", s.faintest.mag10 / 10.0,
                 where(s.faintest, s.record_bytes).c_str());

  // Four zones a row, each count wide enough for ten digits and their
  // commas: within 80 columns whatever the database holds.
  console::print(out, "Stars per zone, south to north:\n");
  for (std::size_t z = 0; z < s.stars_per_zone.size(); ++z) {
    // The last zone ends its row even when the row is not full. A full row takes 4 * 18 + 3 * 2 =
    // 78 columns.
    const bool row_ends = z % 4 == 3 || z + 1 == s.stars_per_zone.size();
    console::print(out, "  %02zu %13s%s", z + 1, grouped_digits(s.stars_per_zone[z]).c_str(),
                   row_ends ? "\n" : "  ");
  }

  // Whole magnitudes on both sides of zero: "0.0 to 0.9", "-0.1 to -0.9",
  // "-1.0 to -1.9", so that every magnitude falls in exactly one labelled bin.
  constexpr int negative_bins = 3;  // down to -2.9, below the lowest -2.0
  // negative_bins must agree with the 3 in magnitude_bin. The 27 bins reach from -2.9 to 23.9.
  std::vector<std::int64_t> bins(negative_bins + 24);
  for (std::size_t i = 0; i < s.stars_per_mag10.size(); ++i) {
    // Index 0 of stars_per_mag10 stands for lowest_mag10, not for magnitude 0.
    const auto mag10 = static_cast<std::int32_t>(i) + lowest_mag10;
    const int bin = magnitude_bin(mag10);
    // A magnitude beyond the bins is counted in the nearest end bin rather than written outside
    // the vector: mag10 250 gives bin 28 and lands in 26.
    bins[static_cast<std::size_t>(std::clamp<int>(bin, 0, static_cast<int>(bins.size()) - 1))] +=
        s.stars_per_mag10[i];
  }
  const auto first = std::find_if(bins.begin(), bins.end(), [](auto n) { return n > 0; });
  // base() of the reverse iterator points one past the last filled bin, so it serves as an
  // exclusive end. Empty bins between the two ends are still printed.
  const auto last = std::find_if(bins.rbegin(), bins.rend(), [](auto n) { return n > 0; }).base();
  const std::int64_t most = *std::max_element(bins.begin(), bins.end());
  console::print(out, "Stars per magnitude:\n");
  for (auto bin = first; bin < last; ++bin) {
    // The fullest bin gets 40 marks. Rounding up gives even a single star among millions one mark,
    // so only empty bins have no bar. The loop runs only if some bin is filled, so most is not 0
    // here.
    const int bar =
        static_cast<int>(std::ceil(40.0 * static_cast<double>(*bin) / static_cast<double>(most)));
    console::print(
        out, "  %s %12s %s\n", magnitude_bin_label(static_cast<int>(bin - bins.begin())).c_str(),
        grouped_digits(*bin).c_str(), std::string(static_cast<std::size_t>(bar), '#').c_str());
  }
}

// The overall share comes from the summed records, so large files weigh more than they would in an
// average of the files' shares. With per_file the files are listed in the order of the summary,
// otherwise only the least ordered ones.
void print_sortedness(std::FILE* out, const database_summary& s, bool per_file) {
  file_sortedness all;
  for (const file_sortedness& f : s.sortedness) {
    all.records += f.records;
    all.in_order += f.in_order;
    for (std::size_t k = 0; k < 3; ++k) all.descents[k] += f.descents[k];
  }
  console::print(out,
                 "Sortedness: %s of the records are not brighter than the one before them\n"
                 "  steps to a brighter record, by more than\n"
                 "    0.1 mag: %s   1.0 mag: %s   3.0 mag: %s\n",
                 percent(all.share_in_order()).c_str(), grouped_digits(all.descents[0]).c_str(),
                 grouped_digits(all.descents[1]).c_str(), grouped_digits(all.descents[2]).c_str());
  std::vector<const file_sortedness*> files;
  // Pointers are sorted instead of copies; they stay valid because the summary is not changed
  // here.
  for (const file_sortedness& f : s.sortedness) files.push_back(&f);
  if (!per_file) {
    // The stable sort keeps files with equal shares in the order of the summary, so the same
    // database gives the same report.
    std::stable_sort(files.begin(), files.end(), [](const auto* a, const auto* b) {
      return a->share_in_order() < b->share_in_order();
    });
    files.resize(std::min<std::size_t>(files.size(), 5));
    // Files without a step of more than 0.1 mag are dropped after the cut to five, so the table
    // may be shorter or missing altogether.
    std::erase_if(files, [](const auto* f) { return f->descents[0] == 0; });
    if (files.empty()) return;
  }
  console::print(out, "  %-20s %12s %10s %26s\n", per_file ? "file" : "least ordered files",
                 "records", "in order", "steps brighter > 0.1/1/3");
  for (const file_sortedness* f : files) {
    console::print(out, "  %-20s %12s %10s %10s / %s / %s\n", f->file.c_str(),
                   grouped_digits(f->records).c_str(), percent(f->share_in_order()).c_str(),
                   grouped_digits(f->descents[0]).c_str(), grouped_digits(f->descents[1]).c_str(),
                   grouped_digits(f->descents[2]).c_str());
  }
}

}  // namespace

// Integer division rounds toward zero, so one formula for both signs would put -0.9 to 0.9 into
// one bin. Handled apart, 0 and 9 give bin 3, 10 gives 4, -1 and -9 give 2, -10 gives 1 and -20
// gives 0. Below -29 the result is negative, and the caller has to clamp it.
int magnitude_bin(std::int32_t mag10) {
  if (mag10 >= 0) return 3 + mag10 / 10;
  return 2 - (-mag10) / 10;
}

std::string magnitude_bin_label(int bin) {
  char text[32];
  if (bin >= 3) {
    std::snprintf(text, sizeof text, "%4d.0 to %4d.9", bin - 3, bin - 3);
  } else if (bin == 2) {
    // This bin needs fixed text: an integer 0 prints without a minus sign, and the range starts at
    // -0.1, since 0.0 belongs to bin 3. The width of 6 matches "%4d.0", so the columns stay
    // aligned.
    std::snprintf(text, sizeof text, "%6s to %6s", "-0.1", "-0.9");
  } else {
    std::snprintf(text, sizeof text, "%4d.0 to %4d.9", bin - 2, bin - 2);
  }
  return text;
}

void print_database_report(std::FILE* out, const database_report& report, const std::string& dir,
                           bool per_file, const std::string& unfinished) {
  const database_summary& s = report.summary;
  console::print(out, "Database %s_*.290 in %s: %d of 290 area files\n", s.abbreviation.c_str(),
                 dir.c_str(), s.files_present);
  print_header(out, s);
  print_counts(out, s);
  print_sortedness(out, s, per_file);
  // An unfinished database is reported as incomplete and never as sound, even if the check found
  // no problem; problems that were found are still listed below.
  if (!unfinished.empty()) {
    console::print(out, "The database is incomplete: %s\n", unfinished.c_str());
  } else if (report.sound()) {
    console::print(out, "The database is sound.\n");
  }
  if (report.sound()) return;
  console::print(out, "Problems:\n");
  for (const database_problem& p : report.problems) {
    // A negative record number marks a problem that belongs to no single record, so no byte
    // position is given.
    if (p.record < 0) {
      console::print(out, "  %s: %s\n", p.file.c_str(), p.text.c_str());
    } else {
      console::print(out, "  %s, record %lld at byte %llu: %s\n", p.file.c_str(),
                     static_cast<long long>(p.record),
                     static_cast<unsigned long long>(
                         header_size + static_cast<std::uint64_t>(p.record) * s.record_bytes),
                     p.text.c_str());
    }
  }
  // The total comes from problem_count, not from the length of the list above.
  console::print(out, "The database has %s problem%s.\n",
                 grouped_digits(report.problem_count).c_str(),
                 report.problem_count == 1 ? "" : "s");
}

}  // namespace star290::cli
