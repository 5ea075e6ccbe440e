// The catalogue is only ever read: after runs of every kind, completed,
// stopped, killed or failed, every input file has the same bytes, mode and
// modification time, and no file has appeared or gone in its folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include "fault_support.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"

namespace star290::faults {
namespace {

using testing::read_bytes;
using testing::temp_dir;

// The zone file written in its gzip form in place of the plain one.
void compress_zone(const fs::path& zone) {
  const auto bytes = read_bytes(zone);
  gzFile out = gzopen((zone.string() + ".gz").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  // gzclose writes out what is still buffered and the gzip trailer, so an error in writing can
  // show only here; the plain file is removed after this has succeeded.
  ASSERT_EQ(gzclose(out), Z_OK);
  fs::remove(zone);
}

// Each test gets a fresh catalogue and output folder, since googletest builds a new fixture object
// per test. The tests compare the catalogue's state after each run with `before`.
class InputsUntouched : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::sample_options options;
    options.stars_per_zone = 3;
    options.tycho2_only_stars = 120;
    sample::write_sample_catalogue(catalogue.path(), options);
    compress_zone(catalogue / "ucac4" / "z002");
    // Taken after the zone is compressed, as the swap of z002 for z002.gz would otherwise count as
    // a change.
    before = tree_state(catalogue.path());
  }

  // The --yes lets one run write over the database an earlier case left in the shared output
  // folder, with no question asked.
  std::vector<std::string> convert(std::vector<std::string> settings) const {
    std::vector<std::string> args{"convert", "--output-dir", out.path().string(), "--yes"};
    args.insert(args.end(), settings.begin(), settings.end());
    return args;
  }

  std::string ucac4() const { return (catalogue / "ucac4").string(); }
  std::string tycho2() const { return (catalogue / "tycho2").string(); }

  temp_dir catalogue;
  temp_dir out;
  std::map<std::string, std::string> before;
};

TEST_F(InputsUntouched, CompletedRunsOfEveryKind) {
  struct run_case {
    const char* name;
    std::vector<std::string> settings;
  };
  const run_case cases[] = {
      {"UCAC4, short records", {"--ucac4", ucac4()}},
      {"UCAC4, standard records, sorted at 1",
       {"--ucac4", ucac4(), "--record", "standard", "--sort", "1"}},
      {"Tycho-2, standard records, sorted at 3",
       {"--tycho2", tycho2(), "--record", "standard", "--sort", "3"}},
      {"both, standard records, sorted at 0.1",
       {"--ucac4", ucac4(), "--tycho2", tycho2(), "--record", "standard", "--sort", "0.1"}},
      {"both, short records, re-read every pass",
       {"--ucac4", ucac4(), "--tycho2", tycho2(), "--sort", "1", "--strategy", "reread"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = run_star290(convert(c.settings));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Compared inside the loop, so that a change is reported under the name of the run that made
    // it.
    EXPECT_EQ(tree_state(catalogue.path()), before);
  }
}

TEST_F(InputsUntouched, RunsStoppedKilledOrFailedHalfWay) {
  struct interrupted_case {
    const char* name;
    std::function<void(star290_process&, input_gate&)> interrupt;
    int exit_code;
  };
  const fs::path db = out.path();
  const interrupted_case cases[] = {
      {"stopped",
       [](star290_process& run, input_gate& gate) {
         // The signal goes out while the gate still holds the run; opening it afterwards lets the
         // run go on to its exit with code 4.
         run.send(SIGTERM);
         gate.open_for_good(run);
       },
       4},
      {"killed", [](star290_process& run, input_gate&) { run.send(SIGKILL); }, 128 + SIGKILL},
      {"failed: the area files deleted",
       [db](star290_process& run, input_gate& gate) {
         // Deleted while the run is held between passes, so the files vanish after two passes have
         // been logged and before the next one goes on.
         for (const auto& area : area_names) fs::remove(db / ("tyc_" + area));
         gate.open_for_good(run);
       },
       1},
  };
  // The Tycho-2 sweep comes first in a pass: its first file holds the run.
  input_gate gate(catalogue / "tycho2" / "suppl_1.dat");
  // The gate has put a pipe in place of suppl_1.dat, so the state taken in SetUp no longer fits.
  before = tree_state(catalogue.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(out.path())) fs::remove_all(entry.path());
    star290_process run(convert({"--ucac4", ucac4(), "--tycho2", tycho2(), "--sort", "0.1"}));
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(gate.let_through(run));
    // let_through returns once the run has moved on, which may be before that pass is done; the
    // second log entry shows that both are.
    ASSERT_TRUE(run.wait_for_log(out.path(), "Up_to_mag", 2));
    c.interrupt(run, gate);
    const run_result result = run.finish();
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // SIGKILL leaves a process no chance to clean up, so stray files are accepted there (exit code
    // 128 + 9 = 137).
    if (c.exit_code != 128 + SIGKILL) {
      EXPECT_EQ(stray_entries(out.path(), "tyc_"), std::set<std::string>{});
    }
    // open_for_good took the pipe away, while the killed case leaves it in place. It must be back
    // before the comparison, as `before` includes it, and for the next case to be held.
    if (!fs::exists(catalogue / "tycho2" / "suppl_1.dat")) gate.put_back();
    EXPECT_EQ(tree_state(catalogue.path()), before);
  }
}

}  // namespace
}  // namespace star290::faults
