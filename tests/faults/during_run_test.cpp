// Faults that strike a conversion in the middle of its passes: an area file
// deleted, replaced by a folder or turned into the full device, and the
// process killed outright. Whatever happens, every area file keeps its
// header and whole records, and the run log keeps every line written before.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "cli/sample_catalogue.h"
#include "fault_support.h"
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
    cli::write_sample_catalogue(catalogue_->path());
  }
  static void TearDownTestSuite() { delete catalogue_; }

  static std::string ucac4_dir() { return (catalogue_->path() / "ucac4").string(); }

  // A run long enough to be caught in the middle: UCAC4 only, 172 passes.
  std::vector<std::string> long_run() const {
    return {"convert", "--ucac4", ucac4_dir(), "--sort", "0.1", "--record", "standard",
            "--output-dir", out.path().string()};
  }

  // The area file that gets the first star of an equatorial zone: the sample
  // holds no star bright enough for the first pass, so it is still to come.
  static std::string area_still_to_come() {
    const auto zone = read_bytes(catalogue_->path() / "ucac4" / "z450");
    const ucac4_star star = decode_ucac4_star(decode_ucac4_fields(zone.data()), 2017.0);
    return "uc4_" + area_file_name(star.ra, star.dec);
  }

  // The pass cache may keep its files in the temporary folder; the child's
  // gets one of its own, inside the test's.
  child_setup setup() const {
    child_setup s;
    s.environment = {"TMPDIR=" + tmp.path().string()};
    return s;
  }

  static temp_dir* catalogue_;
  temp_dir out;
  temp_dir tmp;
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
       "star290: The specified file was not found.\n"},
      {"replaced by a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "star290: I/O error 21.\n"},
      {"a link to the full device (disk full)",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink("/dev/full", p);
       },
       "star290: Disk full.\n"},
  };
  const std::string area = area_still_to_come();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("area file ") + c.name);
    for (const auto& entry : fs::directory_iterator(out.path())) fs::remove_all(entry.path());
    star290_process run(long_run(), setup());
    ASSERT_TRUE(run.wait_for_log(out.path(), "Up_to_mag"));
    // Held still while the fault goes in, so the log read here is all that
    // was written before it.
    run.send(SIGSTOP);
    const std::string log_before = read_text(out / "result.txt");
    c.inject(out / area);
    run.send(SIGCONT);
    const run_result result = run.finish();

    EXPECT_EQ(result.exit_code, 1) << result.err;
    ASSERT_GE(result.err.size(), std::string(c.message).size());
    EXPECT_EQ(result.err.substr(result.err.size() - std::string(c.message).size()), c.message)
        << result.err;
    const std::string log = read_text(out / "result.txt");
    EXPECT_EQ(log.substr(0, log_before.size()), log_before);
    EXPECT_EQ(log.find("Ready."), std::string::npos);
    EXPECT_EQ(log_problems(log), std::vector<std::string>{});
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size, {area}),
              std::vector<std::string>{});
  }
}

TEST_F(DuringRun, KilledRunLeavesWholeRecordsAndWholeLinesAndCanBeRunAgain) {
  const std::string area = area_still_to_come();
  struct kill_point {
    const char* name;
    std::function<bool(star290_process&)> reached;
  };
  const kill_point points[] = {
      {"after the first pass",
       [&](star290_process& run) { return run.wait_for_log(out.path(), "Up_to_mag"); }},
      {"while records are appended",
       [&](star290_process& run) {
         return run.wait_for_size(out / area, header_size + 3 * standard_size);
       }},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(std::string("killed ") + point.name);
    for (const auto& entry : fs::directory_iterator(out.path())) fs::remove_all(entry.path());
    star290_process run(long_run(), setup());
    ASSERT_TRUE(point.reached(run));
    run.send(SIGKILL);
    const run_result killed = run.finish();
    EXPECT_EQ(killed.exit_code, 128 + SIGKILL);

    const std::string log = read_text(out / "result.txt");
    EXPECT_NE(log.find("Up_to_mag"), std::string::npos);
    EXPECT_EQ(log.find("Ready."), std::string::npos);
    EXPECT_EQ(log_problems(log), std::vector<std::string>{});
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size), std::vector<std::string>{});

    // The next run replaces what the killed one left.
    std::vector<std::string> again = long_run();
    again.push_back("--yes");
    const run_result rerun = run_star290(again, setup());
    EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(area_file_problems(out.path(), "uc4_", standard_size), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace star290::faults
