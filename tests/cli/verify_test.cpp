// verify: the checks of a database read back, and the command's exit codes.
#include <algorithm>
#include <cstdio>
#include <numbers>

#include "cli/verify_report.h"
#include "database_test_support.h"
#include "stardb/area_format.h"

namespace star290 {
namespace {

using testing::bytes;
using testing::command_result;
using testing::edit;
using testing::in;
using testing::Inspect;
using testing::read_bytes;
using testing::run_star290;
using testing::swap_ends;
using testing::temp_dir;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST_F(Inspect, AConvertedDatabaseIsSound) {
  const database_report report = check(database_->path());
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list when it holds.
  EXPECT_TRUE(report.sound()) << report.problems.front().file << ": "
                              << report.problems.front().text;
  const database_summary& s = report.summary;
  EXPECT_EQ(s.files_present, 290);
  EXPECT_EQ(s.record_bytes, 11u);
  EXPECT_TRUE(s.fields.tycho2_selected && s.fields.ucac4_selected);
  EXPECT_EQ(s.fields.magnitude_text, "18.0");
  // Three tallies reached by different ways must all equal the star count reported: the records
  // counted from the area files, the sum over the zones and the sum of the records in order. The
  // last one fits only if no file has a record out of order, with the first record of a file
  // counted as in order.
  std::int64_t in_files = 0, per_zone = 0, in_order = 0;
  for (const auto& name : area_names)
    in_files += static_cast<std::int64_t>(records_in(file(name.substr(0, 4))));
  for (const std::int64_t n : s.stars_per_zone) per_zone += n;
  for (const auto& f : s.sortedness) in_order += f.in_order;
  EXPECT_EQ(s.stars, in_files);
  EXPECT_EQ(per_zone, in_files);
  EXPECT_EQ(s.ucac4_stars + s.tycho2_stars, in_files);
  EXPECT_EQ(in_order, in_files);  // sorted at 0.1: never a brighter star after a fainter one
  // The brightest star is TYC 4628-237-1, fixed at magnitude 2.0 by the north pole.
  EXPECT_EQ(s.brightest.mag10, 20);
  EXPECT_EQ(s.brightest.file, "tyc_1801.290");
  EXPECT_EQ(s.brightest.record, 0);
}

// Each damage done to a copy, the problem it must bring, and nothing
// reported for any other file.
TEST_F(Inspect, VerifyFindsEachKindOfDamageWithFileAndRecord) {
  struct damage_case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* file;
    std::int64_t record;  // -1: the file as a whole; -2: the one cut short; -3: the last one
    const char* text;
  };
  // Records of 11 bytes follow a header of 110. Cutting off 4 bytes therefore leaves 7 of the last
  // record, byte 109 is the end of the header and holds the record size, and the four bytes from
  // 110 on are the identifier of record 0.
  const damage_case cases[] = {
      {"a record cut short",
       [](const fs::path& d) { edit(in(d, "0808"), [](bytes& b) { b.resize(b.size() - 4); }); },
       "tyc_0808.290", -2, "the last record is cut short: 7 of 11 bytes"},
      {"a wrong record size",
       [](const fs::path& d) { edit(in(d, "0909"), [](bytes& b) { b[109] = 7; }); }, "tyc_0909.290",
       -1, "record size byte 7 where the other files have 11"},
      {"a star in the wrong area",
       [](const fs::path& d) {
         // The last record of 1010 is moved, not copied, so 1010 stays a whole file and no star is
         // held twice. It has to be inserted into 1111 before the buffer is shortened, because the
         // shortening drops those 11 bytes.
         bytes from = read_bytes(in(d, "1010"));
         edit(in(d, "1111"), [&](bytes& b) { b.insert(b.end(), from.end() - 11, from.end()); });
         from.resize(from.size() - 11);
         write_bytes(in(d, "1010"), from);
       },
       "tyc_1111.290", -3, "lies in area 1010, not in 1111"},
      {"magnitudes out of pass order", [](const fs::path& d) { edit(in(d, "1212"), swap_ends); },
       "tyc_1212.290", 1, "the passes are out of order"},
      {"a missing file", [](const fs::path& d) { fs::remove(in(d, "1313")); }, "tyc_1313.290", -1,
       "missing (The specified file was not found)"},
      {"an identifier of neither catalogue",
       [](const fs::path& d) {
         edit(in(d, "1414"), [](bytes& b) { std::fill_n(b.begin() + 110, 4, 0); });
       },
       "tyc_1414.290", 0, "identifier 0 names no star"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one damage from adding to the next and leaves the database
    // shared by the tests as it was.
    temp_dir damaged;
    fs::copy(database_->path(), damaged.path(), fs::copy_options::recursive);
    c.damage(damaged.path());
    const database_report report = check(damaged.path());
    std::int64_t record = c.record;
    // Records count from 0, so with n whole records -2 becomes n, the piece after them, and -3
    // becomes n - 1, the last whole one. With 19 whole records these are 19 and 18. The values 0,
    // 1 and -1 stay as they are.
    if (record < -1) record += static_cast<std::int64_t>(records_in(damaged / c.file)) + 2;
    bool found = false;
    for (const database_problem& p : report.problems) {
      EXPECT_EQ(p.file, c.file) << p.text;
      // One problem must match in both record and text. Others may come with it as long as they
      // name the same file: a star moved to the end of 1111 may break the order there too.
      found = found || (p.record == record && p.text.find(c.text) != std::string::npos);
    }
    EXPECT_TRUE(found) << report.problems.size() << " problems";
    EXPECT_FALSE(report.sound());
  }
}

// Positions the format lets stand outside their file's cell: a right
// ascension outside 0 to 2pi files a star in cell 01 of its zone, a position
// rounds to its field, and a star carried across a pole keeps the clamped
// declination.
TEST(VerifyPositions, TheFormatsAllowancesAreNoProblems) {
  temp_dir dir;
  const auto type = record_type::standard_record;
  const header_bytes header = build_header(false, true, "180", "2017", type);
  // Each area gets a file with a header and no records, so no file is missing and only the records
  // appended below can bring a problem.
  for (const auto& name : area_names)
    write_bytes(in(dir.path(), name.substr(0, 4)), bytes(header.begin(), header.end()));
  const auto append = [&](const std::string& area, double ra, double dec) {
    // The caller names the file, while the record takes the angle brought into 0 to 2pi, so the
    // two can disagree about the cell. All stars get the same magnitude, which rules out a problem
    // of order.
    const star_record r = make_record(type, ucac4_star_id(500, 1), normalize_angle(ra), dec, 120);
    edit(in(dir.path(), area), [&](bytes& b) { b.insert(b.end(), r.data(), r.data() + r.size); });
  };
  const double west_of_zero = -1e-7;                                   // field 16777215: cell 32
  // A field that ends at 16777215 has steps of about 3.7e-7 radians, so an offset of 1e-9 is lost
  // when the position is rounded. Cells of this zone are 11.25 degrees wide and 22.5 is where the
  // third begins, but the file is chosen by the unrounded angle, still in the second.
  const double below_boundary = 22.5 * std::numbers::pi / 180 - 1e-9;  // rounds onto cell 3
  // The premise of the test: these are the files the conversion itself would choose. If that
  // changed, the stars appended below would stand in the wrong files and prove nothing.
  ASSERT_EQ(area_file_name(west_of_zero, 0.1), "1001.290");
  ASSERT_EQ(area_file_name(below_boundary, 0.1), "1002.290");
  append("1001", west_of_zero, 0.1);
  append("1002", below_boundary, 0.1);
  append("0101", 1.0, -std::numbers::pi / 2 - 1e-6);  // beyond the south pole
  // The same position as the first star, but in a file where it has no excuse. It is the second
  // record of 1002, hence record 1 in the one problem expected.
  append("1002", west_of_zero, 0.1);                  // no allowance outside cell 01

  const database_report report = check_database(dir.path(), "tyc");
  ASSERT_EQ(report.problems.size(), 1u) << report.problems.front().text;
  EXPECT_EQ(report.problems[0].file, "tyc_1002.290");
  EXPECT_EQ(report.problems[0].record, 1);
  EXPECT_NE(report.problems[0].text.find("lies in area 1032, not in 1002"), std::string::npos);
}

TEST_F(Inspect, OrderIsAProblemOnlyWhenTheSortingIsGiven) {
  copy_database();
  edit(copied("1212"), swap_ends);
  // The 0 stands for no sorting given. The order is still measured and shows in the summary, but a
  // descent is then no problem.
  const database_report report = check(copy.path(), 0);
  EXPECT_TRUE(report.sound());
  const auto sorted =
      *std::find_if(report.summary.sortedness.begin(), report.summary.sortedness.end(),
                    [](const auto& f) { return f.file == "tyc_1212.290"; });
  EXPECT_LT(sorted.in_order, sorted.records);
  EXPECT_GE(sorted.descents[0], 1);
}

TEST_F(Inspect, ProblemsBeyondTheLimitAreCountedNotListed) {
  copy_database();
  bytes b = read_bytes(copied("1010"));
  const std::size_t n = (b.size() - 110) / 11;
  // With 5 records or fewer the limit would not be reached and no closing line would be written.
  ASSERT_GT(n, 5u);
  for (std::size_t r = 0; r < n; ++r)
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(110 + 11 * r), 4, 0);
  write_bytes(copied("1010"), b);
  check_options options;
  options.problems_per_file = 5;
  const database_report report = check_database(copy.path(), "tyc", options);
  EXPECT_EQ(report.problem_count, static_cast<std::int64_t>(n));
  // Five problems are listed and a sixth entry tells how many were left out; with 20 bad records
  // it speaks of 15 more. That entry is not counted in problem_count, which stays at one for each
  // record.
  ASSERT_EQ(report.problems.size(), 6u);
  EXPECT_EQ(report.problems[4].record, 4);
  EXPECT_EQ(report.problems.back().text,
            std::to_string(n - 5) + " more problems in this file not listed");
}

TEST_F(Inspect, VerifyExitCodes) {
  copy_database();
  fs::remove(copied("1313"));
  // The files of a run stopped after its second pass: its log has no "Ready." line.
  temp_dir stopped;
  // The area files are copied whole, so the log alone tells that the run was stopped, and verify
  // has to answer 6 and not 5.
  fs::copy(database_->path(), stopped.path(), fs::copy_options::recursive);
  {
    const std::string log = testing::read_text(stopped / "result.txt");
    std::string kept;
    int passes = 0;
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = log.substr(at, end - at + 1);
      // The counter goes up only on lines with Up_to_mag, as && skips it otherwise. The third such
      // line ends the loop before it is kept, so the log holds two passes and whatever was written
      // before the third.
      if (line.find("Up_to_mag") != std::string::npos && ++passes > 2) break;
      kept += line;
    }
    testing::write_text(stopped / "result.txt", kept);
  }
  temp_dir two;
  // One empty file of each name is enough for the folder to count as two databases. Once one is
  // chosen, its other areas are missing, so those cases end with 5 instead of 2.
  for (const auto& name : {"tyc_0101.290", "uc4_0101.290"}) write_bytes(two / name, {});
  struct exit_case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const exit_case cases[] = {
      {"sound",
       {"verify", database_->path().string(), "--sort", "0.1"},
       0,
       "The database is sound."},
      {"sound, by the earlier name of --sort",
       {"verify", database_->path().string(), "--sorted", "0.1"},
       0,
       "The database is sound."},
      {"damaged", {"verify", copy.path().string()}, 5, "  tyc_1313.290: missing"},
      {"stopped", {"verify", stopped.path().string()}, 6, "The database is incomplete"},
      {"stopped, the last pass",
       {"verify", stopped.path().string()},
       6,
       "last pass it logged: \"Up_to_mag "},
      {"no folder", {"verify", (copy / "nowhere").string()}, 2, "no folder"},
      {"no database", {"verify", catalogue_->path().string()}, 2, "no star database"},
      {"two databases", {"verify", two.path().string()}, 2, "choose one with --abbreviation"},
      {"one of two chosen",
       {"verify", two.path().string(), "--abbreviation", "uc4_"},
       5,
       "uc4_0202.290: missing"},
      {"one of two chosen by the earlier name of --abbreviation",
       {"verify", two.path().string(), "--prefix", "tyc"},
       5,
       "tyc_0202.290: missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const command_result result = run_star290(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // The two outputs are joined because a verdict on the database and a refusal of the folder
    // need not go to the same stream.
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
        << result.out << result.err;
  }
}

// Every magnitude in tenths falls in the one bin whose label spans it, on
// both sides of zero: Sirius at -1.1 in "-1.0 to -1.9".
TEST(VerifyReport, MagnitudeBinsAreLabelledRightAroundZero) {
  struct bin_case {
    std::int32_t mag10;
    const char* label;
  };
  // Plain division by ten would not do: -9 / 10 and 9 / 10 both give 0, which would put -0.9 and
  // 0.9 in one bin. Rounding down would part -1.0 from -1.1. The bin just below zero therefore has
  // nine values, -0.1 to -0.9, and the others here have ten.
  for (const bin_case c :
       {bin_case{-20, "-2.0 to -2.9"}, bin_case{-11, "-1.0 to -1.9"}, bin_case{-10, "-1.0 to -1.9"},
        bin_case{-9, "-0.1 to -0.9"}, bin_case{-1, "-0.1 to -0.9"}, bin_case{0, "0.0 to 0.9"},
        bin_case{9, "0.0 to 0.9"}, bin_case{10, "1.0 to 1.9"}, bin_case{235, "23.0 to 23.9"}}) {
    std::string label = cli::magnitude_bin_label(cli::magnitude_bin(c.mag10));
    // Squeezes runs of blanks to one, so padding in a label does not matter. Other doubled
    // characters stay, since the test asks for two blanks.
    label.erase(std::unique(label.begin(), label.end(),
                            [](char a, char b) { return a == ' ' && b == ' '; }),
                label.end());
    EXPECT_NE(label.find(c.label), std::string::npos) << c.mag10 << ": " << label;
  }
  int last_bin = -1;
  for (std::int32_t mag10 = lowest_mag10; mag10 <= 235; ++mag10) {
    const int bin = cli::magnitude_bin(mag10);
    EXPECT_GE(bin, last_bin) << mag10;  // the bins follow each other, none overlaps
    last_bin = bin;
    double from = 0, to = 0;
    ASSERT_EQ(std::sscanf(cli::magnitude_bin_label(bin).c_str(), "%lf to %lf", &from, &to), 2);
    // Labels below zero run away from it, as in "-1.0 to -1.9", so the first number is the larger
    // one and the ends must be sorted. The 1e-9 absorbs the rounding of tenths in binary.
    EXPECT_GE(mag10 / 10.0, std::min(from, to) - 1e-9) << mag10;
    EXPECT_LE(mag10 / 10.0, std::max(from, to) + 1e-9) << mag10;
  }
}

// The report of a database of the real catalogue's size, with the longest
// header a file can hold, fits 80 columns, its zone table aligned.
TEST(VerifyReport, FitsEightyColumnsAtFullSize) {
  database_report report;
  database_summary& s = report.summary;
  s.abbreviation = "uc4";
  s.files_present = 290;
  s.record_bytes = 11;
  const std::string text =
      "TYCHO2 and supplementary UCAC4 stars up to magnitude 18.0, Epoch=2017, Record size 11 "
      "bytes, with star ID.";
  // The copy stops at description_size, so a longer text cannot run into the rest of the header.
  std::copy(text.begin(), text.begin() + std::min(text.size(), description_size), s.header.begin());
  s.stars = 116'301'349;
  s.ucac4_stars = 113'799'053;
  s.tycho2_stars = 2'502'296;
  // One count of ten digits among counts of eight would push a column out of line if its width
  // were too small. The zones need not add up to the total, as only the layout is tested here.
  for (std::size_t z = 0; z < s.stars_per_zone.size(); ++z)
    s.stars_per_zone[z] = z == 8 ? 9'876'543'210 : 12'345'678;
  s.stars_per_mag10[180] = 98'765'432;
  s.brightest = {-14, "uc4_1801.290", 0};
  s.faintest = {180, "uc4_0101.290", 1'234'567};
  file_sortedness f{"uc4_0101.290", 98'765'432, 12'345'678, {{87'654'321, 7'654'321, 654'321}}};
  s.sortedness = {f};

  std::FILE* out = std::tmpfile();
  cli::print_database_report(out, report, "/home/user/stars", false);
  std::rewind(out);
  std::vector<std::string> zone_rows;
  // Far longer than the 80 columns allowed, so a line somewhat too long is still read in one piece
  // and measured at its full length.
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text_line(line);
    // The line end is no column, so it goes before the measuring; a line may then hold 79
    // characters at most.
    if (!text_line.empty() && text_line.back() == '\n') text_line.pop_back();
    EXPECT_LT(text_line.size(), 80u) << text_line;
    if (text_line.starts_with("  01 ") || text_line.starts_with("  05 "))
      zone_rows.push_back(text_line);
  }
  std::fclose(out);
  ASSERT_EQ(zone_rows.size(), 2u);
  EXPECT_EQ(zone_rows[0].size(), zone_rows[1].size());  // the columns line up
}

}  // namespace
}  // namespace star290
