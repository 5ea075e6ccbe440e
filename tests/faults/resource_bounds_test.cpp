// Inputs far beyond the real catalogue's sizes: each must end with a clear
// outcome within bounded memory, star290's own peak resident size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fault_support.h"
#include "stardb/area_format.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290::faults {
namespace {

using testing::read_text;
using testing::temp_dir;
using testing::test_data_dir;
using testing::write_text;

constexpr std::size_t short_size = 7;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// 10 GB of zeros decode to 128 million stars of magnitude 0 at the south
// pole, all inside the first pass: a whole run would write 900 MB for
// minutes. A 16 MB file size limit ends it after 2.4 million stars, read
// from the first 187 MB of the zone file; memory must not grow with the part
// of the zone file read.
void convert_ten_gigabyte_zone(const std::string& strategy) {
  temp_dir catalogue, out, tmp;
  const fs::path zone = catalogue / "z001";
  write_text(zone, "");
  fs::resize_file(zone, 10'000'000'000);
  child_setup setup;
  setup.file_size_limit = 16 << 20;
  setup.environment = {"TMPDIR=" + tmp.path().string()};
  setup.measure_memory = true;
  const run_result result =
      run_star290({"convert", "--ucac4", catalogue.path().string(), "--strategy", strategy,
                   "--output-dir", out.path().string()},
                  setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find(": I/O error 27 (file too large"), std::string::npos) << result.err;
  EXPECT_EQ(area_file_problems(out.path(), "uc4_", short_size), std::vector<std::string>{});
  const std::int64_t fit = ((16 << 20) - static_cast<std::int64_t>(header_size)) / 7;
  EXPECT_EQ(area_records(out.path(), "uc4_", short_size), fit);
  EXPECT_LT(result.max_rss_kb, 128 * 1024);
  // Read only: still 10 GB, still without a block on disk.
  struct stat info {};
  ASSERT_EQ(stat(zone.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 10'000'000'000);
  EXPECT_EQ(info.st_blocks, 0);
}

TEST(ResourceBounds, TenGigabyteSparseZoneFileIsStreamed) {
  for (const char* strategy : {"cached", "reread"}) {
    SCOPED_TRACE(strategy);
    convert_ten_gigabyte_zone(strategy);
  }
}

TEST(ResourceBounds, TychoFileOfOneHundredMegabyteLine) {
  // A real line padded with blanks: the fields sit where they belong, so the
  // line is one star. The file is loaded whole, as every Tycho-2 file is.
  temp_dir catalogue, out;
  const std::string real = read_text(test_data_dir() / "tyc2.dat.00.head");
  std::string line = real.substr(0, real.find('\n'));
  line.resize(100 << 20, ' ');
  write_text(catalogue / "tyc2.dat.00", line + "\r\n");
  child_setup setup;
  setup.measure_memory = true;
  const run_result result = run_star290(
      {"convert", "--tycho2", catalogue.path().string(), "--output-dir", out.path().string()},
      setup);

  EXPECT_EQ(result.exit_code, 7) << result.err;  // the other 21 files are missing
  EXPECT_NE(read_text(out / "result.txt").find("Ready.   Stars done:1\r\n"), std::string::npos);
  EXPECT_EQ(area_records(out.path(), "tyc_", short_size), 1);
  RecordProperty("peak_rss_kb", std::to_string(result.max_rss_kb));
  EXPECT_LT(result.max_rss_kb, 512 * 1024);
}

TEST(ResourceBounds, NineHundredEmptyZoneFilesEndAtTheFirstWithAStreamReadError) {
  temp_dir catalogue, out;
  for (const std::string& zone : ucac4_catalogue().inputs) write_text(catalogue / zone, "");
  child_setup setup;
  setup.measure_memory = true;
  const run_result result = run_star290(
      {"convert", "--ucac4", catalogue.path().string(), "--output-dir", out.path().string()},
      setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_TRUE(ends_with(result.err, "star290: cannot read " + (catalogue / "z001").string() +
                                        ": Stream read error (the file holds 0 bytes and ends "
                                        "inside a record; a UCAC4 record is 78 bytes); the file "
                                        "is cut short: fetch it again.\n"))
      << result.err;
  const std::string log = read_text(out / "result.txt");
  EXPECT_EQ(log.find("Up_to_mag"), std::string::npos);
  EXPECT_EQ(log_problems(log), std::vector<std::string>{});
  EXPECT_EQ(area_file_problems(out.path(), "uc4_", short_size), std::vector<std::string>{});
  EXPECT_EQ(area_records(out.path(), "uc4_", short_size), 0);
  EXPECT_LT(result.max_rss_kb, 128 * 1024);
}

}  // namespace
}  // namespace star290::faults
