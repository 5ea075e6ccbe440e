// Faults that strike a conversion in the middle of its passes: an area file
// deleted, replaced by a folder or turned into the full device, and the
// process killed outright. Whatever happens, every area file keeps its
// header and whole records, and the run log keeps every line written before.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "fault_support.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "ucac4/zone_reader.h"

namespace star290::faults {
namespace {

using testing::read_bytes;
using testing::read_text;
using testing::temp_dir;

constexpr std::size_t standard_size = 11;

class DuringRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    sample::write_sample_catalogue(catalogue_->path());
  }
  static void TearDownTestSuite() { delete catalogue_; }

  static fs::path ucac4_dir() { return catalogue_->path() / "ucac4"; }

  // UCAC4 with standard records sorted at 0.1: 172 passes. z001 is the gate
  // (the presence check then asks, and --yes goes on).
  std::vector<std::string> long_run() const {
    return {"convert",  "--ucac4", ucac4_dir().string(), "--sort",           "0.1", "--record",
            "standard", "--yes",   "--output-dir",       out.path().string()};
  }

  // The area file that gets the first star of an equatorial zone: the sample
  // holds no star bright enough for the first passes, so it is still to come.
  static std::string area_still_to_come() {
    const auto zone = read_bytes(ucac4_dir() / "z450");
    const ucac4_star star = ucac4_decoder(2017.0).decode(decode_ucac4_fields(zone.data()));
    return "uc4_" + area_file_name(star.ra, star.dec);
  }

  void clear_output() {
    for (const auto& entry : fs::directory_iterator(out.path())) fs::remove_all(entry.path());
  }

  static temp_dir* catalogue_;
  temp_dir out;
};
temp_dir* DuringRun::catalogue_ = nullptr;

struct fault_case {
  const char* name;
  std::function<void(const fs::path&)> inject;
  const char* message;
};

TEST_F(DuringRun, AreaFileFaultsEndTheRunWithTheirErrorAndLoseNothingWritten) {
  const fault_case cases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); },
       ": The specified file was not found (the file is gone from "},
      {"replaced by a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       ": I/O error 21 (there is a folder of that name in the way)"},
      {"a link to the full device (disk full)",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink("/dev/full", p);
       },
       ": Disk full (no space left on the device holding "},
  };
  const std::string area = area_still_to_come();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("area file ") + c.name);
    clear_output();
    input_gate gate(ucac4_dir() / "z001");
    star290_process run(long_run());
    // Held at the gate once the first pass is logged: what the log holds now
    // is all that was written before the fault.
    ASSERT_TRUE(gate.let_through(run));
    ASSERT_TRUE(run.wait_for_log(out.path(), "Up_to_mag"));
    const std::string log_before = read_text(out / "result.txt");
    c.inject(out / area);
    ASSERT_TRUE(gate.open_for_good(run));
    const run_result result = run.finish();

    EXPECT_EQ(result.exit_code, 1) << result.err;
    // The last line names the area file and says what happened to it.
    const std::size_t last = result.err.rfind('\n', result.err.size() - 2);
    const std::string last_line = result.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_TRUE(last_line.starts_with("star290: cannot write " + (out / area).string() + c.message))
        << result.err;
    const std::string log = read_text(out / "result.txt");
    EXPECT_EQ(log.substr(0, log_before.size()), log_before);
    EXPECT_EQ(log.find("Ready."), std::string::npos);
    EXPECT_EQ(log_problems(log), std::vector<std::string>{});
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size, {area}),
              std::vector<std::string>{});
    EXPECT_EQ(stray_entries(out.path(), "uc4_"), std::set<std::string>{});
  }
}

TEST_F(DuringRun, KilledRunLeavesWholeRecordsAndWholeLinesAndCanBeRunAgain) {
  struct kill_point {
    const char* name;
    int passes;             // let through the gate before the kill
    bool wait_for_the_log;  // true: killed while held between passes
  };
  const kill_point points[] = {
      {"between the first two passes", 1, true},
      // Magnitude 15.7 to 15.8: hundreds of stars are being appended.
      {"while a pass appends its stars", 150, false},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(std::string("killed ") + point.name);
    clear_output();
    {
      input_gate gate(ucac4_dir() / "z001");
      star290_process run(long_run());
      for (int pass = 0; pass < point.passes; ++pass) ASSERT_TRUE(gate.let_through(run));
      if (point.wait_for_the_log) {
        ASSERT_TRUE(run.wait_for_log(out.path(), "Up_to_mag", point.passes));
      }
      run.send(SIGKILL);
      EXPECT_EQ(run.finish().exit_code, 128 + SIGKILL);
    }
    const std::string log = read_text(out / "result.txt");
    EXPECT_EQ(log.find("Ready."), std::string::npos);
    EXPECT_EQ(log_problems(log), std::vector<std::string>{});
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size), std::vector<std::string>{});

    // The next run replaces what the killed one left.
    const run_result rerun = run_star290(long_run());
    // Completed, without the zones its catalogue lacks.
    EXPECT_EQ(rerun.exit_code, 7) << rerun.err;  // without z001, the gate
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size), std::vector<std::string>{});
    EXPECT_NE(read_text(out / "result.txt").find("Ready."), std::string::npos);
  }
}

// A killed run leaves its pass cache (a hidden folder in the output folder,
// up to the size of the catalogue's later passes) behind: the next run
// removes it.
TEST_F(DuringRun, NextRunClearsWhatAKilledRunLeft) {
  {
    input_gate gate(ucac4_dir() / "z001");
    star290_process run(long_run());
    for (int pass = 0; pass < 150; ++pass) ASSERT_TRUE(gate.let_through(run));
    run.send(SIGKILL);
    run.finish();
  }
  ASSERT_EQ(run_star290(long_run()).exit_code, 7);  // completed without z001, the gate
  EXPECT_EQ(stray_entries(out.path(), "uc4_"), std::set<std::string>{});
}

}  // namespace
}  // namespace star290::faults
