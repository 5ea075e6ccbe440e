// Input files that are damaged or not files at all. An input that cannot be
// read is reported and passed over, exactly as if it were missing; a zone
// file shorter than one record ends the run with "Stream read error".
#include <gtest/gtest.h>

#include <functional>

#include "fault_support.h"
#include "stardb/area_format.h"
#include "ucac4/zone_records.h"

namespace star290::faults {
namespace {

using testing::read_bytes;
using testing::read_text;
using testing::temp_dir;
using testing::test_data_dir;
using testing::write_text;

constexpr std::size_t standard_size = 11;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Both catalogues: the real z001 and Tycho-2 lines, a second zone and a
// second Tycho-2 file to damage.
void write_catalogue(const fs::path& dir) {
  fs::create_directories(dir / "ucac4");
  fs::create_directories(dir / "tycho2");
  fs::copy_file(test_data_dir() / "z001", dir / "ucac4" / "z001");
  fs::copy_file(test_data_dir() / "z001", dir / "ucac4" / "z002");
  const std::string lines = read_text(test_data_dir() / "tyc2.dat.00.head");
  write_text(dir / "tycho2" / "tyc2.dat.00", lines.substr(0, lines.size() / 2));
  write_text(dir / "tycho2" / "tyc2.dat.01", lines.substr(lines.size() / 2));
}

run_result convert(const fs::path& catalogue, const fs::path& out) {
  return run_star290({"convert", "--ucac4", (catalogue / "ucac4").string(), "--tycho2",
                      (catalogue / "tycho2").string(), "--record", "standard", "--output-dir",
                      out.string()});
}

// The bytes of the whole database, area by area.
std::vector<std::uint8_t> database_bytes(const fs::path& dir) {
  std::vector<std::uint8_t> all;
  for (const auto& area : area_names) {
    const auto bytes = read_bytes(dir / ("tyc_" + area));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

struct unreadable_case {
  const char* name;
  const char* file;  // relative to the catalogue folder
  std::function<void(const fs::path&)> make;
  const char* warning;
};

TEST(BadInput, UnreadableInputFilesArePassedOverAsIfMissing) {
  const std::string lines = read_text(test_data_dir() / "tyc2.dat.00.head");
  const unreadable_case cases[] = {
      {"zone file is a folder", "ucac4/z002", [](const fs::path& p) { fs::create_directory(p); },
       "I/O error 21: it is a folder"},
      {"Tycho-2 file is a folder", "tycho2/tyc2.dat.01",
       [](const fs::path& p) { fs::create_directory(p); }, "I/O error 21: it is a folder"},
      {"invalid UTF-8 after a byte-order mark", "tycho2/tyc2.dat.01",
       [&](const fs::path& p) {
         write_text(p, "\xEF\xBB\xBF" + lines.substr(0, 420) + "\xC3\x28" + lines.substr(420));
       },
       "Invalid UTF-8 text"},
      {"UTF-8 sequence cut off at the end", "tycho2/tyc2.dat.01",
       [&](const fs::path& p) { write_text(p, "\xEF\xBB\xBF" + lines + "\xE6\x98"); },
       "Invalid UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir damaged, missing, out_damaged, out_missing;
    write_catalogue(damaged.path());
    write_catalogue(missing.path());
    fs::remove(damaged / c.file);
    c.make(damaged / c.file);
    fs::remove(missing / c.file);

    const run_result with_damage = convert(damaged.path(), out_damaged.path());
    const run_result without_file = convert(missing.path(), out_missing.path());
    // Completed, lacking the zones and files the catalogue does not hold.
    EXPECT_EQ(with_damage.exit_code, 7) << with_damage.err;
    EXPECT_EQ(without_file.exit_code, 7) << without_file.err;
    const fs::path file = damaged / c.file;
    const std::string warning = std::string("star290: warning: 1 ") +
                                (c.file[0] == 'u' ? "UCAC4 zone file in " : "Tycho-2 file in ") +
                                file.parent_path().string() + " cannot be read (" + c.warning +
                                "): " + file.filename().string() + "\n";
    EXPECT_NE(with_damage.err.find(warning), std::string::npos) << with_damage.err;
    EXPECT_GT(area_records(out_damaged.path(), "tyc_", standard_size), 0);
    EXPECT_EQ(database_bytes(out_damaged.path()), database_bytes(out_missing.path()));
  }
}

TEST(BadInput, ZoneFileShorterThanOneRecordEndsTheRunWithAStreamReadError) {
  struct short_case {
    const char* name;
    const char* zone;
    std::size_t bytes;
    bool stars_before;  // a whole zone was converted before it
  };
  const short_case cases[] = {
      {"empty first zone", "z001", 0, false},
      {"first zone of 40 bytes", "z001", 40, false},
      {"second zone of 77 bytes", "z002", 77, true},
  };
  // The Tycho-2 sweep comes first, so its stars are in whatever happens.
  temp_dir reference, reference_out;
  write_catalogue(reference.path());
  ASSERT_EQ(run_star290({"convert", "--tycho2", (reference / "tycho2").string(), "--output-dir",
                         reference_out.path().string()})
                .exit_code,
            7);  // completed, lacking the Tycho-2 files the catalogue does not hold
  const std::int64_t tycho2_stars = area_records(reference_out.path(), "tyc_", 7);
  ASSERT_GT(tycho2_stars, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir catalogue, out;
    write_catalogue(catalogue.path());
    fs::resize_file(catalogue / "ucac4" / c.zone, c.bytes);
    const run_result result = convert(catalogue.path(), out.path());

    EXPECT_EQ(result.exit_code, 1) << result.err;
    // The zone named, with its size, and what is wrong with it.
    EXPECT_TRUE(
        ends_with(result.err, "star290: cannot read " + (catalogue / "ucac4" / c.zone).string() +
                                  ": Stream read error (the file holds " + std::to_string(c.bytes) +
                                  " bytes and ends inside a record; a UCAC4 record is 78 "
                                  "bytes); the file is cut short: fetch it again.\n"))
        << result.err;
    const std::string log = read_text(out / "result.txt");
    EXPECT_EQ(log_problems(log), std::vector<std::string>{});
    EXPECT_EQ(log.find("Up_to_mag"), std::string::npos);
    EXPECT_EQ(area_file_problems(out.path(), "tyc_", standard_size), std::vector<std::string>{});
    const std::int64_t records = area_records(out.path(), "tyc_", standard_size);
    if (c.stars_before) {
      EXPECT_GT(records, tycho2_stars);
    } else {
      EXPECT_EQ(records, tycho2_stars);
    }
  }
}

}  // namespace
}  // namespace star290::faults
