// star290 verify reads databases it did not write: damaged headers must give
// a clear answer in bounded time and memory.
#include <gtest/gtest.h>

#include "fault_support.h"
#include "stardb/area_format.h"
#include "ucac4/zone_records.h"

namespace star290::faults {
namespace {

using testing::read_bytes;
using testing::record_of_mag10;
using testing::temp_dir;
using testing::write_bytes;
using testing::write_zone_file;
using testing::zone_record;

// Every header's magnitude text replaced, the description kept at 109 bytes.
void rewrite_magnitude(const fs::path& dir, const std::string& magnitude) {
  for (const auto& area : area_names) {
    auto bytes = read_bytes(dir / ("uc4_" + area));
    std::string text(bytes.begin(), bytes.begin() + description_size);
    const std::string old = "magnitude 18.0";
    text.replace(text.find(old), old.size(), "magnitude " + magnitude);
    text.resize(description_size, ' ');
    std::copy(text.begin(), text.end(), bytes.begin());
    write_bytes(dir / ("uc4_" + area), bytes);
  }
}

TEST(VerifyInput, HeaderNamingAHugeMagnitudeIsCheckedInBoundedTimeAndMemory) {
  temp_dir catalogue;
  std::vector<zone_record> stars;
  for (const std::int32_t mag10 : {80, 120, 150}) stars.push_back(record_of_mag10(mag10));
  write_zone_file(catalogue / "z001", stars);
  temp_dir written;
  ASSERT_EQ(run_star290({"convert", "--ucac4", catalogue.path().string(), "--sort", "0.1",
                         "--output-dir", written.path().string()})
                .exit_code,
            7);  // completed, from z001 alone
  // Before the passes stopped at the faintest writable magnitude, 9999999.0
  // took 2 GB and 15 s, and 1e30 never ended (its passes no longer advance).
  for (const std::string magnitude : {"30.0", "9999999.0", "1e30", "99999999999999999.0"}) {
    SCOPED_TRACE(magnitude);
    temp_dir db;
    fs::copy(written.path(), db.path(), fs::copy_options::recursive);
    rewrite_magnitude(db.path(), magnitude);
    child_setup setup;
    setup.measure_memory = true;
    const run_result result = run_star290({"verify", "--sorted", "0.1", db.path().string()}, setup);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("magnitude " + magnitude), std::string::npos) << result.out;
    EXPECT_LT(result.max_rss_kb, 128 * 1024);
  }
}

}  // namespace
}  // namespace star290::faults
